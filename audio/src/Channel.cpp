/*
 * Holds the processing-thread side of a channel. The chain of hooks and effects is run over each
 * float block, with crossfades for entries that are added or removed. Processed frames go into a
 * history ring that readers copy from by absolute frame index. A cubic resampler turns source
 * frames into output frames at a rate that may ramp within a block; inputNeeded must be asked
 * first so that run gets exactly the input it consumes, because both walk the same phase sequence.
 */
#include "Channel.h"

#include "Net.h"

namespace orvel::audio {

// Until the processing thread publishes values, readers see the format's frequency, volume 1 and
// pan 0; the first chain is empty and owned by the channel.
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
    // Only the currently published chain is deleted here; retired chains are owned by `retired`.
    delete chain.load();
    if (net)
        net->stop();
}

// The index selects the matching slot of attr, attrBox, published and sliding.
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
    // The add-on reports bytes, which are divided into frames, and a negative length stays -1
    // (unknown); for example, 176400 bytes at 4 bytes per frame give 44100 frames.
    if (isUser && user.hasFuncs && user.funcs.getLength) {
        const int64_t bytes = user.funcs.getLength(user.inst, OA_POS_BYTE);
        return bytes < 0 ? -1 : bytes / format.frameBytes();
    }
    // The lock is needed because the update thread may use the source at the same time.
    std::lock_guard<std::mutex> lock(sourceMutex);
    return source ? source->lengthFrames() : -1;
}

void Channel::appendHistory(const float* frames, size_t n) {
    if (!history)
        return;
    const uint32_t c = format.chans;
    uint64_t w = historyWrite.load(std::memory_order_relaxed);
    // Only the newest historyFrames frames are written, but the write index still advances by the
    // full n, so it keeps counting absolute frames: with 1024 slots and n 1500, 476 frames are
    // skipped.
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
    // The release pairs with the acquire in readHistory, so a reader that sees the new count also
    // sees the samples stored before it.
    historyWrite.store(w + n, std::memory_order_release);
}

