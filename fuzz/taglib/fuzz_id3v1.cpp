// The ID3v1 and Lyrics3 reader on arbitrary bytes: no crash, no hang, no read outside the data.
#include "orvel/taglib/ID3v1.h"
#include "orvel/taglib/Source.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvel::taglib::MemorySource source(
        std::string_view(reinterpret_cast<const char*>(data), size));
    orvel::taglib::TID3v1 tag;
    tag.ReadFromSource(source, true);
    (void)tag.GenreText();
    return 0;
}
