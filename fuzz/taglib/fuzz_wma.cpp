// The compact WMA (ASF) reader on arbitrary bytes: no crash, no hang, no read outside the data.
#include "orvel/taglib/Source.h"
#include "orvel/taglib/WMAfile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvel::taglib::MemorySource source(
        std::string_view(reinterpret_cast<const char*>(data), size));
    orvel::taglib::TWMAfile wma;
    wma.ReadFromSource(source);
    (void)wma.ChannelModeText();
    return 0;
}
