/*
 * Converts between Winamp 2 EQ preset files and the player's eighteen slider positions.
 * ParseWinampEqf checks the header and the whole-record layout, turns each name into UTF-8 and
 * rejects out-of-range bytes. It also picks up the exact-position block that WriteWinampEqf puts
 * after the name, but only when its tag, check byte and agreement with the band bytes all hold.
 * Band conversions go through dB, and gainAt interpolates between the two sets of band centres.
 * ToWinampPreset and PositionsOf pair an export with its import.
 */
#include "sound/WinampEqf.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvel::sound {

namespace {

// 27 bytes of title and 4 trailing bytes, 31 in all; each record starts right after it.
constexpr std::string_view kMagic = "Winamp EQ library file v1.1\x1a!--";
constexpr std::size_t kNameBytes = 257;
// 257 name bytes + 10 band bytes + 1 preamp byte = 268 bytes per preset.
constexpr std::size_t kRecordBytes = kNameBytes + kWinampBands + 1;
constexpr std::uint8_t kMaxValue = 63;

// Our extension after the name's zero byte: a tag, the 18 positions + 15 (0..30), a check byte.
constexpr std::string_view kExactTag = "ORVEL18";
// With eighteen bands this is 7 + 18 + 1 = 26 bytes, so the block fits only after a name of at
// most 230 bytes (230 + 1 + 26 = 257).
constexpr std::size_t kExactBytes = kExactTag.size() + kBandCount + 1;

std::uint8_t checkByte(const std::uint8_t* positions) {
    // Each step rotates the running byte left by one and XORs in a position, so both a changed
    // value and swapped values usually change the result.
    std::uint8_t sum = 0xA5;
    for (int i = 0; i < kBandCount; ++i)
        sum = static_cast<std::uint8_t>((sum << 1 | sum >> 7) ^ positions[i]);
    return sum;
}

// Linear interpolation in log frequency between the two neighbouring source bands; beyond the
// ends the outermost band's gain holds.
template <std::size_t N>
double gainAt(double hz, const std::array<float, N>& centres, const std::array<double, N>& gains) {
    if (hz <= centres.front())
        return gains.front();
    if (hz >= centres.back())
        return gains.back();
    // The loop stops because hz is below centres.back() here. For example, hz = 2000 on the Winamp
    // centres stops at i = 5 (3000), giving t = ln 2 / ln 3 ≈ 0.63 of the way from the 1000 Hz
    // gain to the 3000 Hz one.
    std::size_t i = 1;
    while (centres[i] < hz)
        ++i;
    const double t = std::log(hz / centres[i - 1]) / std::log(centres[i] / centres[i - 1]);
    return gains[i - 1] + t * (gains[i] - gains[i - 1]);
}

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t more;
        if (c < 0x80)
            more = 0;
        else if ((c & 0xE0) == 0xC0)
            more = 1;
        else if ((c & 0xF0) == 0xE0)
            more = 2;
        else if ((c & 0xF8) == 0xF0)
            more = 3;
        else
            return false;
        // A lead byte whose continuation bytes would run past the end makes the text invalid.
        if (s.size() - i <= more)
            return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

// Names in files from Windows are in its Western code page; ours are UTF-8 already.
std::string nameToUtf8(std::string_view raw) {
    if (validUtf8(raw))
        return std::string(raw);
    // The fallback takes each byte as the code point of the same value. For example, 0xE9 becomes
    // C3 A9; ASCII bytes are copied unchanged.
    std::string out;
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// At most `limit` bytes of a UTF-8 text, never cutting a character in two.
std::string_view cutUtf8(std::string_view s, std::size_t limit) {
    if (s.size() <= limit)
        return s;
    std::size_t n = limit;
    // This steps back over continuation bytes (10xxxxxx), so the cut lands on a character start.
    // For example, a two-byte character at bytes 255 and 256 with limit 256 is dropped whole,
    // leaving 255 bytes.
    while (n > 0 && (static_cast<unsigned char>(s[n]) >> 6) == 2)
        --n;
    return s.substr(0, n);
}

} // namespace

double WinampByteToDb(std::uint8_t value) {
    // Maps 0 to +12 dB and 63 to -12 dB; 31 gives about +0.19 dB.
    return 12.0 - 24.0 * static_cast<double>(value) / kMaxValue;
}

std::uint8_t WinampDbToByte(double dB) {
    // Rounds to the nearest step and clamps to 0..63. Under the default rounding mode, 0 dB is (12
    // * 63 / 24) = 31.5, which rounds half to even and gives 32.
    const double v = std::nearbyint((12.0 - dB) * kMaxValue / 24.0);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, static_cast<double>(kMaxValue)));
}

BandPositions WinampToPositions(const WinampBandBytes& bands) {
    std::array<double, kWinampBands> gains{};
    for (int i = 0; i < kWinampBands; ++i)
        gains[i] = WinampByteToDb(bands[i]);
    BandPositions out{};
    for (int b = 0; b < kBandCount; ++b)
        out[b] = ClampBand(
            static_cast<int>(-std::nearbyint(gainAt(kBandCentres[b], kWinampCentres, gains))));
    return out;
}

