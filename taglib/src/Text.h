#pragma once
// Text and number helpers shared by the readers and writers. All text leaving the library is
// UTF-8; tags hold ISO-8859-1, UTF-16 (either byte order) or UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvel::taglib::text {

std::string latin1ToUtf8(std::string_view latin1);

// Decodes UTF-16 code units from `bytes` (an odd last byte is ignored) up to the first zero
// unit. Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);

// UTF-16 with an optional byte-order mark: a mark (either order) selects the byte order and is
// dropped; without one `bigEndianDefault` applies.
std::string utf16BomToUtf8(std::string_view bytes, bool bigEndianDefault);

// The longest prefix of `bytes` that is well-formed UTF-8.
std::string_view validUtf8Prefix(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// UTF-8 when the bytes are well-formed UTF-8, otherwise read as ISO-8859-1 (tags written by
// tools that mislabel their encoding).
std::string utf8OrLatin1(std::string_view bytes);

// Converts UTF-8 to ISO-8859-1. Returns false when some character has no ISO-8859-1 form; those
// become "?" in `out`.
bool utf8ToLatin1(std::string_view utf8, std::string& out);

// UTF-16 little-endian bytes of UTF-8 text (no mark, no terminator).
std::string utf8ToUtf16le(std::string_view utf8);

// Number of characters (code points) of UTF-8 text.
size_t utf8Length(std::string_view utf8);

// Blanks and control characters (bytes up to 0x20) removed at the end / at both ends.
std::string_view trimRight(std::string_view s);
std::string_view trim(std::string_view s);

// The text up to its first zero byte.
std::string_view untilNul(std::string_view s);

std::string upperAscii(std::string_view s);

// A decimal integer with an optional sign, nothing else; `fallback` when it is not one or does
// not fit 32 bits.
int32_t toIntDef(std::string_view s, int32_t fallback);

// The number before the first "/" (the whole text when there is none), 0 when not a number.
int32_t trackNumber(std::string_view s);

// Real to integer, halves to the even neighbour; values outside int32 clamp.
int32_t roundEven(double value);

} // namespace orvel::taglib::text

namespace orvel::taglib::bytes {

inline uint32_t be32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
inline uint32_t be24(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
}
inline uint32_t le32(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
}
inline uint16_t le16(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint16_t(b[1] << 8 | b[0]);
}
inline uint64_t le64(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint64_t(le32(b + 4)) << 32 | le32(b);
}
// 28-bit number stored in four 7-bit bytes.
inline uint32_t synchsafe(const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return uint32_t(b[0] & 0x7F) << 21 | uint32_t(b[1] & 0x7F) << 14 | uint32_t(b[2] & 0x7F) << 7 |
           (b[3] & 0x7F);
}
inline void putBe32(std::string& out, uint32_t v) {
    out.push_back(char(v >> 24));
    out.push_back(char(v >> 16));
    out.push_back(char(v >> 8));
    out.push_back(char(v));
}
inline void putSynchsafe(std::string& out, uint32_t v) {
    out.push_back(char(v >> 21 & 0x7F));
    out.push_back(char(v >> 14 & 0x7F));
    out.push_back(char(v >> 7 & 0x7F));
    out.push_back(char(v & 0x7F));
}

} // namespace orvel::taglib::bytes
