#pragma once
// Windows Media Audio (ASF) files, compact reader (the player's titles and lengths): the header
// objects' stream values and the seven tag texts, at most 250 characters each.
#include <cstdint>
#include <string>

namespace orvel::taglib {

class Source;

class TWMAfile {
public:
    TWMAfile();

    void ResetData();
    bool ReadFromFile(const std::string& fileName);
    bool ReadFromSource(const Source& source);

    bool Valid() const { return valid_; }
    int64_t FileSize() const { return fileSize_; }
    uint16_t Channels() const { return channels_; }
    uint32_t SampleRate() const { return sampleRate_; }
    double Duration() const { return duration_; } // seconds
    int32_t BitRate() const { return bitRate_; }  // kbit/s
    std::string ChannelModeText() const;
    const std::string& Title() const { return title_; }
    const std::string& Artist() const { return artist_; }
    const std::string& Album() const { return album_; }
    int32_t Track() const { return track_; }
    const std::string& Year() const { return year_; }
    const std::string& Genre() const { return genre_; }
    const std::string& Comment() const { return comment_; }

private:
    bool readImpl(const Source& source);

    bool valid_ = false;
    int64_t fileSize_ = 0;
    uint16_t channels_ = 0;
    uint32_t sampleRate_ = 0;
    uint32_t bytesPerSecond_ = 0;
    uint32_t maxBitRate_ = 0;
    double duration_ = 0;
    int32_t bitRate_ = 0;
    std::string title_, artist_, album_, year_, genre_, comment_;
    int32_t track_ = 0;
};

} // namespace orvel::taglib
