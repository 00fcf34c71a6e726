/*
 * Declares a reader for ASF audio files whose results sit in plain fields behind const getters. It
 * has no setters, so it only reads. ReadFromFile takes a path and ReadFromSource an already opened
 * Source, while the private readImpl works on a Source. Stream figures keep their own widths:
 * 16-bit channels, 32-bit rates and sizes, and a 64-bit file size. Tag texts, codec names and the
 * picture are held as std::string.
 */
#pragma once
// Windows Media Audio (ASF) files, full reader (the tag editor's "WMA INFO" page): every tag
// text the editor shows, the codec names, and the WM/Picture bytes.
#include <cstdint>
#include <string>

namespace orvel::taglib {

// Only declared, so including this header needs no definition of Source; callers of ReadFromSource
// must include it themselves.
class Source;

class TWMAFile {
public:
    TWMAFile();

    void ResetData();
    bool ReadFromFile(const std::string& fileName);
    bool ReadFromSource(const Source& source);

    bool Exists() const { return exists_; } // the file begins with an ASF Header object
    bool Valid() const { return valid_; }
    uint16_t Channels() const { return channels_; }
    uint32_t HeaderSize() const { return headerSize_; }
    uint32_t MaxBitRate() const { return maxBitRate_; }
    uint32_t SampleRate() const { return sampleRate_; }
    uint32_t BytesPerSecond() const { return bytesPerSecond_; }
    uint64_t FileSize() const { return fileSize_; } // as the File Properties object states
    double Duration() const { return duration_; }   // seconds
    int32_t BitRate() const;                        // kbit/s
    std::string ChannelModeText() const;
    const std::string& Title() const { return title_; }
    const std::string& Artist() const { return artist_; }
    const std::string& Album() const { return album_; }
    // Kept as text rather than a number, so whatever the file stores is returned unchanged.
    const std::string& Track() const { return track_; }
    const std::string& Year() const { return year_; }
    const std::string& Genre() const { return genre_; }
    const std::string& Comment() const { return comment_; }
    const std::string& SDKVersion() const { return sdkVersion_; }
    const std::string& GenreID() const { return genreId_; }
    const std::string& PromotionURL() const { return promotionUrl_; }
    const std::string& Copyright() const { return copyright_; }
    const std::string& Rating() const { return rating_; }
    const std::string& Encoder() const { return encoder_; }
    const std::string& StreamType() const { return streamType_; }
    const std::string& Lyrics() const { return lyrics_; }
    const std::string& Composer() const { return composer_; }
    const std::string& Codec1() const { return codec1_; }
    const std::string& Codec2() const { return codec2_; }
    const std::string& PictureMime() const { return pictureMime_; }
    // Binary data that may hold zero bytes; use size() and data(), not c_str().
    const std::string& Picture() const { return picture_; } // the picture's bytes

private:
    bool readImpl(const Source& source);

    // These initial values are the state before any read: false, zero and empty.
    bool exists_ = false;
    bool valid_ = false;
    uint16_t channels_ = 0;
    uint32_t headerSize_ = 0;
    uint32_t maxBitRate_ = 0;
    uint32_t sampleRate_ = 0;
    uint32_t bytesPerSecond_ = 0;
    uint64_t fileSize_ = 0;
    double duration_ = 0;
    std::string title_, artist_, album_, track_, year_, genre_, comment_, sdkVersion_, genreId_,
        promotionUrl_, copyright_, rating_, encoder_, streamType_, lyrics_, composer_, codec1_,
        codec2_, pictureMime_, picture_;
};

} // namespace orvel::taglib
