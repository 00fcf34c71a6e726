#include "Channel.h"

#include "Net.h"

namespace orvel::audio {

Channel::Channel(uint32_t h, const Format& fmt, uint32_t fl)
    : handle(h), format(fmt), flags(fl), decode((fl & OA_STREAM_DECODE) != 0) {
    published[0].store(static_cast<float>(fmt.freq));
    published[1].store(1.0f);
    published[2].store(0.0f);
    for (auto& s : sliding)
        s.store(false);
    attr[0].cur = static_cast<float>(fmt.freq);
    attr[1].cur = 1.0f;
    attr[2].cur = 0.0f;
    chain.store(new Chain());
}

Channel::~Channel() {
    delete chain.load();
    if (net)
        net->stop();
}

int attrIndex(uint32_t attrib) {
    switch (attrib) {
    case OA_ATTRIB_FREQ:
        return 0;
    case OA_ATTRIB_VOL:
        return 1;
    case OA_ATTRIB_PAN:
        return 2;
    default:
        return -1;
    }
}

int64_t Channel::lengthFrames() {
    if (isUser && user.hasFuncs && user.funcs.getLength) {
        const int64_t bytes = user.funcs.getLength(user.inst, OA_POS_BYTE);
        return bytes < 0 ? -1 : bytes / format.frameBytes();
    }
    std::lock_guard<std::mutex> lock(sourceMutex);
    return source ? source->lengthFrames() : -1;
}

void Channel::appendHistory(const float* frames, size_t n) {
    if (!history)
        return;
    const uint32_t c = format.chans;
    uint64_t w = historyWrite.load(std::memory_order_relaxed);
    if (n > historyFrames) { // keep only what fits
        frames += (n - historyFrames) * c;
        w += n - historyFrames;
        n = historyFrames;
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t at = static_cast<size_t>((w + i) % historyFrames) * c;
        for (uint32_t k = 0; k < c; ++k)
            history[at + k].store(frames[i * c + k], std::memory_order_relaxed);
    }
    historyWrite.store(w + n, std::memory_order_release);
}

void Channel::readHistory(uint64_t endIndex, float* out, size_t n) const {
    const uint32_t c = format.chans;
    const uint64_t written = historyWrite.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i) {
        const int64_t idx =
            static_cast<int64_t>(endIndex) - static_cast<int64_t>(n) + static_cast<int64_t>(i);
        const bool present = history && idx >= 0 && static_cast<uint64_t>(idx) < written &&
                             written - static_cast<uint64_t>(idx) <= historyFrames;
        for (uint32_t k = 0; k < c; ++k) {
            out[i * c + k] =
                present
                    ? history[static_cast<size_t>(static_cast<uint64_t>(idx) % historyFrames) * c +
                              k]
                          .load(std::memory_order_relaxed)
                    : 0.0f;
        }
    }
}

void runChain(Channel& ch, Chain* chain, float* samples, size_t frames, void* scratch) {
    if (!chain)
        return;
    for (const auto& e : chain->entries) {
        if (e->effect) {
            e->effect->process(samples, frames);
        } else if (e->proc) {
            // Hooks see the channel's own sample format.
            const Format& f = ch.format;
            fromFloat(f, samples, scratch, frames);
            e->proc(e->handle, ch.handle, scratch, static_cast<uint32_t>(frames * f.frameBytes()),
                    e->user);
            toFloat(f, scratch, samples, frames);
        }
    }
}

// ---- resampler: 4-point Catmull-Rom, rate ramped linearly across the block -------------------
size_t Resampler::inputNeeded(size_t frames, double r0, double r1) const {
    double t = phase;
    size_t shifts = 0;
    const double step = frames > 0 ? (r1 - r0) / static_cast<double>(frames) : 0.0;
    for (size_t i = 0; i < frames; ++i) {
        t += r0 + step * static_cast<double>(i);
        while (t >= 1.0) {
            t -= 1.0;
            ++shifts;
        }
    }
    return shifts;
}

void Resampler::run(const float* in, size_t inCount, float* out, size_t frames, double r0,
                    double r1, uint32_t c) {
    size_t used = 0;
    const double step = frames > 0 ? (r1 - r0) / static_cast<double>(frames) : 0.0;
    if (r0 == 1.0 && r1 == 1.0 && phase == 0.0) {
        // Whole-frame steps: the output is the input delayed by the window.
        for (size_t i = 0; i < frames; ++i) {
            for (uint32_t k = 0; k < c; ++k)
                out[i * c + k] = window[1][k];
            for (int w = 0; w < 3; ++w)
                std::memcpy(window[w], window[w + 1], c * sizeof(float));
            for (uint32_t k = 0; k < c; ++k)
                window[3][k] = used < inCount ? in[used * c + k] : 0.0f;
            ++used;
        }
        return;
    }
    double t = phase;
    for (size_t i = 0; i < frames; ++i) {
        const float ft = static_cast<float>(t);
        for (uint32_t k = 0; k < c; ++k) {
            const float w0 = window[0][k], w1 = window[1][k], w2 = window[2][k], w3 = window[3][k];
            out[i * c + k] = w1 + 0.5f * ft *
                                      (w2 - w0 +
                                       ft * (2.0f * w0 - 5.0f * w1 + 4.0f * w2 - w3 +
                                             ft * (3.0f * (w1 - w2) + w3 - w0)));
        }
        t += r0 + step * static_cast<double>(i);
        while (t >= 1.0) {
            t -= 1.0;
            for (int w = 0; w < 3; ++w)
                std::memcpy(window[w], window[w + 1], c * sizeof(float));
            for (uint32_t k = 0; k < c; ++k)
                window[3][k] = used < inCount ? in[used * c + k] : 0.0f;
            ++used;
        }
    }
    phase = t;
}

} // namespace orvel::audio
