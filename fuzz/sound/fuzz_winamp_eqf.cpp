// Winamp equalizer preset files come from anywhere users found them. Any bytes must be read or
// refused whole without fault; what is read must write and read back to the same positions
// (or, where a long name leaves no room to keep them, to what its ten bands give).
#include "sound/WinampEqf.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace orvel::sound;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const WinampEqfResult r =
        ParseWinampEqf(std::string_view(reinterpret_cast<const char*>(data), size));
    if (r.ok() == r.presets.empty())
        std::abort(); // either presets or a reason, never both or neither
    std::vector<WinampEqPreset> out;
    for (const WinampEqPreset& p : r.presets) {
        const BandPositions positions = PositionsOf(p);
        for (int v : positions)
            if (v < kBandMin || v > kBandMax)
                std::abort();
        out.push_back(ToWinampPreset(p.name, positions));
    }
    if (out.empty())
        return 0;
    const WinampEqfResult back = ParseWinampEqf(WriteWinampEqf(out));
    if (!back.ok() || back.presets.size() != out.size())
        std::abort();
    // Exact where the name leaves room for the positions, else what the ten bands give.
    for (size_t i = 0; i < out.size(); ++i) {
        const BandPositions want = back.presets[i].exact
                                       ? *out[i].exact
                                       : WinampToPositions(PositionsToWinamp(*out[i].exact));
        if (PositionsOf(back.presets[i]) != want)
            std::abort();
    }
    return 0;
}
