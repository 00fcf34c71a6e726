#pragma once
// Ogg Vorbis files, full reader (the tag editor's "OGG Info" page): follows the pages from an
// optional ID3v2 tag on, reads 13 comments of up to 5000 bytes each, and derives the bit rate.
#include <cstdint>
#include <string>

namespace orvel::taglib {

class Source;

namespace full {

class TOggVorbis {
public:
    TOggVorbis();

    void ResetData();
    // False when the file cannot be opened; a file that is no Ogg Vorbis file reads as not valid.
    bool ReadFromFile(const std::string& fileName);
    bool ReadFromSource(const Source& source);

    int64_t FileSize() const { return fileSize_; }
    uint8_t Channels() const { return channels_; }
    uint32_t SampleRate() const { return sampleRate_; }
    int32_t BitRateNominal() const { return bitRateNominal_; } // kbit/s
    uint32_t Samples() const { return samples_; }
    int64_t ID3v2Size() const { return id3v2Size_; }
    double Duration() const;
    int32_t BitRate() const; // kbit/s, from the file size and the duration
    bool Valid() const;
    std::string ChannelModeText() const;
    const std::string& Title() const { return title_; }
    const std::string& Artist() const { return artist_; } // ARTIST, else PERFORMER
    const std::string& Album() const { return album_; }
    uint16_t Track() const { return track_; }
    const std::string& Date() const { return date_; }
    const std::string& Genre() const { return genre_; }
    const std::string& Comment() const { return comment_; } // COMMENT, else DESCRIPTION
    const std::string& Composer() const { return composer_; }
    const std::string& Lyrics() const { return lyrics_; }
    const std::string& URL() const { return url_; }
    const std::string& Copyright() const { return copyright_; }
    const std::string& Vendor() const { return vendor_; }
    // File offset just after the last comment (0 when the comments were not reached).
    int64_t CommentsEnd() const { return commentsEnd_; }

private:
    bool readImpl(const Source& source);

    int64_t fileSize_ = 0;
    uint8_t channels_ = 0;
    uint32_t sampleRate_ = 0;
    int32_t bitRateNominal_ = 0;
    uint32_t samples_ = 0;
    int64_t id3v2Size_ = 0;
    std::string title_, artist_, album_, date_, genre_, comment_, composer_, lyrics_, url_,
        copyright_, vendor_;
    uint16_t track_ = 0;
    int64_t commentsEnd_ = 0;
};

} // namespace full
} // namespace orvel::taglib
