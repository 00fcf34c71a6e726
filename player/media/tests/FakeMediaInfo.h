#pragma once
// Stand-ins for the tag library and the companion library's file information, for tests and
// benchmarks. A fake media file is a small text file whose first line is
//     ORVELTAG<TAB>artist<TAB>title<TAB>seconds
// Any other existing file is "not recognised" (length -1, title = file name without extension);
// a missing file cannot be read. Video lengths come from the same line's seconds field.
#include "media/Classify.h"
#include "media/Format.h"
#include "media/MediaInfo.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace orvel::testing {

inline std::string FakeMediaLine(const std::string& artist, const std::string& title, int seconds) {
    return "ORVELTAG\t" + artist + "\t" + title + "\t" + std::to_string(seconds) + "\n";
}

struct FakeMediaStats {
    std::atomic<int> reads{0};
    std::atomic<int> videoReads{0};
    std::chrono::microseconds delay{0}; // per read, to widen race windows in tests
};

class FakeTagReader final : public media::TagReader {
public:
    explicit FakeTagReader(FakeMediaStats* stats = nullptr) : stats_(stats) {}

    bool ReadFromFile(const std::string& path) override {
        if (stats_) {
            stats_->reads.fetch_add(1);
            if (stats_->delay.count() > 0)
                std::this_thread::sleep_for(stats_->delay);
        }
        valid_ = false;
        artist_.clear();
        length_ = -1;
        title_ = std::string(media::BaseName(path));
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        std::string line;
        std::getline(in, line);
        return Parse(line), true;
    }
    bool Valid() const override { return valid_; }
    int Length() const override { return length_; }
    std::string Title() const override { return title_; }
    std::string Artist(const std::string& fallback) const override {
        return valid_ ? artist_ : fallback;
    }
    std::string DisplayTitle() const override {
        return (valid_ ? artist_ + " - " + title_ : title_) + " (" + media::LengthText(length_) +
               ")";
    }

private:
    void Parse(const std::string& line) {
        if (line.rfind("ORVELTAG\t", 0) != 0)
            return;
        const auto a = line.find('\t', 9);
        const auto t = a == std::string::npos ? a : line.find('\t', a + 1);
        if (t == std::string::npos)
            return;
        artist_ = line.substr(9, a - 9);
        title_ = line.substr(a + 1, t - a - 1);
        length_ = std::atoi(line.c_str() + t + 1);
        valid_ = true;
    }

    FakeMediaStats* stats_;
    bool valid_ = false;
    int length_ = -1;
    std::string title_, artist_;
};

class FakeVideoLength final : public media::VideoLengthReader {
public:
    explicit FakeVideoLength(FakeMediaStats* stats = nullptr) : stats_(stats) {}
    int VideoLength(const std::string& path) override {
        if (stats_)
            stats_->videoReads.fetch_add(1);
        FakeTagReader reader;
        if (!reader.ReadFromFile(path) || !reader.Valid())
            return -1;
        return reader.Length();
    }

private:
    FakeMediaStats* stats_;
};

class FakeMediaInfo final : public media::MediaInfoSource {
public:
    FakeMediaStats stats;
    bool withTags = true;
    bool withVideo = true;

    std::unique_ptr<media::TagReader> NewTagReader() override {
        if (!withTags)
            return nullptr;
        return std::make_unique<FakeTagReader>(&stats);
    }
    media::VideoLengthReader* Video() override { return withVideo ? &video_ : nullptr; }

private:
    FakeVideoLength video_{&stats};
};

} // namespace orvel::testing
