// Opening a stream from any bytes (through an in-memory file, as a file of a playlist would be):
// it must give 0 or a stream that decodes, seeks and ends cleanly.
#include "orvel/audio.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OA_CHANNEL h = OA_StreamCreateFile(1, data, 0, size, OA_STREAM_DECODE);
    if (!h)
        return 0;
    OA_CHANNELINFO info{};
    if (!OA_ChannelGetInfo(h, &info) || info.chans == 0 || info.chans > 8 || info.freq == 0)
        std::abort();
    std::vector<uint8_t> buf(16384);
    size_t total = 0;
    for (int i = 0; i < 64; ++i) {
        const uint32_t got = OA_ChannelGetData(h, buf.data(), static_cast<uint32_t>(buf.size()));
        if (got == 0xFFFFFFFFu || got == 0)
            break;
        if (got > buf.size())
            std::abort();
        total += got;
    }
    const int64_t length = OA_ChannelGetLength(h, OA_POS_BYTE);
    if (length > 0)
        OA_ChannelSetPosition(h, static_cast<uint64_t>(length / 2), OA_POS_BYTE);
    float fft[128];
    OA_ChannelGetData(h, fft, OA_DATA_FFT256);
    OA_StreamGetFilePosition(h, OA_FILEPOS_CURRENT);
    if (!OA_StreamFree(h))
        std::abort();
    (void)total;
    return 0;
}
