#include "Net.h"
namespace orvel::audio {
std::shared_ptr<NetStream> NetStream::open(const std::string&, uint32_t, bool, bool,
                                           OA_DOWNLOADPROC, void*, int& error) {
    error = OA_ERROR_NONET;
    return nullptr;
}
NetStream::~NetStream() = default;
void NetStream::startDecoding(Channel*, FrameRing*, uint32_t) {}
void NetStream::stop() {}
const char* NetStream::tags(uint32_t) {
    return nullptr;
}
int64_t NetStream::filePosition(uint32_t) {
    return -1;
}
} // namespace orvel::audio
