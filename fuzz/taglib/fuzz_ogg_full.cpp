// The full Ogg Vorbis reader on arbitrary bytes: no crash, no hang, no read outside the data.
#include "orvel/taglib/OggVorbisFull.h"
#include "orvel/taglib/Source.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvel::taglib::MemorySource source(
        std::string_view(reinterpret_cast<const char*>(data), size));
    orvel::taglib::full::TOggVorbis ogg;
    ogg.ReadFromSource(source);
    (void)ogg.Valid();
    (void)ogg.ChannelModeText();
    return 0;
}
