// The companion library's entry points, as the player binds them by name.
#include "orvel/companion.h"

#include "WinampSkinArchive.h"

#include "orvel/audio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

extern "C" const unsigned char orvel_resource_image[];
extern "C" const unsigned char orvel_resource_image_end[];

namespace {

char* duplicate(const char* text) {
    const std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

} // namespace

extern "C" {

void ShowNotifier(int32_t, const char*, const char*) {}

void ShowTagInfo(void*) {}

void ShowAbout(void*) {}

int32_t ShowHot(void*) {
    return 0;
}

void Orvel_GetFileInfo(const char* fileName, TOrvelInfo* info) {
    if (!info)
        return;
    std::free(info->fileName);
    info->fileName = duplicate(fileName ? fileName : "");
    // A decoding stream needs no output device. A file that cannot be opened gives handle 0, for
    // which the library reports a length of -1 seconds.
    const OA_CHANNEL stream =
        fileName ? OA_StreamCreateFile(0, fileName, 0, 0, OA_STREAM_DECODE) : 0;
    const double seconds =
        OA_ChannelBytes2Seconds(stream, OA_ChannelGetLength(stream, OA_POS_BYTE));
    if (stream)
        OA_StreamFree(stream);
    info->length = std::nearbyint(seconds); // the default rounding: halves to the even neighbour
}

void GetWinampSkinPath(char** path, const char* archive) {
    if (!path)
        return;
    try {
        const std::string folder = orvel::companion::unpackWinampSkin(
            archive ? archive : "", orvel::companion::winampSkinParentFolder());
        char* copy = duplicate(folder.c_str());
        if (!copy)
            return;
        std::free(*path);
        *path = copy;
    } catch (const std::exception& e) {
        std::printf("Exception: %s\n", e.what());
        std::fflush(stdout);
    } catch (...) {
        std::printf("Exception: unknown error\n");
        std::fflush(stdout);
    }
}

int Orvel_GetResourceImage(const void** data, size_t* size) {
    const auto bytes = static_cast<size_t>(orvel_resource_image_end - orvel_resource_image);
    if (data)
        *data = orvel_resource_image;
    if (size)
        *size = bytes;
    return bytes > 0 ? 1 : 0;
}

} // extern "C"
