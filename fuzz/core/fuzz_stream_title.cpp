// What a radio station sends: metadata packets ("StreamTitle='...';StreamUrl='...';") and the
// response header lines, both outside input of any length and content.
#include "engine/RadioText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The title is a piece of the packet, right after "StreamTitle=" (and its quote).
    if (const std::optional<std::string> title = orvel::ReadStreamTitle(input)) {
        const std::size_t key = input.find("StreamTitle=");
        if (key == std::string_view::npos || title->size() > size)
            std::abort();
        std::size_t start = key + 12;
        if (start < size && input[start] == '\'')
            ++start;
        if (input.substr(start, title->size()) != *title)
            std::abort();
        const std::string shown = orvel::StationText(*title);
        for (const char c : shown)
            if (static_cast<unsigned char>(c) < 0x20)
                std::abort();
    } else if (input.find("StreamTitle=") != std::string_view::npos) {
        std::abort();
    }

    // Header lines: each report's text is the end of one line of the block.
    for (const orvel::StationHeader& h : orvel::StationHeaders(input)) {
        const std::string_view text = h.code == orvel::kRadioBitRate
                                          ? std::string_view(h.text).substr(9)
                                          : std::string_view(h.text);
        if (input.find(text) == std::string_view::npos)
            std::abort();
        orvel::StationText(h.text);
    }
    return 0;
}