WinampBandBytes PositionsToWinamp(const BandPositions& positions) {
    std::array<double, kBandCount> gains{};
    for (int b = 0; b < kBandCount; ++b)
        gains[b] = -ClampBand(positions[b]);
    WinampBandBytes out{};
    for (int i = 0; i < kWinampBands; ++i)
        out[i] = WinampDbToByte(gainAt(kWinampCentres[i], kBandCentres, gains));
    return out;
}

WinampEqPreset ToWinampPreset(const std::string& name, const BandPositions& positions) {
    WinampEqPreset p;
    p.name = name;
    p.bands = PositionsToWinamp(positions);
    // The preamp is always written as the byte for 0 dB, because the positions carry no preamp.
    p.preamp = WinampDbToByte(0.0);
    BandPositions exact{};
    // The exact block always stores clamped positions, so a later PositionsToWinamp(exact) gives
    // the same band bytes that were written beside it.
    for (int b = 0; b < kBandCount; ++b)
        exact[b] = ClampBand(positions[b]);
    p.exact = exact;
    return p;
}

BandPositions PositionsOf(const WinampEqPreset& preset) {
    return preset.exact ? *preset.exact : WinampToPositions(preset.bands);
}

WinampEqfResult ParseWinampEqf(std::string_view bytes) {
    WinampEqfResult r;
    auto refuse = [&](std::string why) {
        // Any failure discards presets already parsed, so a file is taken whole or not at all.
        r.presets.clear();
        r.error = std::move(why);
        return r;
    };
    if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic)
        return refuse("It is not a Winamp equalizer preset file (the header "
                      "\"Winamp EQ library file v1.1\" is missing).");
    const std::string_view body = bytes.substr(kMagic.size());
    if (body.empty())
        return refuse("The file holds no presets.");
    if (body.size() % kRecordBytes != 0)
        return refuse("The file is truncated: preset " +
                      std::to_string(body.size() / kRecordBytes + 1) + " is incomplete.");
    const std::size_t count = body.size() / kRecordBytes;
    r.presets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto* rec = reinterpret_cast<const std::uint8_t*>(body.data() + i * kRecordBytes);
        WinampEqPreset p;
        // With no zero byte the length is 257, and the exact block check below then fails because
        // it cannot fit.
        const std::size_t nameLength = std::find(rec, rec + kNameBytes, std::uint8_t{0}) - rec;
        p.name = nameToUtf8(std::string_view(reinterpret_cast<const char*>(rec), nameLength));
        std::memcpy(p.bands.data(), rec + kNameBytes, kWinampBands);
        p.preamp = rec[kNameBytes + kWinampBands];
        // The inclusive bound also checks the preamp byte at offset kNameBytes + kWinampBands.
        for (int b = 0; b <= kWinampBands; ++b)
            if (rec[kNameBytes + b] > kMaxValue)
                return refuse("Preset " + std::to_string(i + 1) + " has a slider value of " +
                              std::to_string(rec[kNameBytes + b]) +
                              " (the format allows 0 to 63).");
        // Our exact positions, when present, intact and still in agreement with the bands.
        const std::size_t at = nameLength + 1;
        if (at + kExactBytes <= kNameBytes &&
            std::memcmp(rec + at, kExactTag.data(), kExactTag.size()) == 0) {
            const std::uint8_t* v = rec + at + kExactTag.size();
            bool good = checkByte(v) == v[kBandCount];
            BandPositions exact{};
            // The loop stops at the first out-of-range value, and then the block is ignored.
            for (int b = 0; b < kBandCount && good; ++b) {
                good = v[b] <= kBandMax - kBandMin;
                exact[b] = v[b] + kBandMin;
            }
            // If another program changed the bands, the stored positions no longer produce them,
            // so the preset is read from its bands instead.
            if (good && PositionsToWinamp(exact) == p.bands)
                p.exact = exact;
        }
        r.presets.push_back(std::move(p));
    }
    return r;
}

std::string WriteWinampEqf(const std::vector<WinampEqPreset>& presets) {
    std::string out(kMagic);
    for (const WinampEqPreset& p : presets) {
        // The zero-filled record gives the name its terminating zero and padding. Cutting the name
        // to 256 bytes keeps at least one zero byte.
        std::string rec(kRecordBytes, '\0');
        const std::string_view name = cutUtf8(p.name, kNameBytes - 1);
        std::memcpy(rec.data(), name.data(), name.size());
        const std::size_t at = name.size() + 1;
        // A name longer than 230 bytes leaves no room, so the preset is written with its band
        // bytes only.
        if (p.exact && at + kExactBytes <= kNameBytes) {
            std::memcpy(rec.data() + at, kExactTag.data(), kExactTag.size());
            std::uint8_t v[kBandCount + 1];
            for (int b = 0; b < kBandCount; ++b)
                v[b] = static_cast<std::uint8_t>(ClampBand((*p.exact)[b]) - kBandMin);
            v[kBandCount] = checkByte(v);
            std::memcpy(rec.data() + at + kExactTag.size(), v, sizeof v);
        }
        for (int b = 0; b < kWinampBands; ++b)
            rec[kNameBytes + b] = static_cast<char>(std::min(p.bands[b], kMaxValue));
        rec[kNameBytes + kWinampBands] = static_cast<char>(std::min(p.preamp, kMaxValue));
        out += rec;
    }
    return out;
}

} // namespace orvel::sound