void Channel::readHistory(uint64_t endIndex, float* out, size_t n) const {
    const uint32_t c = format.chans;
    const uint64_t written = historyWrite.load(std::memory_order_acquire);
    for (size_t i = 0; i < n; ++i) {
        // Frame i is at absolute index endIndex - n + i; endIndex 100 with n 10 reads 90..99.
        const int64_t idx =
            static_cast<int64_t>(endIndex) - static_cast<int64_t>(n) + static_cast<int64_t>(i);
        // A frame counts only if it has been written and not yet overwritten, that is, if it is
        // among the last historyFrames written.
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

namespace {

// Runs one hook or effect on the block in place.
void runEntry(Channel& ch, ChainEntry& e, float* samples, size_t frames, void* hookScratch) {
    // Effects work on the float block directly.
    if (e.effect) {
        e.effect->process(samples, frames);
        return;
    }
    // Hooks see the channel's own sample format.
    const Format& f = ch.format;
    // Hooks get the block converted into hookScratch, which must hold frames * frameBytes bytes,
    // and their result is converted back.
    fromFloat(f, samples, hookScratch, frames);
    e.proc(e.handle, ch.handle, hookScratch, static_cast<uint32_t>(frames * f.frameBytes()),
           e.user);
    toFloat(f, hookScratch, samples, frames);
}

// A removed hook that may not be called again: the change it made to the last frame it
// processed fades away, so its removal leaves no step.
void fadeOutDelta(ChainEntry& e, float* samples, size_t frames, uint32_t chans,
                  uint32_t fadeFrames) {
    if (!e.ramping) {
        e.ramping = true;
        // A hook that never reached any level has nothing to fade, so the ramp ends at once.
        e.rampLeft = e.level > 0.0f ? fadeFrames : 0;
    }
    const float scale = 1.0f / static_cast<float>(fadeFrames);
    for (size_t i = 0; i < frames && e.rampLeft > 0; ++i) {
        // The weight falls from (fade-1)/fade to 0, continuing across blocks; with fadeFrames 4 it
        // goes 0.75, 0.5, 0.25, 0.
        const float w = static_cast<float>(--e.rampLeft) * scale;
        for (uint32_t k = 0; k < chans; ++k)
            samples[i * chans + k] += e.delta[k] * w;
    }
    if (e.rampLeft == 0)
        e.finished.store(true, std::memory_order_release);
}

} // namespace

void runChain(Channel& ch, Chain* chain, float* samples, size_t frames,
              const ChainScratch& scratch) {
    if (!chain || frames == 0)
        return;
    const uint32_t c = ch.format.chans;
    const uint32_t fadeFrames = changeFadeFrames(ch.format.freq);
    const float step = 1.0f / static_cast<float>(fadeFrames);
    const float* last = samples + (frames - 1) * c;
    for (const auto& entry : chain->entries) {
        ChainEntry& e = *entry;
        if (e.finished.load(std::memory_order_relaxed))
            continue;
        const bool removed = e.removed.load(std::memory_order_acquire);
        // On first sight, an entry that is already removed, or one added after the channel has
        // made sound, starts dry and fades; otherwise it applies at full level at once.
        if (!e.seen) {
            e.seen = true;
            // Before the channel has made a sound there is nothing to fade from.
            e.level = removed || ch.chainPrimed ? 0.0f : 1.0f;
        }
        if (e.proc && e.noCall.load(std::memory_order_acquire)) {
            fadeOutDelta(e, samples, frames, c, fadeFrames);
            continue;
        }
        const float target = removed ? 0.0f : 1.0f;
        // An entry removed before it was ever heard finishes without running.
        if (e.level == 0.0f && target == 0.0f) {
            e.finished.store(true, std::memory_order_release);
            continue;
        }
        if (!e.applied.load(std::memory_order_relaxed))
            e.applied.store(true, std::memory_order_release);
        // At steady full level the entry runs directly, and delta keeps what it changed in the
        // final frame for a later fadeOutDelta.
        if (e.level == 1.0f && target == 1.0f) {
            float before[kMaxChannels];
            std::copy(last, last + c, before);
            runEntry(ch, e, samples, frames, scratch.hook);
            for (uint32_t k = 0; k < c; ++k)
                e.delta[k] = last[k] - before[k];
            continue;
        }
        // Fading in or out: the entry's output mixed with its input, the share of the output
        // moving by one step per frame. An effect fading in also hears its input fading in, so
        // what it keeps (echoes, reverberation) starts as smoothly as what it gives out.
        const size_t n = frames * c;
        // Keeps the dry input before any scaling, because the mix below needs it.
        std::memcpy(scratch.dry, samples, n * sizeof(float));
        auto nextLevel = [&](float g) {
            // Moves one step of 1/fadeFrames per frame, clamped at the target: with fadeFrames 4
            // and a fade from 0 to 1, the gains go 0.25, 0.5, 0.75, 1.
            return target > g ? std::min(target, g + step) : std::max(target, g - step);
        };
        const bool scaleInput = e.effect && target > e.level;
        if (scaleInput) {
            float g = e.level;
            for (size_t i = 0; i < frames; ++i) {
                g = nextLevel(g);
                for (uint32_t k = 0; k < c; ++k)
                    samples[i * c + k] *= g;
            }
        }
        runEntry(ch, e, samples, frames, scratch.hook);
        float g = e.level;
        for (size_t i = 0; i < frames; ++i) {
            g = nextLevel(g);
            for (uint32_t k = 0; k < c; ++k) {
                const size_t at = i * c + k;
                // When the input was already scaled, the effect's output carries the gain itself;
                // otherwise the gain is applied here. The result is dry * (1-g) + wet.
                const float wet = scaleInput ? samples[at] : samples[at] * g;
                samples[at] = scratch.dry[at] * (1.0f - g) + wet;
            }
        }
        // The level carries into the next block, so a fade can span several blocks.
        e.level = g;
        for (uint32_t k = 0; k < c; ++k)
            e.delta[k] = last[k] - scratch.dry[(frames - 1) * c + k];
        // A fade out that reaches 0 marks the entry finished, so it is skipped from then on.
        if (g == 0.0f)
            e.finished.store(true, std::memory_order_release);
    }
}

// ---- resampler: 4-point Catmull-Rom, rate ramped linearly across the block -------------------
size_t Resampler::inputNeeded(size_t frames, double r0, double r1) const {
    double t = phase;
    size_t shifts = 0;
    // Frame i adds r0 + (r1-r0)*i/frames to the phase, and each crossing of 1 consumes one input
    // frame; from phase 0, 4 frames at rate 0.5 cross twice, so 2 inputs are needed.
    const double step = frames > 0 ? (r1 - r0) / static_cast<double>(frames) : 0.0;
    for (size_t i = 0; i < frames; ++i) {
        t += r0 + step * static_cast<double>(i);
        while (t >= 1.0) {
            t -= 1.0;
            ++shifts;
        }
    }
    // The phase is not stored here; only run advances it.
    return shifts;
}

void Resampler::run(const float* in, size_t inCount, float* out, size_t frames, double r0,
                    double r1, uint32_t c) {
    size_t used = 0;
    const double step = frames > 0 ? (r1 - r0) / static_cast<double>(frames) : 0.0;
    // At an exact unity rate with zero phase, each output is window[1], so the output lags the
    // input by two frames, just as the cubic path does at t = 0.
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
            // The Catmull-Rom curve between window[1] and window[2] gives w1 at ft 0 and w2 at ft
            // 1.
            out[i * c + k] = w1 + 0.5f * ft *
                                      (w2 - w0 +
                                       ft * (2.0f * w0 - 5.0f * w1 + 4.0f * w2 - w3 +
                                             ft * (3.0f * (w1 - w2) + w3 - w0)));
        }
        // The output is taken before the phase advances, in the same order as inputNeeded, so both
        // count the same crossings.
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
    // The fractional phase carries into the next block, which keeps later blocks off the
    // whole-step shortcut until it returns to 0.
    phase = t;
}

} // namespace orvel::audio
