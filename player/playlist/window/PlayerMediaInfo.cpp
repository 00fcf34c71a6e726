/*
 * Adapts the player's seconds-returning callback and the tag library to the media reader
 * interfaces. NewTagReader hands out a new reader on each call when built with TagLib, otherwise
 * null. Video() returns one shared VideoSeconds, or null when no callback was given.
 */
#include "playlist/window/PlayerMediaInfo.h"

#include <cmath>
#include <limits>

namespace orvel {

namespace {

class VideoSeconds final : public media::VideoLengthReader {
public:
    explicit VideoSeconds(std::function<double(const std::string&)> f) : f_(std::move(f)) {}
    int VideoLength(const std::string& path) override {
        const double seconds = f_(path);
        // Non-finite, negative and out-of-int-range answers become -1, so the cast below cannot
        // overflow. For example, NaN or -0.5 both give -1.
        if (!std::isfinite(seconds) || seconds < 0 ||
            seconds > static_cast<double>(std::numeric_limits<int>::max()))
            return -1;
        return static_cast<int>(std::nearbyint(seconds)); // halves to even
    }

private:
    std::function<double(const std::string&)> f_;
};

class PlayerMediaInfo final : public media::MediaInfoSource {
public:
    explicit PlayerMediaInfo(std::function<double(const std::string&)> videoSeconds) {
        if (videoSeconds)
            video_ = std::make_unique<VideoSeconds>(std::move(videoSeconds));
    }
    std::unique_ptr<media::TagReader> NewTagReader() override {
#ifdef ORVEL_HAVE_TAGLIB
        return media::NewTagInfoReader();
#else
        return nullptr;
#endif
    }
    // A non-owning pointer that is valid as long as this source lives.
    media::VideoLengthReader* Video() override {
        return video_.get();
    }

private:
    std::unique_ptr<VideoSeconds> video_;
};

} // namespace

std::unique_ptr<media::MediaInfoSource>
NewPlayerMediaInfo(std::function<double(const std::string&)> videoSeconds) {
    return std::make_unique<PlayerMediaInfo>(std::move(videoSeconds));
}

} // namespace orvel
