// What an internet radio server sends: a response head, then audio with ICY metadata blocks.
// Any bytes must parse without fault, and the demuxer must hand out every byte exactly once.
#include "../../audio/src/IcyParse.h"

#include <cstdint>
#include <cstdlib>

using namespace orvel::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeadParser parser;
    size_t used = 0;
    // Fed in two pieces, as a network delivers them.
    const size_t half = size / 2;
    auto r = parser.feed(data, half, used);
    size_t at = used;
    if (r == HeadParser::More) {
        r = parser.feed(data + half, size - half, used);
        at = half + used;
    }
    ResponseHead head;
    if (r != HeadParser::Done || !parser.finish(head))
        return 0;
    if (head.httpTags.empty() || head.httpTags.back() != '\0' || head.metaint > (1u << 24))
        std::abort();
    // Small intervals exercise the metadata path more often.
    IcyDemuxer demux(head.metaint ? head.metaint % 997 + 1 : 0);
    size_t audio = 0, meta = 0;
    demux.feed(
        data + at, size - at,
        [&](const uint8_t*, size_t n) {
            audio += n;
            return true;
        },
        [&](const std::string& text) { meta += text.size(); });
    if (audio + meta > size - at)
        std::abort();
    return 0;
}
