#pragma once
// An MPEG audio file: its ID3v2 and ID3v1 tags, the first MPEG audio frame header, an optional
// Xing or VBRI header, the encoder, the bit rate and the duration.
#include "orvel/taglib/ID3v1.h"
#include "orvel/taglib/ID3v2.h"

#include <cstdint>
#include <string>

namespace orvel::taglib {

class Source;

// Header fields of the first frame.
struct TFrameData {
    bool Found = false;
    int64_t Position = 0;       // in the file
    int32_t Size = 0;           // frame length in bytes
    uint8_t VersionID = 0;      // 0 MPEG 2.5, 1 unknown, 2 MPEG 2, 3 MPEG 1
    uint8_t LayerID = 0;        // 0 unknown, 1 Layer III, 2 Layer II, 3 Layer I
    bool ProtectionBit = false; // a CRC follows the header
    uint8_t BitRateID = 0;
    uint8_t SampleRateID = 0;
    bool PaddingBit = false;
    bool PrivateBit = false;
    uint8_t ModeID = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    uint8_t ModeExtensionID = 0;
    bool CopyrightBit = false;
    bool OriginalBit = false;
    uint8_t EmphasisID = 0;
    bool Empty = false; // the six bytes after the header are zero
};

struct TVBRData {
    bool Found = false;
    std::string ID; // "Xing" or "VBRI"
    int32_t Frames = 0;
    int32_t Bytes = 0;
    uint8_t Scale = 0; // quality
    std::string VendorID;
};

class TMPEGaudio {
public:
    TMPEGaudio();

    void ResetData();
    // False when the file cannot be opened or read. Without an MPEG frame every field,
    // the tags' included, is reset.
    bool ReadFromFile(const std::string& fileName);
    bool ReadFromSource(const Source& source);

    const TID3v1& ID3v1() const { return id3v1_; }
    TID3v1& ID3v1() { return id3v1_; }
    const TID3v2& ID3v2() const { return id3v2_; }
    TID3v2& ID3v2() { return id3v2_; }

    int64_t FileLength() const { return fileLength_; }
    const TFrameData& Frame() const { return frame_; }
    const TVBRData& VBR() const { return vbr_; }
    const std::string& EncoderName() const { return encoder_; } // "LAME3.90", "GOGO" or empty
    int64_t FirstFrame() const { return frame_.Found ? frame_.Position : 0; }
    int64_t LastFrame() const { return audioEnd_; } // end of the audio: file length - ID3v1 size

    int32_t BitRate() const;    // kbit/s
    int32_t SampleRate() const; // Hz
    double Duration() const;    // seconds
    bool Valid() const;

    std::string VersionText() const;
    std::string LayerText() const;
    std::string ChannelModeText() const;
    std::string EmphasisText() const;
    int EncoderID() const; // index into the encoder names
    std::string EncoderText() const;

private:
    bool readImpl(const Source& source);
    bool searchBlock(const uint8_t* block, size_t length, int64_t blockStart);
    void searchEncoder(const uint8_t* block, size_t length);
    int32_t tableBitRate() const;
    int32_t coefficient() const;
    int32_t paddingSize() const;

    TID3v1 id3v1_;
    TID3v2 id3v2_;
    int64_t fileLength_ = 0;
    TFrameData frame_;
    TVBRData vbr_;
    std::string encoder_;
    int64_t audioEnd_ = 0;
};

} // namespace orvel::taglib
