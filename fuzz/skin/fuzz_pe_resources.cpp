// Skin files come from users: any bytes must open or fail without fault, and every resource found
// must lie inside the bytes given.
#include "orvel/platform/Dib.h"
#include "orvel/platform/PeResources.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvel::platform::PeResources pe;
    if (!pe.open({data, size}))
        return 0;
    for (const auto& e : pe.entries()) {
        if (e.data.data() < data || e.data.data() + e.data.size() > data + size)
            std::abort();
        if (std::holds_alternative<std::uint16_t>(e.type) &&
            std::get<std::uint16_t>(e.type) == orvel::platform::kResourceBitmap)
            (void)orvel::platform::decodeDib(e.data);
    }
    (void)pe.find(orvel::platform::kResourceRcData, std::string("INIFILE"));
    return 0;
}
