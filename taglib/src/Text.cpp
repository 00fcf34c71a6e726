/*
 * Text helpers for tag parsing: conversions between Latin-1, UTF-8 and UTF-16, UTF-8 validation,
 * trimming, ASCII upper-casing, integer parsing and rounding. Every path that reads UTF-8 uses
 * decodeUtf8, which rejects overlong forms, surrogates and code points above 0x10FFFF. Every path
 * that writes UTF-8 uses appendUtf8.
 */
#include "Text.h"

#include <cmath>
#include <limits>

namespace orvel::taglib::text {
namespace {

// Picks 1 to 4 bytes by range: U+00E9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | cp >> 6));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | cp >> 12));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | cp >> 18));
        out.push_back(char(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at `i`; returns its length, 0 when malformed.
size_t decodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const auto b0 = uint8_t(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    uint32_t min;
    // The lead byte fixes the sequence length and the smallest code point that length may carry.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (b & 0x3F);
    }
    // 0xC0 0x80 decodes to 0, below the two-byte minimum 0x80, and is rejected as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

std::string latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    // Each byte is its own code point, so bytes from 0x80 up take two bytes and the output can be
    // twice the input.
    for (const char c : latin1)
        appendUtf8(out, uint8_t(c));
    return out;
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t k) -> uint32_t {
        const auto a = uint8_t(bytes[2 * k]), b = uint8_t(bytes[2 * k + 1]);
        return bigEndian ? uint32_t(a << 8 | b) : uint32_t(b << 8 | a);
    };
    for (size_t k = 0; k < units; ++k) {
        uint32_t u = unit(k);
        // A zero unit ends the string, and anything after it is ignored.
        if (u == 0)
            break;
        // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const uint32_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        // An unpaired surrogate becomes U+FFFD.
        if (u >= 0xD800 && u <= 0xDFFF)
            u = 0xFFFD;
        appendUtf8(out, u);
    }
    return out;
}

// A byte-order mark overrides the default and is stripped.
std::string utf16BomToUtf8(std::string_view bytes, bool bigEndianDefault) {
    if (bytes.size() >= 2) {
        const auto a = uint8_t(bytes[0]), b = uint8_t(bytes[1]);
        if (a == 0xFF && b == 0xFE)
            return utf16ToUtf8(bytes.substr(2), false);
        if (a == 0xFE && b == 0xFF)
            return utf16ToUtf8(bytes.substr(2), true);
    }
    return utf16ToUtf8(bytes, bigEndianDefault);
}

// Stops at the first malformed sequence: "abc" followed by 0xFF gives "abc".
std::string_view validUtf8Prefix(std::string_view bytes) {
    size_t i = 0;
    uint32_t cp;
    while (i < bytes.size()) {
        const size_t n = decodeUtf8(bytes, i, cp);
        if (n == 0)
            break;
        i += n;
    }
    return bytes.substr(0, i);
}

bool isValidUtf8(std::string_view bytes) {
    return validUtf8Prefix(bytes).size() == bytes.size();
}

// Valid UTF-8 is kept as it is; otherwise each byte is read as Latin-1.
std::string utf8OrLatin1(std::string_view bytes) {
    return isValidUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes);
}

// Returns false once any character became '?'; a malformed byte uses up one byte and one '?'.
bool utf8ToLatin1(std::string_view utf8, std::string& out) {
    out.clear();
    bool exact = true;
    size_t i = 0;
    uint32_t cp;
    while (i < utf8.size()) {
        const size_t n = decodeUtf8(utf8, i, cp);
        if (n == 0) {
            out.push_back('?');
            exact = false;
            ++i;
            continue;
        }
        if (cp > 0xFF) {
            out.push_back('?');
            exact = false;
        } else {
            out.push_back(char(cp));
        }
        i += n;
    }
    return exact;
}

// A malformed byte becomes U+FFFD and advances one byte; code points above 0xFFFF become a
// surrogate pair.
std::string utf8ToUtf16le(std::string_view utf8) {
    std::string out;
    auto put = [&](uint32_t u) {
        out.push_back(char(u & 0xFF));
        out.push_back(char(u >> 8));
    };
    size_t i = 0;
    uint32_t cp;
    while (i < utf8.size()) {
        size_t n = decodeUtf8(utf8, i, cp);
        if (n == 0) {
            cp = 0xFFFD;
            n = 1;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
        i += n;
    }
    return out;
}

// Counts bytes that are not continuation bytes and does no validation.
size_t utf8Length(std::string_view utf8) {
    size_t count = 0;
    for (const char c : utf8)
        if ((uint8_t(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

std::string_view trimRight(std::string_view s) {
    // Spaces and control bytes up to 0x20 are removed; bytes from 0x80 up stay.
    while (!s.empty() && uint8_t(s.back()) <= 0x20)
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && uint8_t(s.front()) <= 0x20)
        s.remove_prefix(1);
    return s;
}

std::string_view untilNul(std::string_view s) {
    const auto nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// Accepts an optional sign and then digits only; anything else, an empty string or a lone sign
// gives the fallback.
int32_t toIntDef(std::string_view s, int32_t fallback) {
    if (s.empty())
        return fallback;
    bool negative = false;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i == s.size())
        return fallback;
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return fallback;
        value = value * 10 + (s[i] - '0');
        // The running value may exceed the int32 maximum by one so that "-2147483648" still
        // parses; more digits return early, before int64 could overflow.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return fallback;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return fallback;
    return int32_t(value);
}

// The part before a slash is parsed: "7/12" gives 7, while "" and "x" give 0.
int32_t trackNumber(std::string_view s) {
    const auto slash = s.find('/');
    return toIntDef(slash == std::string_view::npos ? s : s.substr(0, slash), 0);
}

// Non-finite values give 0 and out-of-range values saturate; halves go to even, so 2.5 gives 2 and
// 3.5 gives 4.
int32_t roundEven(double value) {
    if (!std::isfinite(value))
        return 0;
    const double r = std::nearbyint(value); // the default rounding mode sends halves to even
    if (r >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

} // namespace orvel::taglib::text
