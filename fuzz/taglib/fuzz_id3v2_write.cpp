// The ID3v2 writer carries frames over from the file's existing tag: any bytes as that tag must
// render without fault, and the new tag must read back with the values set.
#include "orvel/taglib/ID3v2.h"
#include "orvel/taglib/Source.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view old(reinterpret_cast<const char*>(data), size);
    orvel::taglib::TID3v2 tag;
    tag.SetTitle("Fuzz \xE2\x98\x83");
    tag.SetArtist("Artist");
    tag.SetComment("Comment");
    const std::string frames = tag.RenderFrames(old);
    if (frames.size() > 0x0FFFFFFF)
        return 0;
    std::string bytes = "ID3\x03";
    bytes.append(2, '\0');
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes.push_back(char(frames.size() >> shift & 0x7F));
    bytes += frames;
    orvel::taglib::TID3v2 again;
    const orvel::taglib::MemorySource source(bytes);
    if (!again.ReadFromSource(source) || again.Title() != tag.Title() ||
        again.Artist() != "Artist" || again.Comment() != "Comment")
        std::abort();
    return 0;
}
