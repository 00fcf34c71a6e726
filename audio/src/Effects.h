#pragma once
// The four effects: a peaking equalizer holding many bands, a compressor, an echo and a reverb.
// They process interleaved float blocks in place at the channel's rate. Parameters are written by
// any thread (setParams) and picked up by the processing thread at the start of its next block
// without locks: a sequence counter tells the processing thread whether it read a whole record.
#include "Common.h"

#include <mutex>
#include <vector>

namespace orvel::audio {

// Parameters handed from control threads to the processing thread.
template <class P> class ParamBox {
public:
    void store(const P& p) {
        std::lock_guard<std::mutex> lock(writeMutex_); // between writers only
        seq_.fetch_add(1, std::memory_order_acq_rel);
        for (size_t i = 0; i < kWords; ++i)
            words_[i].store(wordOf(p, i), std::memory_order_relaxed);
        seq_.fetch_add(1, std::memory_order_release);
    }
    // True with a fresh, complete record in `out` when it changed since `seen`.
    bool fetch(P& out, uint64_t& seen) const {
        const uint64_t s1 = seq_.load(std::memory_order_acquire);
        if (s1 == seen || (s1 & 1))
            return false;
        uint32_t tmp[kWords];
        for (size_t i = 0; i < kWords; ++i)
            tmp[i] = words_[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (seq_.load(std::memory_order_relaxed) != s1)
            return false;
        std::memcpy(&out, tmp, sizeof(P));
        seen = s1;
        return true;
    }

private:
    static_assert(sizeof(P) % 4 == 0);
    static constexpr size_t kWords = sizeof(P) / 4;
    static uint32_t wordOf(const P& p, size_t i) {
        uint32_t w;
        std::memcpy(&w, reinterpret_cast<const uint8_t*>(&p) + 4 * i, 4);
        return w;
    }
    std::mutex writeMutex_;
    std::atomic<uint64_t> seq_{0};
    std::atomic<uint32_t> words_[kWords]{};
};

// A parameter moving in a straight line to a new value over a number of frames, so a change is
// never heard as a step (processing thread).
struct Ramp {
    float cur = 0, target = 0, step = 0;
    uint32_t left = 0;
    void jump(float v) {
        cur = target = v;
        left = 0;
    }
    void to(float v, uint32_t frames) {
        if (frames == 0 || v == cur) {
            jump(v);
            return;
        }
        target = v;
        step = (v - cur) / static_cast<float>(frames);
        left = frames;
    }
    float next() {
        if (left > 0)
            cur = --left > 0 ? cur + step : target;
        return cur;
    }
    bool moving() const { return left > 0; }
};

class Effect {
public:
    virtual ~Effect() = default;
    virtual uint32_t type() const = 0;
    // Control side: copy parameters in/out of the caller's record.
    virtual bool setParams(const void* params) = 0;
    virtual bool getParams(void* params) = 0;
    virtual void reset() { resetRequested_.store(true); }
    // Processing side: never allocates.
    virtual void process(float* samples, size_t frames) = 0;

    static std::unique_ptr<Effect> create(uint32_t type, const Format& format);

protected:
    // Frames over which a change of parameters is spread: none before the effect has processed
    // any sound (then the first block already has the new values).
    uint32_t changeFrames(uint32_t rate) const { return primed_ ? changeFadeFrames(rate) : 0; }
    std::atomic<bool> resetRequested_{false};
    bool primed_ = false; // processing side: has processed sound
};

std::unique_ptr<Effect> makePeakEq(const Format& format);

// One band of the peaking equalizer as the processing thread keeps it (direct form I: the last
// two inputs and outputs per channel).
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1[kMaxChannels]{}, x2[kMaxChannels]{}, y1[kMaxChannels]{}, y2[kMaxChannels]{};
    void clear() {
        for (uint32_t c = 0; c < kMaxChannels; ++c)
            x1[c] = x2[c] = y1[c] = y2[c] = 0.0f;
    }
};

} // namespace orvel::audio
