#pragma once
// Pieces shared by the two ASF (WMA) readers: object GUIDs, and a cursor that reads little-endian
// values and UTF-16 strings inside one object without ever passing its end.
#include "orvel/taglib/Source.h"

#include <array>
#include <cstdint>
#include <string>

namespace orvel::taglib::asf {

using Guid = std::array<uint8_t, 16>;

// The 16 bytes of a GUID written as text (first three groups little-endian).
constexpr Guid guid(const char (&t)[37]) {
    auto hex = [](char c) -> uint8_t {
        return uint8_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    };
    auto byteAt = [&](int i) -> uint8_t { return uint8_t(hex(t[i]) << 4 | hex(t[i + 1])); };
    return Guid{byteAt(6),  byteAt(4),  byteAt(2),  byteAt(0),  byteAt(11), byteAt(9),
                byteAt(16), byteAt(14), byteAt(19), byteAt(21), byteAt(24), byteAt(26),
                byteAt(28), byteAt(30), byteAt(32), byteAt(34)};
}

constexpr Guid kHeader = guid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
constexpr Guid kFileProperties = guid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
constexpr Guid kStreamProperties = guid("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
constexpr Guid kContentDescription = guid("75B22633-668E-11CF-A6D9-00AA0062CE6C");
constexpr Guid kExtendedContentDescription = guid("D2D0A440-E307-11D2-97F0-00A0C95EA850");
constexpr Guid kCodecList = guid("86D15240-311D-11D0-A3A4-00A0C90348F6");

class Cursor {
public:
    Cursor(const Source& source, uint64_t pos, uint64_t end);

    bool ok() const { return ok_; }
    uint64_t position() const { return pos_; }
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    Guid guid();
    bool skip(uint64_t length);
    // `length` bytes; only the first `keep` are returned, the rest skipped.
    std::string bytes(uint64_t length, uint64_t keep);
    // A UTF-16LE string of `length` bytes, at most `maxUnits` units kept, as trimmed UTF-8.
    std::string utf16(uint64_t length, size_t maxUnits);

private:
    bool take(void* out, size_t length);

    const Source& source_;
    uint64_t pos_;
    uint64_t end_;
    bool ok_ = true;
};

// Stream Properties: the audio format's channels, sample rate and bytes per second; the
// values change only when all three could be read.
void readStreamProperties(Cursor c, uint16_t& channels, uint32_t& sampleRate,
                          uint32_t& bytesPerSecond);

// Content Description: title, author, copyright, description and rating into `targets` (a
// null target skips its string), each at most `maxUnits` characters.
void readContentDescription(Cursor c, size_t maxUnits, std::string* const (&targets)[5]);

// Walks the objects inside the Header object: for each, `object` gets its GUID and a cursor
// over its body (after the 24-byte object header). The walk ends at an object that is shorter
// than its own header or runs past the file. Returns false when the file has no Header object.
template <class Handler> bool walkHeader(const Source& source, uint64_t fileSize, Handler object) {
    Cursor header(source, 0, fileSize);
    if (header.guid() != kHeader || !header.ok())
        return false;
    header.u64();
    const uint32_t count = header.u32();
    header.skip(2);
    if (!header.ok())
        return true;
    uint64_t pos = 30;
    for (uint32_t i = 0; i < count && pos + 24 <= fileSize; ++i) {
        Cursor c(source, pos, fileSize);
        const Guid id = c.guid();
        const uint64_t size = c.u64() & 0xFFFFFFFFu;
        if (!c.ok() || size < 24 || size > fileSize - pos)
            break;
        object(id, Cursor(source, pos + 24, pos + size));
        pos += size;
    }
    return true;
}

} // namespace orvel::taglib::asf
