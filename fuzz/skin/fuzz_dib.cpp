// Pictures come from skin files and Winamp archives: any bytes must decode or fail without
// fault, as a BMP file and as a bitmap resource, and a decoded picture has all its pixels.
#include "orvel/platform/Dib.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const auto& img :
         {orvel::platform::decodeBmpFile(bytes), orvel::platform::decodeDib(bytes)}) {
        if (img && img->pixels.size() != std::size_t{img->width} * img->height)
            std::abort();
    }
    if (auto resource = orvel::platform::bmpFileToResource(bytes)) {
        if (!orvel::platform::decodeDib(*resource))
            std::abort(); // what we store as a resource must read back
    }
    return 0;
}
