/*
 * Implements the per-thread error code, conversion between channel sample formats and float, and
 * the frame ring's allocation and copy loops. Each ring side advances only its own 64-bit running
 * index. It publishes that index with a release store after copying, so the other side sees the
 * bytes before the new count.
 */
#include "Common.h"

namespace orvel::audio {

namespace {
// Each thread keeps its own code, so a failure on one thread never changes what lastError returns
// on another.
thread_local int tlsError = OA_OK;
}

void setError(int code) {
    tlsError = code;
}
int lastError() {
    return tlsError;
}

void toFloat(const Format& f, const void* src, float* dst, size_t frames) {
    // Counts are in samples, not frames: for example, 256 stereo frames give n = 512.
    const size_t n = frames * f.chans;
    if (f.isFloat) {
        std::memcpy(dst, src, n * sizeof(float));
        return;
    }
    const auto* s = static_cast<const int16_t*>(src);
    for (size_t i = 0; i < n; ++i)
        dst[i] = s16ToFloat(s[i]);
}

void fromFloat(const Format& f, const float* src, void* dst, size_t frames) {
    const size_t n = frames * f.chans;
    if (f.isFloat) {
        std::memcpy(dst, src, n * sizeof(float));
        return;
    }
    auto* d = static_cast<int16_t*>(dst);
    for (size_t i = 0; i < n; ++i)
        d[i] = floatToS16(src[i]);
}

void intToFloat(const void* src, float* dst, uint32_t count, uint32_t bytesPerSample) {
    const auto* b = static_cast<const uint8_t*>(src);
    for (uint32_t i = 0; i < count; ++i) {
        switch (bytesPerSample) {
        case 1:
            // Eight-bit samples are unsigned with 128 as silence: 0 gives -1.0, 128 gives 0.0 and
            // 255 gives 0.9921875.
            dst[i] = (static_cast<int>(b[i]) - 128) * (1.0f / 128.0f);
            break;
        case 2: {
            int16_t v;
            std::memcpy(&v, b + 2 * i, 2);
            dst[i] = s16ToFloat(v);
            break;
        }
        case 3: {
            const uint8_t* p = b + 3 * i;
            // The three little-endian bytes go into the top 24 bits, so the sign comes from the
            // last byte and the same 2^31 scale as 32-bit applies; for example, bytes 00 00 80
            // give 0x80000000, which is -1.0.
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                             static_cast<uint32_t>(p[1]) << 16 |
                                             static_cast<uint32_t>(p[2]) << 24);
            dst[i] = static_cast<float>(v) * (1.0f / 2147483648.0f);
            break;
        }
        case 4: {
            int32_t v;
            std::memcpy(&v, b + 4 * i, 4);
            dst[i] = static_cast<float>(v) * (1.0f / 2147483648.0f);
            break;
        }
        // Any other width yields silence rather than reading an unknown layout.
        default:
            dst[i] = 0.0f;
        }
    }
}

void FrameRing::allocate(size_t frames, uint32_t frameBytes) {
    data_.reset(new uint8_t[frames * frameBytes]);
    capacity_ = frames;
    frameBytes_ = frameBytes;
    write_.store(0);
    read_.store(0);
    ended.store(false);
}

size_t FrameRing::write(const void* src, size_t frames) {
    const uint64_t w = write_.load(std::memory_order_relaxed);
    // Clamping to space() keeps the writer from overwriting unread frames; the caller learns of a
    // short write from the return value.
    const size_t n = std::min(frames, space());
    const auto* s = static_cast<const uint8_t*>(src);
    size_t done = 0;
    while (done < n) {
        const size_t at = static_cast<size_t>((w + done) % capacity_);
        // A copy that crosses the physical end is split: with capacity 8, at = 6 and n = 5, it
        // copies 2 frames at slot 6, then 3 at slot 0.
        const size_t chunk = std::min(n - done, capacity_ - at);
        std::memcpy(data_.get() + at * frameBytes_, s + done * frameBytes_, chunk * frameBytes_);
        done += chunk;
    }
    write_.store(w + n, std::memory_order_release);
    return n;
}

size_t FrameRing::read(void* dst, size_t frames) {
    const uint64_t r = read_.load(std::memory_order_relaxed);
    const size_t n = std::min(frames, available());
    auto* d = static_cast<uint8_t*>(dst);
    size_t done = 0;
    while (done < n) {
        const size_t at = static_cast<size_t>((r + done) % capacity_);
        const size_t chunk = std::min(n - done, capacity_ - at);
        std::memcpy(d + done * frameBytes_, data_.get() + at * frameBytes_, chunk * frameBytes_);
        done += chunk;
    }
    // The release store lets the writer's acquire load in space() see these slots as free only
    // after they have been copied out.
    read_.store(r + n, std::memory_order_release);
    return n;
}

} // namespace orvel::audio
