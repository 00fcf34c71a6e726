/*
 * Reads the bytes a streaming server sends. HeadParser collects the response head line by line up
 * to the empty line, and finish turns those lines into a ResponseHead: status code, ICY or HTTP,
 * content length, metadata interval, redirect target and NUL-separated tag lists. IcyDemuxer then
 * splits the body into audio runs and metadata texts. finish gives only false until feed has
 * returned Done. Both parsers keep their position between calls, so input may arrive in chunks of
 * any size, split anywhere.
 */
#include "IcyParse.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace orvel::audio {

// Each byte goes through tolower as unsigned char, so bytes above 127 never become negative
// arguments. A string shorter than the prefix never matches, and an empty prefix always does.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// Returns everything after the first colon, less leading spaces and tabs; trailing whitespace is
// kept. "Location:  /x " gives "/x ", and a line with no colon gives an empty string.
std::string headerValue(const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return {};
    size_t start = colon + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    return line.substr(start);
}

// Takes bytes one at a time, so when the empty line ends the head, used stops just past its
// newline and the caller keeps the remaining bytes as body. A partial line waits in line_ until
// the next call. Both CRLF and a bare LF end a line.
HeadParser::Result HeadParser::feed(const uint8_t* p, size_t n, size_t& used) {
    used = 0;
    while (used < n && !done_) {
        const char c = static_cast<char>(p[used++]);
        if (c == '\n') {
            if (!line_.empty() && line_.back() == '\r')
                line_.pop_back();
            // The empty line only marks the end of the head and is not stored.
            if (line_.empty()) {
                done_ = true;
                break;
            }
            lines_.push_back(line_);
            line_.clear();
            // The 101st stored line is refused.
            if (lines_.size() > 100)
                return Bad;
        } else if (c == '\0' || line_.size() >= 8192) {
            return Bad;
        } else {
            line_ += c;
        }
    }
    return done_ ? Done : More;
}

// Starting from a default head means a failed call leaves no fields from an earlier one.
bool HeadParser::finish(ResponseHead& head) const {
    head = ResponseHead{};
    if (!done_ || lines_.empty())
        return false;
    head.lines = lines_;
    const std::string& status = lines_[0];
    head.icy = startsWithNoCase(status, "ICY ");
    if (!head.icy && !startsWithNoCase(status, "HTTP/"))
        return false;
    const size_t sp = status.find(' ');
    // The code is the number after the first space: "HTTP/1.1 302 Found" gives 302, and atoi gives
    // 0 when no number follows.
    head.code = sp == std::string::npos ? 0 : std::atoi(status.c_str() + sp + 1);
    for (const auto& l : lines_) {
        head.httpTags += l;
        head.httpTags += '\0';
        // On an ICY response every line, the status line included, is an ICY tag; on HTTP only
        // lines that start with icy- are.
        if (head.icy || startsWithNoCase(l, "icy-")) {
            head.icyTags += l;
            head.icyTags += '\0';
        }
        if (startsWithNoCase(l, "content-length:")) {
            const long long v = std::strtoll(headerValue(l).c_str(), nullptr, 10);
            // A negative length, or one at or above 2^50, becomes -1, the same as no length given.
            head.contentLength = v >= 0 && v < (1LL << 50) ? v : -1;
        } else if (startsWithNoCase(l, "icy-metaint:")) {
            const long long v = std::atoll(headerValue(l).c_str());
            // Clamped to 0..16777216, so a negative interval means no metadata and a huge one
            // cannot wrap in uint32_t.
            head.metaint = static_cast<uint32_t>(std::clamp<long long>(v, 0, 1 << 24));
        } else if (startsWithNoCase(l, "location:")) {
            head.location = headerValue(l);
        }
    }
    // The extra NUL closes each list with an empty entry, so a reader stepping by strlen + 1 stops
    // there.
    head.httpTags += '\0';
    head.icyTags += '\0';
    return true;
}

// Alternates metaint_ audio bytes with one metadata block, keeping the position across calls in
// untilMeta_, inMeta_, haveLength_ and metaLeft_. With metaint_ 0, every byte is audio.
bool IcyDemuxer::feed(const uint8_t* p, size_t n,
                      const std::function<bool(const uint8_t*, size_t)>& audio,
                      const std::function<void(const std::string&)>& meta) {
    while (n > 0) {
        if (inMeta_) {
            if (!haveLength_) { // one byte: the block's length in 16-byte units
                // A length byte of 2 means 32 text bytes follow. A length byte of 0 finishes the
                // block at once.
                metaLeft_ = static_cast<size_t>(*p) * 16;
                haveLength_ = true;
                ++p;
                --n;
                text_.clear();
            } else {
                const size_t k = std::min(metaLeft_, n);
                text_.append(reinterpret_cast<const char*>(p), k);
                p += k;
                n -= k;
                metaLeft_ -= k;
            }
            if (haveLength_ && metaLeft_ == 0) {
                inMeta_ = false;
                haveLength_ = false;
                untilMeta_ = metaint_;
                // Empty blocks produce no callback, and the NUL padding after the text is cut off.
                if (!text_.empty()) {
                    const size_t end = text_.find('\0');
                    if (end != std::string::npos)
                        text_.resize(end);
                    meta(text_);
                }
            }
            continue;
        }
        // With metaint_ 8000, untilMeta_ 100 and n 4096, k is 100; untilMeta_ then reaches 0, and
        // the next byte read is a length byte.
        const size_t k = metaint_ ? std::min<size_t>(untilMeta_, n) : n;
        // A refused run returns before untilMeta_ is reduced, and the rest of the input stays
        // unread.
        if (!audio(p, k))
            return false;
        p += k;
        n -= k;
        if (metaint_) {
            untilMeta_ -= static_cast<uint32_t>(k);
            if (untilMeta_ == 0)
                inMeta_ = true;
        }
    }
    return true;
}

} // namespace orvel::audio
