/*
 * Declares the reader of RIFF WAVE headers. ReadFromFile or ReadFromSource fill the format values
 * from the "fmt " chunk and the data size, Valid reports valid_, and the accessors only hand back
 * the stored fields. Every field starts at zero, false or empty, so a reader that was never run
 * reports an empty, invalid file.
 */
#pragma once
// RIFF WAVE files: the "fmt " chunk and the size of the "data" chunk.
#include <cstdint>
#include <string>

namespace orvel::taglib {

class Source;

class TWAVfile {
public:
    TWAVfile();

    void ResetData();
    bool ReadFromFile(const std::string& fileName);
    bool ReadFromSource(const Source& source);

    bool Valid() const { return valid_; }
    uint32_t FmtSize() const { return fmtSize_; }
    uint16_t FormatTag() const { return formatTag_; }
    uint16_t Channels() const { return channels_; }
    uint32_t SampleRate() const { return sampleRate_; }
    uint32_t BytesPerSecond() const { return bytesPerSecond_; }
    uint16_t BlockAlign() const { return blockAlign_; }
    uint16_t BitsPerSample() const { return bitsPerSample_; }
    uint32_t SampleFrames() const { return sampleFrames_; } // data size / block align
    uint32_t HeaderSize() const { return headerSize_; }
    int64_t FileSize() const { return fileSize_; } // RIFF size + 8
    const std::string& FileName() const { return fileName_; }
    // Derived from the stored byte rate: 176400 bytes per second gives 176400 * 8 / 1000 = 1411.2
    // kbit/s.
    double BitRate() const { return bytesPerSecond_ * 8.0 / 1000; } // kbit/s
    double Duration() const;

private:
    bool readImpl(const Source& source);

    bool valid_ = false;
    uint32_t fmtSize_ = 0;
    uint16_t formatTag_ = 0;
    uint16_t channels_ = 0;
    uint32_t sampleRate_ = 0;
    uint32_t bytesPerSecond_ = 0;
    uint16_t blockAlign_ = 0;
    uint16_t bitsPerSample_ = 0;
    uint32_t sampleFrames_ = 0;
    uint32_t headerSize_ = 0;
    int64_t fileSize_ = 0;
    std::string fileName_;
};

} // namespace orvel::taglib
