#pragma once
// The parts of HTTP/ICY streaming that read what a server sends: the response head and the
// metadata blocks interleaved with the audio. Pure functions of their input, so they are fuzzed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvel::audio {

// Header helpers: a case-insensitive prefix test, and the value after a header line's colon.
bool startsWithNoCase(const std::string& s, const char* prefix);
std::string headerValue(const std::string& line);

struct ResponseHead {
    std::vector<std::string> lines; // status line first
    int code = 0;
    bool icy = false;              // "ICY 200 OK" (SHOUTcast) rather than "HTTP/1.x"
    int64_t contentLength = -1;    // -1 when not given
    uint32_t metaint = 0;          // audio bytes between metadata blocks, 0 for none
    std::string location;          // redirect target
    std::string httpTags, icyTags; // "line\0line\0...\0" with a closing empty line
};

// Collects response lines up to the empty line. At most 100 lines of 8 KiB; NUL bytes refused.
class HeadParser {
public:
    enum Result { More, Done, Bad };
    // Feeds bytes; `used` tells how many belonged to the head (the rest is body).
    Result feed(const uint8_t* p, size_t n, size_t& used);
    // Interprets the collected lines; false when the status line is not HTTP or ICY.
    bool finish(ResponseHead& head) const;

private:
    std::string line_;
    std::vector<std::string> lines_;
    bool done_ = false;
};

// Splits a stream with ICY metadata into audio bytes and metadata texts (each text cut at its
// first NUL).
class IcyDemuxer {
public:
    explicit IcyDemuxer(uint32_t metaint) : metaint_(metaint), untilMeta_(metaint) {}
    // `audio` may refuse (return false) to stop; then feed returns false.
    bool feed(const uint8_t* p, size_t n, const std::function<bool(const uint8_t*, size_t)>& audio,
              const std::function<void(const std::string&)>& meta);

private:
    uint32_t metaint_;
    uint32_t untilMeta_;
    bool inMeta_ = false;
    bool haveLength_ = false;
    size_t metaLeft_ = 0;
    std::string text_;
};

} // namespace orvel::audio
