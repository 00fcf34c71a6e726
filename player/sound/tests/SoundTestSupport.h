#pragma once
// Decode-only streams over WAV fixtures written by the test, and level measurements.
#include "Fixtures.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

namespace orvel::soundtest {

using audiotest::amplitudeAt;
using audiotest::dB;

constexpr uint32_t kRate = 44100;

// A stereo WAV of `seconds` whose samples gen(frame, channel) gives, opened decode-only.
class Stream {
public:
    Stream(const testing::TempDir& dir, const std::string& name, double seconds,
           const std::function<double(uint32_t, uint32_t)>& gen, uint32_t flags = 0) {
        path_ = dir.file(name);
        audiotest::writeWav(path_, kRate, 2, static_cast<uint32_t>(seconds * kRate), gen);
        handle_ = OA_StreamCreateFile(0, path_.c_str(), 0, 0, OA_STREAM_DECODE | flags);
    }
    ~Stream() {
        if (handle_)
            OA_StreamFree(handle_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    OA_CHANNEL handle() const { return handle_; }
    operator OA_CHANNEL() const { return handle_; }

    // The next `seconds` of 16-bit interleaved sound.
    std::vector<int16_t> pull(double seconds) {
        std::vector<int16_t> out(static_cast<size_t>(seconds * kRate) * 2);
        const uint32_t got =
            OA_ChannelGetData(handle_, out.data(), static_cast<uint32_t>(out.size() * 2));
        out.resize(got == 0xFFFFFFFFu ? 0 : got / 2);
        return out;
    }
    std::vector<int16_t> rest() { return audiotest::readAll(handle_); }

private:
    std::string path_;
    OA_CHANNEL handle_ = 0;
};

// Level in dB (re full scale) of `hz` in one channel, after `skip` frames.
inline double levelDb(const std::vector<int16_t>& s, double hz, uint32_t channel = 0,
                      size_t skip = 4410) {
    return dB(amplitudeAt(s, 2, channel, hz, kRate, skip, 1.0 / 32768));
}

inline auto tone(double hz, double amp) {
    return audiotest::sine(hz, amp, kRate);
}

// Two tones added.
inline auto tones(double hz1, double hz2, double amp) {
    return [=](uint32_t i, uint32_t) {
        return amp * (std::sin(2 * audiotest::kPi * hz1 * i / kRate) +
                      std::sin(2 * audiotest::kPi * hz2 * i / kRate));
    };
}

} // namespace orvel::soundtest
