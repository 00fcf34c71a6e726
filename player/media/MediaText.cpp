/*
 * Checks and repairs titles as UTF-8: IsCleanTitle accepts text without ASCII control characters
 * whose non-ASCII bytes all form valid sequences, and CleanTitle returns such text unchanged or
 * rebuilds it byte by byte. Both rely on Utf8Sequence, which decodes one sequence and rejects
 * overlong forms, surrogates and code points above U+10FFFF.
 */
#include "media/MediaText.h"

namespace orvel::media {
namespace {

// Length of the valid UTF-8 sequence at s[i], 0 when the bytes there are not one.
std::size_t Utf8Sequence(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n;
    unsigned cp;
    if (c < 0x80)
        return 1;
    // Leads C0 and C1 could only start overlong two-byte forms and leads above F4 exceed the
    // range, so they fall to the rejection branch with stray continuation bytes 80 to BF.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut short at the end of the text is invalid rather than read past the end.
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

bool IsCleanTitle(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        const std::size_t n = c < 0x80 ? 1 : Utf8Sequence(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string CleanTitle(std::string_view text) {
    if (IsCleanTitle(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Control characters, tab and line breaks included, become one space each: "a\tb" gives "a
        // b".
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
            ++i;
            continue;
        }
        const std::size_t n = Utf8Sequence(text, i);
        // An invalid byte becomes U+FFFD and the scan moves on by one byte, so a truncated
        // "\xE2\x82" at the end gives two replacement characters.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

bool HasLineBreak(std::string_view text) {
    // Only CR and LF count; other control characters do not.
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace orvel::media
