/*
 * Turns stream facts into display texts and numbers: durations as minutes and seconds, sample
 * rates in whole kilohertz, bit rates from file size and length, and file sizes with a unit.
 * RoundHalfEven serves BitRate for both its input length and its result.
 */
#include "media/Format.h"

#include <cmath>
#include <cstdio>

namespace orvel::media {

long long RoundHalfEven(double value) {
    // NaN and infinities give 0; results beyond ±9.2e18 are pinned there, inside the long long
    // range, so the cast cannot overflow.
    if (!std::isfinite(value))
        return 0;
    // The program never leaves the default rounding mode, which rounds halves to even.
    const double r = std::nearbyint(value);
    if (r >= 9.2e18)
        return 9'200'000'000'000'000'000LL;
    if (r <= -9.2e18)
        return -9'200'000'000'000'000'000LL;
    return static_cast<long long>(r);
}

std::string LengthText(int seconds) {
    if (seconds < 0)
        return {};
    char buf[32];
    // Precision 2 on %d pads with zeros: 65 seconds gives "01:05".
    std::snprintf(buf, sizeof buf, "%.2d:%.2d", seconds / 60, seconds % 60);
    return buf;
}

std::string SampleRateText(int hertz) {
    // Whole kilohertz; for every rate from 10 to 99 kHz this is the first two digits.
    return std::to_string(hertz / 1000) + " kHz";
}

int BitRate(std::uint64_t fileBytes, double lengthMilliseconds) {
    const long long ms = RoundHalfEven(lengthMilliseconds);
    // Zero or negative lengths, and NaN, which rounds to 0, answer 0 instead of dividing by zero.
    if (ms <= 0)
        return 0;
    // Bytes over ms/8 is bits per millisecond, which equals kilobits per second: 3,000,000 bytes
    // over 200,000 ms gives 3e6 / 25,000 = 120.
    const double kbps = static_cast<double>(fileBytes) / (static_cast<double>(ms) * 0.125);
    const long long r = RoundHalfEven(kbps);
    return r > 2'147'483'647LL ? 2'147'483'647 : static_cast<int>(r);
}

std::string FileSizeText(std::uint64_t bytes) {
    const char* unitName;
    std::uint64_t unit;
    // Strict comparisons: exactly 1073741824 bytes reads "1024 MB", 1048576 reads "1024 KB", 1024
    // reads "1024 bytes".
    if (bytes > 1073741824ULL) {
        unit = 1073741824ULL;
        unitName = " GB";
    } else if (bytes > 1048576ULL) {
        unit = 1048576ULL;
        unitName = " MB";
    } else if (bytes <= 1024ULL) {
        unit = 1;
        unitName = " bytes";
    } else {
        unit = 1024ULL;
        unitName = " KB";
    }
    // Exact hundredths, halves rounded up, without floating point or overflow.
    const std::uint64_t whole = bytes / unit;
    const std::uint64_t rest = bytes % unit;
    // For 1536 bytes in KB: whole 1, rest 512, (51200 + 512) / 1024 = 50, so hundredths 150 and
    // the text "1.5 KB".
    std::uint64_t hundredths = whole * 100 + (rest * 100 + unit / 2) / unit;
    std::string text = std::to_string(hundredths / 100);
    const unsigned frac = static_cast<unsigned>(hundredths % 100);
    if (frac != 0) {
        text += '.';
        text += static_cast<char>('0' + frac / 10);
        // 150 hundredths prints one decimal; 125 prints two.
        if (frac % 10 != 0)
            text += static_cast<char>('0' + frac % 10);
    }
    return text + unitName;
}

} // namespace orvel::media
