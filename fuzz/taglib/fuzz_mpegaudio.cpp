// The MPEG audio reader (with both tag readers) on arbitrary bytes: no crash, no hang, no read
// outside the data.
#include "orvel/taglib/MPEGaudio.h"
#include "orvel/taglib/Source.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvel::taglib::MemorySource source(
        std::string_view(reinterpret_cast<const char*>(data), size));
    orvel::taglib::TMPEGaudio mpeg;
    mpeg.ReadFromSource(source);
    (void)mpeg.Duration();
    (void)mpeg.Valid();
    (void)mpeg.EncoderText();
    (void)mpeg.VersionText();
    (void)mpeg.LayerText();
    (void)mpeg.ChannelModeText();
    (void)mpeg.EmphasisText();
    return 0;
}
