/*
 * Reads an ID3v2.2, 2.3 or 2.4 tag at the start of a file into the text fields. readImpl checks
 * the ten-byte header and the tag size and steps over an extended header. It then walks the
 * frames, keeping the first 500 bytes of each frame whose id maps to one of 17 slots; compressed,
 * encrypted, empty or unknown-encoding frames are passed over. Once the walk ends, the slots are
 * mapped onto the fields, with fallbacks for an empty title, artist, album or year.
 */
#include "orvel/taglib/ID3v2.h"

#include "ID3v2Text.h"
#include "orvel/taglib/Source.h"
#include "ReadCall.h"
#include "Text.h"

#include <cstring>

namespace orvel::taglib {
namespace {

constexpr size_t kSlots = 17;
// Frames longer than this are read only in part and decoded with the cut flag set.
constexpr size_t kMaxFrameRead = 500;

// Frame IDs of the slots: versions 3 and 4, then version 2.
constexpr const char* kIds34[kSlots] = {"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TCON",
                                        "COMM", "TCOM", "TENC", "TCOP", "TLAN", "WXXX",
                                        "TDRC", "TOPE", "TIT1", "TOAL", "TSIZ"};
constexpr const char* kIds2[kSlots] = {"TT2", "TP1", "TAL", "TRK", "TYE", "TCO",
                                       "COM", "TCM", "TEN", "TCR", "TLA", "WXX",
                                       "TOR", "TOA", "TT1", "TOT", "TSI"};
enum Slot {
    kTitle,
    kArtist,
    kAlbum,
    kTrack,
    kYear,
    kGenre,
    kComment,
    kComposer,
    kEncoder,
    kCopyright,
    kLanguage,
    kLink,
    kRecordingTime,
    kOriginalArtist,
    kGrouping,
    kOriginalAlbum,
    kSize
};

int slotOf(std::string_view id, int version) {
    for (size_t i = 0; i < kSlots; ++i)
        if (id == (version == 2 ? kIds2[i] : kIds34[i]))
            return int(i);
    return -1;
}

// Text of a kept frame, from its own bytes only. `cut`: only the first bytes were read.
std::string frameText(int slot, std::string_view data, bool cut, bool& described) {
    // The caller passes at least one byte and an encoding byte of 0 to 3.
    const int encoding = uint8_t(data[0]);
    std::string_view rest = data.substr(1);
    if (slot == kComment) {
        // language code, description, then the comment
        if (rest.size() < 3)
            return {};
        std::string_view description;
        rest = id3::splitTerminated(rest.substr(3), encoding, description);
        described = !id3::decode(description, encoding).empty();
        return std::string(text::trim(id3::decode(rest, encoding, cut)));
    }
    if (slot == kLink) {
        // description, then the URL (always ISO-8859-1)
        std::string_view description;
        rest = id3::splitTerminated(rest, encoding, description);
        described = !id3::decode(description, encoding).empty();
        return std::string(text::trim(id3::decode(rest, 0, cut)));
    }
    return std::string(text::trim(id3::decode(rest, encoding, cut)));
}

} // namespace

TID3v2::TID3v2() {
    ResetData();
}

void TID3v2::ResetData() {
    exists_ = false;
    version_ = 0;
    size_ = 0;
    for (auto* s : {&title_, &artist_, &album_, &trackText_, &year_, &genre_, &comment_, &composer_,
                    &encoder_, &copyright_, &language_, &link_, &sizeText_})
        s->clear();
    track_ = 0;
}

bool TID3v2::ReadFromFile(const std::string& fileName) {
    return detail::readFile(*this, fileName, [this](const Source& s) { return readImpl(s); });
}

bool TID3v2::ReadFromSource(const Source& source) {
    return detail::readSource(*this, source, [this](const Source& s) { return readImpl(s); });
}

bool TID3v2::readImpl(const Source& source) {
    uint8_t header[10];
    if (!source.readExact(0, header, sizeof header))
        return false;
    if (std::memcmp(header, "ID3", 3) != 0)
        return true;
    const uint64_t fileLength = source.size();
    // The synchsafe size excludes the ten-byte header, and ten more bytes are added when flag 0x10
    // marks a footer: a size of 1000 with a footer gives 1020.
    const uint64_t size = uint64_t(bytes::synchsafe(header + 6)) + 10 + (header[5] & 0x10 ? 10 : 0);
    if (size > fileLength)
        return true; // a tag claiming more bytes than the file holds is no tag
    exists_ = true;
    version_ = header[3];
    size_ = int32_t(size);
    // Other major versions count as a tag of known size whose frames are not read.
    if (version_ < 2 || version_ > 4)
        return true;

    uint64_t pos = 10;
    if (version_ >= 3 && (header[5] & 0x40)) {
        // Extended header: its size excludes itself in 2.3 and includes itself in 2.4.
        uint8_t ext[4];
        if (!source.readExact(10, ext, 4))
            return true;
        // Example: a 2.3 extended header of size 6 moves the frames to 10 + 6 + 4 = 20.
        pos += version_ == 3 ? uint64_t(bytes::be32(ext)) + 4 : bytes::synchsafe(ext);
    }

    std::array<std::string, kSlots> slots;
    std::array<bool, kSlots> mainSeen{};
    const size_t headerSize = version_ == 2 ? 6 : 10;
    std::string data;
    while (pos + headerSize <= size) {
        uint8_t fh[10];
        if (!source.readExact(pos, fh, headerSize))
            break;
        // A byte outside A to Z, such as padding, ends the frames.
        if (fh[0] < 'A' || fh[0] > 'Z')
            break;
        const std::string_view id(reinterpret_cast<const char*>(fh), version_ == 2 ? 3 : 4);
        // Frame sizes are 24-bit in 2.2, plain 32-bit in 2.3 and synchsafe in 2.4.
        const uint64_t frameSize = version_ == 2   ? bytes::be24(fh + 3)
                                   : version_ == 3 ? bytes::be32(fh + 4)
                                                   : bytes::synchsafe(fh + 4);
        const uint64_t dataStart = pos + headerSize;
        // The size is compared with the bytes left rather than added to pos, so a huge size cannot
        // wrap.
        if (frameSize > size - dataStart)
            break; // runs past the tag
        pos = dataStart + frameSize;

        // Compressed or encrypted frames hold no readable text.
        if (version_ == 3 && (fh[9] & 0xC0))
            continue;
        if (version_ == 4 && (fh[9] & 0x8C))
            continue;
        const int slot = slotOf(id, version_);
        if (slot < 0 || frameSize == 0)
            continue;
        // A group byte, then (2.4) a data length indicator, may stand before the data.
        const uint64_t skip =
            ((version_ == 3 && (fh[9] & 0x20)) || (version_ == 4 && (fh[9] & 0x40)) ? 1 : 0) +
            (version_ == 4 && (fh[9] & 0x01) ? 4 : 0);
        if (frameSize <= skip)
            continue;
        const uint64_t length = frameSize - skip;
        data.resize(size_t(std::min<uint64_t>(length, kMaxFrameRead)));
        if (!source.readExact(dataStart + skip, data.data(), data.size()))
            continue;
        // Undoing unsynchronisation after the cut may leave fewer than 500 bytes.
        if (version_ == 4 && (fh[9] & 0x02))
            data = id3::resynchronise(data);
        // Only encoding bytes 0 to 3 are decoded; frames with any other value are passed over.
        if (uint8_t(data[0]) > 3)
            continue;
        // Of several comments (and links) the one without a description is the main one;
        // taggers add others with a description (iTunNORM...) that must not replace it.
        bool described = false;
        std::string value = frameText(slot, data, length > kMaxFrameRead, described);
        if (slot == kComment || slot == kLink) {
            // Example: a COMM with an empty description followed by a COMM described "iTunNORM"
            // drops the second; in the reverse order the main one still replaces the first.
            if (described && mainSeen[size_t(slot)])
                continue;
            mainSeen[size_t(slot)] = mainSeen[size_t(slot)] || !described;
        }
        slots[size_t(slot)] = std::move(value);
    }

    auto either = [&](Slot main, Slot other) {
        return slots[main].empty() ? slots[other] : slots[main];
    };
    title_ = either(kTitle, kGrouping);
    artist_ = either(kArtist, kOriginalArtist);
    album_ = either(kAlbum, kOriginalAlbum);
    trackText_ = slots[kTrack];
    track_ = text::trackNumber(trackText_);
    // A missing year falls back to the first four characters of the recording time (TDRC, or TOR
    // in 2.2).
    year_ = slots[kYear].empty() ? slots[kRecordingTime].substr(0, 4) : slots[kYear];
    genre_ = slots[kGenre];
    // Only the text after the last ')' is kept: "(1)Pop" gives "Pop", while "(1)" alone gives an
    // empty genre.
    const auto bracket = genre_.rfind(')');
    if (bracket != std::string::npos)
        genre_ = std::string(text::trim(std::string_view(genre_).substr(bracket + 1)));
    comment_ = slots[kComment];
    composer_ = slots[kComposer];
    encoder_ = slots[kEncoder];
    copyright_ = slots[kCopyright];
    language_ = slots[kLanguage];
    link_ = slots[kLink];
    sizeText_ = slots[kSize];
    return true;
}

} // namespace orvel::taglib
