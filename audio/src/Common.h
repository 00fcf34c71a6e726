#pragma once
// Small pieces every part of the library uses: the per-thread error code, sample formats,
// conversions and a single-producer single-consumer frame ring.
#include "orvel/audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace orvel::audio {

void setError(int code);
int lastError();

// Sets `code` and returns `result` (for one-line failure returns).
template <class T> T failWith(int code, T result) {
    setError(code);
    return result;
}

constexpr uint32_t kMaxChannels = 8; // interleaved channels per stream
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 384000;

struct Format {
    uint32_t freq = 44100;
    uint32_t chans = 2;
    bool isFloat = false;
    uint32_t sampleBytes() const { return isFloat ? 4 : 2; }
    uint32_t frameBytes() const { return chans * sampleBytes(); }
};

// Sample conversions between the channel format and the float processing format.
inline float s16ToFloat(int16_t v) {
    return static_cast<float>(v) * (1.0f / 32768.0f);
}
inline int16_t floatToS16(float v) {
    // Rounded half away from zero and clipped; written without branches so loops vectorise.
    const float s = std::min(std::max(v * 32768.0f + std::copysign(0.5f, v), -32768.0f), 32767.0f);
    return static_cast<int16_t>(static_cast<int>(s));
}
void toFloat(const Format& f, const void* src, float* dst, size_t frames);
void fromFloat(const Format& f, const float* src, void* dst, size_t frames);
void intToFloat(const void* src, float* dst, uint32_t count, uint32_t bytesPerSample);

// Lock-free ring of sample frames for one writer and one reader. Capacity is fixed at creation;
// indices are 64-bit running counts, so they never wrap in practice.
class FrameRing {
public:
    FrameRing() = default;
    void allocate(size_t frames, uint32_t frameBytes);
    bool allocated() const { return data_ != nullptr; }
    size_t capacity() const { return capacity_; }
    size_t available() const {
        return static_cast<size_t>(write_.load(std::memory_order_acquire) -
                                   read_.load(std::memory_order_relaxed));
    }
    size_t space() const {
        return capacity_ - static_cast<size_t>(write_.load(std::memory_order_relaxed) -
                                               read_.load(std::memory_order_acquire));
    }
    // Writer side.
    size_t write(const void* src, size_t frames);
    // Reader side.
    size_t read(void* dst, size_t frames);
    // Only while neither side runs (both excluded by the caller).
    void clear() {
        read_.store(write_.load(std::memory_order_relaxed), std::memory_order_release);
        ended.store(false, std::memory_order_release);
    }
    std::atomic<bool> ended{false}; // the writer has no more data after what is in the ring

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_ = 0;
    uint32_t frameBytes_ = 0;
    std::atomic<uint64_t> write_{0};
    std::atomic<uint64_t> read_{0};
};

// Changes to a channel's processing (hooks and effects added or removed, effect parameters that
// jump) are spread over this time instead of being heard as a step.
constexpr double kChangeFadeMs = 5.0;
inline uint32_t changeFadeFrames(uint32_t rate) {
    return std::max<uint32_t>(1, static_cast<uint32_t>(rate * kChangeFadeMs / 1000.0));
}

// Seconds of output time <-> frames.
inline int64_t msToFrames(double ms, uint32_t rate) {
    return static_cast<int64_t>(std::llround(ms * rate / 1000.0));
}

} // namespace orvel::audio
