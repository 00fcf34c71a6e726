/*
 * Reads the technical details of an MPEG audio stream. After the ID3v2 and ID3v1 tags are read,
 * readImpl scans consecutive blocks from the end of the ID3v2 tag for the first frame header that
 * has another valid header one frame length later. It records that frame with any Xing or VBRI
 * header inside it, then looks for a LAME or GOGO string near that frame or in the last block
 * before the ID3v1 tag. Bit rate, duration and the encoder guess are computed on demand from
 * frame_, vbr_ and encoder_. When no frame is found all state is reset, though the return value
 * still reports whether the tags were read.
 */
#include "orvel/taglib/MPEGaudio.h"

#include "orvel/taglib/Source.h"
#include "ReadCall.h"
#include "Text.h"

#include <algorithm>
#include <cstring>

namespace orvel::taglib {
namespace {

constexpr size_t kBlockSize = 3458;
// searchBlock tests start offsets only up to length - 1 - kMinSearch, leaving that many bytes
// behind each candidate for the frame and the header after it.
constexpr size_t kMinSearch = 1728;

// Indexed by the 2-bit version ID of the header; index 1 has no version.
constexpr const char* kVersions[] = {"MPEG 2.5", "MPEG ?", "MPEG 2", "MPEG 1"};
constexpr const char* kLayers[] = {"Layer ?", "Layer III", "Layer II", "Layer I"};
constexpr const char* kModes[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono", "Unknown"};
constexpr const char* kEmphasis[] = {"None", "50/15 ms", "Unknown", "CCIT J.17"};
constexpr const char* kEncoders[] = {"Unknown", "Xing", "FhG",   "LAME",
                                     "Blade",   "GoGo", "Shine", "QDesign"};

// [MPEG 1 / MPEG 2 and 2.5][layer I, II, III][index]
constexpr int16_t kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
// [version ID][sample-rate index]
constexpr int32_t kSampleRates[4][4] = {
    {11025, 12000, 8000, 0}, {0, 0, 0, 0}, {22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}};

// Accepts four bytes when the 11 sync bits are set, the version isn't 1, the layer isn't 0, the
// bit-rate index is neither 0 nor 15, the sample-rate index isn't 3 and the emphasis isn't 2.
bool isHeader(const uint8_t* b) {
    return b[0] == 0xFF && b[1] >= 0xE0 && ((b[1] >> 3) & 3) != 1 && (b[1] & 6) != 0 &&
           b[2] < 0xF0 && b[2] > 0x0F && ((b[2] >> 2) & 3) != 3 && (b[3] & 3) != 2;
}

TFrameData decodeHeader(const uint8_t* b) {
    TFrameData f;
    f.VersionID = (b[1] >> 3) & 3;
    f.LayerID = (b[1] >> 1) & 3;
    // Inverted: a 0 bit means a CRC follows, and ProtectionBit is then true.
    f.ProtectionBit = (b[1] & 1) == 0;
    f.BitRateID = b[2] >> 4;
    f.SampleRateID = (b[2] >> 2) & 3;
    f.PaddingBit = (b[2] >> 1) & 1;
    f.PrivateBit = b[2] & 1;
    f.ModeID = b[3] >> 6;
    f.ModeExtensionID = (b[3] >> 4) & 3;
    f.CopyrightBit = (b[3] >> 3) & 1;
    f.OriginalBit = (b[3] >> 2) & 1;
    f.EmphasisID = b[3] & 3;
    return f;
}

int32_t bitRateOf(const TFrameData& f) {
    // Layer 0 and version 1 have no table row, so the bit rate is 0.
    if (f.LayerID == 0 || f.VersionID == 1)
        return 0;
    // E.g. MPEG 1 (VersionID 3) Layer III (LayerID 1) with index 9 reads kBitRates[0][2][9] = 128.
    return kBitRates[f.VersionID == 3 ? 0 : 1][3 - f.LayerID][f.BitRateID & 15];
}

int32_t coefficientOf(const TFrameData& f) {
    // Duration multiplies this by 8 to get the samples in a frame.
    if (f.VersionID == 3)
        return f.LayerID == 3 ? 48 : 144;
    return f.LayerID == 3 ? 24 : f.LayerID == 2 ? 144 : 72;
}

int32_t paddingOf(const TFrameData& f) {
    return f.PaddingBit ? (f.LayerID == 3 ? 4 : 1) : 0;
}

// The whole part of coefficient x bit rate / sample rate, plus the padding.
int32_t frameLength(const TFrameData& f) {
    const int32_t rate = kSampleRates[f.VersionID][f.SampleRateID];
    if (rate == 0)
        return 0;
    // E.g. MPEG 1 Layer III, 128 kbit/s, 44100 Hz, no padding: 144 * 128 * 1000 / 44100 = 417.96,
    // truncated to 417.
    return int32_t(int64_t(coefficientOf(f)) * bitRateOf(f) * 1000 / rate) + paddingOf(f);
}

bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string bytesText(const uint8_t* p, size_t n) {
    return text::latin1ToUtf8(
        text::untilNul(std::string_view(reinterpret_cast<const char*>(p), n)));
}

} // namespace

TMPEGaudio::TMPEGaudio() {
    ResetData();
}

void TMPEGaudio::ResetData() {
    id3v1_.ResetData();
    id3v2_.ResetData();
    fileLength_ = 0;
    frame_ = TFrameData();
    vbr_ = TVBRData();
    encoder_.clear();
    audioEnd_ = 0;
}

bool TMPEGaudio::ReadFromFile(const std::string& fileName) {
    return detail::readFile(*this, fileName, [this](const Source& s) { return readImpl(s); });
}

bool TMPEGaudio::ReadFromSource(const Source& source) {
    return detail::readSource(*this, source, [this](const Source& s) { return readImpl(s); });
}

bool TMPEGaudio::readImpl(const Source& source) {
    // && short-circuits, so a failed ID3v2 read skips ID3v1 and the frame search.
    const bool tagsRead = id3v2_.ReadFromSource(source) && id3v1_.ReadFromSource(source, true);
    if (tagsRead) {
        fileLength_ = int64_t(source.size());
        uint8_t block[kBlockSize];
        int64_t start = id3v2_.Size();
        size_t got = source.readAt(uint64_t(start), block, kBlockSize);
        // Blocks follow each other without overlap until a frame turns up or the data ends.
        while (!searchBlock(block, got, start) && got == kBlockSize) {
            start += int64_t(kBlockSize);
            got = source.readAt(uint64_t(start), block, kBlockSize);
        }
        if (frame_.Found) {
            // The encoder string is sought first in the block holding the first frame, then in the
            // last kBlockSize bytes before the 128-byte ID3v1 tag, or from the file start when the
            // file is shorter.
            searchEncoder(block, got);
            // Audio ends where the ID3v1 tag begins; Duration measures from the first frame up to
            // here.
            audioEnd_ = fileLength_ - id3v1_.Size();
            if (encoder_.empty()) {
                const int64_t tail =
                    fileLength_ - (id3v1_.Exists() ? 128 : 0) - int64_t(kBlockSize);
                got = source.readAt(uint64_t(std::max<int64_t>(tail, 0)), block, kBlockSize);
                searchEncoder(block, got);
            }
        }
    }
    // Without a frame, the tags just read are cleared too, yet tagsRead is still returned.
    if (!frame_.Found)
        ResetData();
    return tagsRead;
}

bool TMPEGaudio::searchBlock(const uint8_t* block, size_t length, int64_t blockStart) {
    if (length < 2)
        return false;
    const size_t n = length - 1;
    // A block of kMinSearch + 1 bytes or fewer finds nothing; for a full block n is 3457 and
    // offsets run from 0 to 1729.
    if (n < kMinSearch)
        return false;
    const size_t last = n - kMinSearch;
    for (size_t offset = 0; offset <= last; ++offset) {
        // Every header starts with 0xFF: jump from one to the next.
        const void* sync = std::memchr(block + offset, 0xFF, last - offset + 1);
        if (!sync)
            break;
        offset = size_t(static_cast<const uint8_t*>(sync) - block);
        if (!isHeader(block + offset))
            continue;
        TFrameData f = decodeHeader(block + offset);
        const int32_t size = frameLength(f);
        // A candidate counts only when the next header, one frame length on, lies fully inside the
        // block and is valid too; e.g. a 417-byte frame at offset 100 needs bytes 517 to 520 to be
        // a header.
        if (size <= 0 || offset + size_t(size) > n || offset + size_t(size) + 4 > length ||
            !isHeader(block + offset + size_t(size)))
            continue;
        f.Found = true;
        f.Position = blockStart + int64_t(offset);
        f.Size = size;
        // Empty marks a frame whose six bytes after the header are zero; EncoderID reads it.
        f.Empty =
            std::all_of(block + offset + 4, block + offset + 10, [](uint8_t b) { return b == 0; });
        frame_ = f;
        // The offset of the Xing or VBRI tag from the frame start depends on the version and on
        // whether the mode is mono (ModeID 3).
        const size_t side =
            f.VersionID == 3 ? (f.ModeID != 3 ? 36 : 21) : (f.ModeID == 3 ? 13 : 21);
        const uint8_t* v = block + offset + side; // at most offset + 164 < length
        if (std::memcmp(v, "Xing", 4) == 0) {
            vbr_.Found = true;
            vbr_.ID = "Xing";
            // Xing stores frames before bytes, VBRI bytes before frames, hence the swapped
            // offsets.
            vbr_.Frames = int32_t(bytes::be32(v + 8));
            vbr_.Bytes = int32_t(bytes::be32(v + 12));
            vbr_.Scale = v[119];
            vbr_.VendorID = bytesText(v + 120, 8);
        } else if (std::memcmp(v, "VBRI", 4) == 0) {
            vbr_.Found = true;
            vbr_.ID = "VBRI";
            vbr_.Scale = v[9];
            vbr_.Bytes = int32_t(bytes::be32(v + 10));
            vbr_.Frames = int32_t(bytes::be32(v + 14));
        }
        return true;
    }
    return false;
}

void TMPEGaudio::searchEncoder(const uint8_t* block, size_t length) {
    if (length < 8)
        return;
    // Scans backwards from the block end over at most five frame lengths of start positions, and
    // length - 7 keeps each 8-byte read inside; e.g. length 3458 and frame size 417 give span
    // 2085, so p runs from offset 3450 down to 1366.
    const size_t span = std::min<size_t>(size_t(frame_.Size) * 5, length - 7);
    for (size_t i = 0; i < span; ++i) {
        const uint8_t* p = block + length - 8 - i;
        if (std::memcmp(p, "LAME", 4) == 0) {
            // Eight bytes are kept so that the version characters after LAME stay available to
            // EncoderText.
            encoder_ = bytesText(p, 8);
            return;
        }
        if (std::memcmp(p, "GOGO", 4) == 0) {
            encoder_ = "GOGO";
            return;
        }
    }
}

int32_t TMPEGaudio::tableBitRate() const {
    return frame_.Found ? bitRateOf(frame_) : 0;
}
int32_t TMPEGaudio::coefficient() const {
    return coefficientOf(frame_);
}
int32_t TMPEGaudio::paddingSize() const {
    return paddingOf(frame_);
}

int32_t TMPEGaudio::SampleRate() const {
    return frame_.Found ? kSampleRates[frame_.VersionID][frame_.SampleRateID] : 0;
}

int32_t TMPEGaudio::BitRate() const {
    if (!frame_.Found)
        return 0;
    // The average frame size gives the rate: e.g. 4,180,000 bytes over 10,000 frames at 44100 Hz,
    // MPEG 1 Layer III, no padding: 418 * 44100 / 144 / 1000 = 128.01, rounded to 128.
    if (vbr_.Found && vbr_.Frames > 0) {
        const double perFrame = double(vbr_.Bytes) / vbr_.Frames - paddingSize();
        return text::roundEven(perFrame * SampleRate() / coefficient() / 1000);
    }
    return tableBitRate();
}

double TMPEGaudio::Duration() const {
    if (!frame_.Found || SampleRate() == 0)
        return 0;
    if (vbr_.Found && vbr_.Frames > 0)
        return double(vbr_.Frames) * coefficient() * 8 / SampleRate();
    const int32_t rate = BitRate();
    if (rate == 0)
        return 0;
    // Otherwise the bytes from the first frame to audioEnd_ are divided by the rate in kbit/s,
    // then / 1000 * 8 to get seconds.
    return double(audioEnd_ - frame_.Position) / rate / 1000 * 8;
}

bool TMPEGaudio::Valid() const {
    const int32_t rate = BitRate();
    // Valid needs a bit rate of 8 to 448 and at least 0.1 seconds of audio.
    return frame_.Found && rate >= 8 && rate <= 448 && Duration() >= 0.1;
}

std::string TMPEGaudio::VersionText() const {
    return kVersions[frame_.VersionID & 3];
}
std::string TMPEGaudio::LayerText() const {
    return kLayers[frame_.LayerID & 3];
}
std::string TMPEGaudio::ChannelModeText() const {
    // Index 4, Unknown, is used when no frame was found.
    return kModes[frame_.Found ? frame_.ModeID & 3 : 4];
}
std::string TMPEGaudio::EmphasisText() const {
    return kEmphasis[frame_.EmphasisID & 3];
}

int TMPEGaudio::EncoderID() const {
    if (!frame_.Found)
        return 0;
    const auto& f = frame_;
    int id;
    // With a VBR header, a LAME encoder string wins; otherwise a VBRI header gives 2; otherwise
    // the vendor string decides, and a Xing header with an unrecognised vendor gives 1.
    if (vbr_.Found) {
        const auto& v = vbr_.VendorID;
        const bool gogo = startsWith(v, "GOGO") || startsWith(v, "MPGE");
        const bool lame = startsWith(v, "LAME");
        id = gogo ? 5 : lame ? 3 : 0;
        if (vbr_.ID == "Xing" && !gogo && !lame)
            id = 1;
        if (startsWith(encoder_, "LAME"))
            id = 3;
        else if (vbr_.ID == "VBRI")
            id = 2;
        return id;
    }
    // Without a VBR header each later matching header test overrides the earlier ones, and an
    // encoder string has the final say; e.g. LayerID 2 gives 7 unless dual-channel mode with the
    // protection bit, or an encoder string, overrides it.
    id = f.OriginalBit && f.ProtectionBit ? 3 : 2;
    if (tableBitRate() <= 160 && f.ModeID == 0)
        id = 4;
    if (f.CopyrightBit && f.OriginalBit && !f.ProtectionBit)
        id = 1;
    if (f.Empty && f.OriginalBit)
        id = 1;
    if (f.LayerID == 2)
        id = 7;
    if (f.ModeID == 2 && f.ProtectionBit)
        id = 6;
    if (startsWith(encoder_, "GOGO"))
        id = 5;
    else if (startsWith(encoder_, "LAME"))
        id = 3;
    return id;
}

std::string TMPEGaudio::EncoderText() const {
    const int id = EncoderID();
    std::string name = kEncoders[id];
    if (id == 3) {
        const std::string& s = encoder_.empty() ? vbr_.VendorID : encoder_;
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        // When characters 4 to 7 are a digit, a dot and two digits, they are appended after a
        // space.
        if (s.size() > 7 && digit(s[4]) && s[5] == '.' && digit(s[6]) && digit(s[7]))
            name += " " + s.substr(4, 4);
    }
    return name;
}

} // namespace orvel::taglib
