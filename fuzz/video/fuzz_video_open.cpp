// Opening a video stream from any bytes: the add-on must give 0 or a stream whose sound decodes,
// whose picture is decoded and converted, which seeks and lists its stages, and which frees
// cleanly - never a crash, a hang or an allocation sized by a broken header.
#include "orvel/audio.h"
#include "orvel/vexom.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void ignoreStage(int, const char* name, int, int) {
    if (!name)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The bytes as a file (in memory), as the player opens files.
    const int fd = memfd_create("fuzz-video", 0);
    if (fd < 0)
        return 0;
    if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const VEXOM_HANDLE h = VEXOM_StreamCreateFile(path.c_str(), OA_STREAM_DECODE);
    if (h) {
        OA_CHANNELINFO info{};
        if (!OA_ChannelGetInfo(h, &info) || info.chans == 0 || info.chans > 8 || info.freq == 0)
            std::abort();
        VEXOM_INFO picture{};
        VEXOM_ChannelGetInfo(h, &picture);
        if (picture.width < 0 || picture.height < 0 || picture.width > 16384 ||
            picture.height > 16384)
            std::abort();
        VEXOM_ChannelGetConnectedFilters(h, ignoreStage, nullptr);
        std::vector<uint8_t> buf(16384);
        for (int i = 0; i < 16; ++i) {
            const uint32_t got =
                OA_ChannelGetData(h, buf.data(), static_cast<uint32_t>(buf.size()));
            if (got == 0xFFFFFFFFu || got == 0)
                break;
            if (got > buf.size())
                std::abort();
        }
        // The picture shown now, converted and written.
        char name[64];
        std::snprintf(name, sizeof name, "/tmp/fuzz-video-%d.bmp", static_cast<int>(getpid()));
        if (VEXOM_ChannelSetOption(h, VEXOM_OPTION_SAVE_PICTURE, 0, name))
            unlink(name);
        const int64_t length = OA_ChannelGetLength(h, OA_POS_BYTE);
        if (length > 0)
            OA_ChannelSetPosition(h, static_cast<uint64_t>(length / 2), OA_POS_BYTE);
        OA_ChannelGetData(h, buf.data(), 4096);
        if (!VEXOM_StreamFree(h))
            std::abort();
    }
    close(fd);
    return 0;
}
