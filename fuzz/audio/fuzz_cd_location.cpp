// Names of CD audio tracks ("<drive or image>/TrackNN.cda") come from playlists and the command
// line. Any text must parse without fault, and what is taken for a track name must really be one.
#include "../../audio/src/CdLocation.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orvel::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    CdTrackLocation where;
    if (!parseCdTrackLocation(name, where))
        return 0;
    if (where.track < 1 || where.track > 99 || where.source.empty() || where.source.back() == '/' ||
        name.compare(0, where.source.size(), where.source) != 0)
        std::abort();
    std::string last = name.substr(name.rfind('/') + 1);
    for (char& c : last)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (last != "track" + std::to_string(where.track) + ".cda" &&
        last != "track0" + std::to_string(where.track) + ".cda")
        std::abort();
    return 0;
}
