#pragma once
// Sound fixtures made at test time: WAV files written here, other formats made from them by
// ffmpeg, and small measurements (level at a frequency, peaks).
#include "orvel/audio.h"
#include "orvel/testing/Process.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvel::audiotest {

constexpr double kPi = 3.14159265358979323846;

// Writes a 16-bit PCM WAV file; gen(frame, channel) gives the sample in -1..1.
inline void writeWav(const std::string& path, uint32_t rate, uint32_t chans, uint32_t frames,
                     const std::function<double(uint32_t, uint32_t)>& gen) {
    std::vector<int16_t> data(static_cast<size_t>(frames) * chans);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < chans; ++c)
            data[static_cast<size_t>(i) * chans + c] =
                static_cast<int16_t>(std::lround(std::clamp(gen(i, c), -1.0, 1.0) * 32767.0));
    const uint32_t bytes = static_cast<uint32_t>(data.size() * 2);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(chans));
    u32(rate);
    u32(rate * chans * 2);
    u16(static_cast<uint16_t>(chans * 2));
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(data.data()), bytes);
}

inline auto sine(double hz, double amp, uint32_t rate) {
    return [=](uint32_t i, uint32_t) { return amp * std::sin(2 * kPi * hz * i / rate); };
}

// Encodes a file with ffmpeg (arguments between input and output); true on success.
inline bool encode(const std::string& in, const std::string& out, std::vector<std::string> args) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", in};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out);
    return orvel::testing::run(argv, std::chrono::seconds(60)).exitCode == 0;
}

// Reads a whole decode channel as 16-bit samples.
inline std::vector<int16_t> readAll(OA_CHANNEL h) {
    std::vector<int16_t> all;
    std::vector<int16_t> buf(8192);
    for (;;) {
        const uint32_t got =
            OA_ChannelGetData(h, buf.data(), static_cast<uint32_t>(buf.size() * 2));
        if (got == 0xFFFFFFFFu || got == 0)
            break;
        all.insert(all.end(), buf.begin(), buf.begin() + got / 2);
    }
    return all;
}

// Amplitude of the component at `hz` in one channel of interleaved samples (least squares fit
// of a sine and cosine), skipping `skip` leading frames.
template <class T>
double amplitudeAt(const std::vector<T>& s, uint32_t chans, uint32_t chan, double hz, uint32_t rate,
                   size_t skip, double scale) {
    double sc = 0, cc = 0;
    size_t n = 0;
    for (size_t i = skip; i * chans + chan < s.size(); ++i, ++n) {
        const double v = s[i * chans + chan] * scale;
        sc += v * std::sin(2 * kPi * hz * i / rate);
        cc += v * std::cos(2 * kPi * hz * i / rate);
    }
    return n ? 2.0 * std::hypot(sc, cc) / static_cast<double>(n) : 0.0;
}

inline double dB(double ratio) {
    return 20.0 * std::log10(ratio);
}

// A sync procedure counting its calls in the std::atomic<int> given as user data.
inline void countSync(OA_SYNC, OA_CHANNEL, uint32_t, void* user) {
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

// What the download callback of a URL stream received (user data of logDownload).
struct DownloadLog {
    std::mutex m;
    std::vector<std::string> lines; // status and header lines
    std::atomic<int> dataCalls{0};
};

inline void logDownload(const void* buffer, uint32_t length, void* user) {
    auto* log = static_cast<DownloadLog*>(user);
    if (length == 0 && buffer) {
        std::lock_guard<std::mutex> lock(log->m);
        log->lines.emplace_back(static_cast<const char*>(buffer));
    } else if (length > 0) {
        log->dataCalls++;
    }
}

} // namespace orvel::audiotest
