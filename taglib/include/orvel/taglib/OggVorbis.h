#pragma once
// Ogg Vorbis files, compact reader (the player's titles and lengths): identification header,
// the seven comments the player shows, length from the last page. Comment entries are read into
// a 250-byte field; longer entries keep their first 250 bytes.
#include <cstdint>
#include <string>

namespace orvel::taglib {

class Source;

class TOggVorbis {
public:
    TOggVorbis();

    void ResetData();
    bool ReadFromFile(const std::string& fileName);
    bool ReadFromSource(const Source& source);

    bool Valid() const { return valid_; }
    int64_t FileSize() const { return fileSize_; }
    uint8_t Channels() const { return channels_; } // 1 or 2, else 0
    uint16_t SampleRate() const { return sampleRate_; }
    int32_t BitRateNominal() const { return bitRateNominal_; } // kbit/s
    uint32_t Samples() const { return samples_; }
    double Duration() const;
    std::string ChannelModeText() const;
    const std::string& Title() const { return title_; }
    const std::string& Artist() const { return artist_; }
    const std::string& Album() const { return album_; }
    int32_t Track() const { return track_; }
    const std::string& Date() const { return date_; }
    const std::string& Genre() const { return genre_; }
    const std::string& Comment() const { return comment_; }
    const std::string& Vendor() const { return vendor_; }

private:
    bool readImpl(const Source& source);

    bool valid_ = false;
    int64_t fileSize_ = 0;
    uint8_t channels_ = 0;
    uint16_t sampleRate_ = 0;
    int32_t bitRateNominal_ = 0;
    uint32_t samples_ = 0;
    std::string title_, artist_, album_, date_, genre_, comment_, vendor_;
    int32_t track_ = 0;
};

} // namespace orvel::taglib
