#pragma once
// Winamp 2 equalizer preset files (".eqf", and ".q1" libraries of the same layout):
//
//   the 27 bytes "Winamp EQ library file v1.1", then the 4 bytes 0x1A "!--";
//   per preset, 268 bytes: a 257-byte name padded with zero bytes, 10 band bytes (60 Hz to
//   16 kHz) and a preamp byte, each 0..63 where 0 is the top of the slider (+12 dB) and 63 the
//   bottom (-12 dB).
//
// Winamp's ten bands map to our eighteen by interpolating the gains in dB on a logarithmic
// frequency axis (held at the outermost band beyond the ends), and back. An export also keeps
// the exact eighteen positions after the name's terminating zero byte, where readers of the
// format stop reading the name; an import uses them only when they still give the file's ten
// band bytes, so a file whose bands another program changed is read from its bands.
#include "sound/EqualizerChain.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::sound {

constexpr int kWinampBands = 10;
constexpr std::array<float, kWinampBands> kWinampCentres = {60,   170,  310,   600,   1000,
                                                            3000, 6000, 12000, 14000, 16000};
using WinampBandBytes = std::array<std::uint8_t, kWinampBands>;

struct WinampEqPreset {
    std::string name; // UTF-8
    WinampBandBytes bands{};
    std::uint8_t preamp = 31;
    // The eighteen positions an export of ours kept beside the name, when they fit the bands.
    std::optional<BandPositions> exact;
};

struct WinampEqfResult {
    std::vector<WinampEqPreset> presets; // empty when the file was refused
    std::string error;                   // why it was refused ("" on success)
    bool ok() const { return error.empty(); }
};

// Reads a whole file's bytes. A file that is not of this format, is truncated, holds no preset
// or a value outside 0..63 is refused as a whole.
WinampEqfResult ParseWinampEqf(std::string_view bytes);
// The bytes of a file holding these presets (names cut to 256 bytes).
std::string WriteWinampEqf(const std::vector<WinampEqPreset>& presets);

// Band byte <-> gain in dB.
double WinampByteToDb(std::uint8_t value);
std::uint8_t WinampDbToByte(double dB);

// Our slider positions from Winamp's band bytes, and back.
BandPositions WinampToPositions(const WinampBandBytes& bands);
WinampBandBytes PositionsToWinamp(const BandPositions& positions);

// A preset of ours as Winamp's, and the positions an imported preset gives.
WinampEqPreset ToWinampPreset(const std::string& name, const BandPositions& positions);
BandPositions PositionsOf(const WinampEqPreset& preset);

} // namespace orvel::sound
