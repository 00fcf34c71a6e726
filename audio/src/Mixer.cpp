// The mixing thread's work: for each playing channel take the frames the output needs from its
// ring, run its hooks and effects, resample to the output rate with the rate attribute, apply
// volume and pan with per-frame ramps, and sum. No allocation, no waiting: channels whose ring a
// control thread holds are skipped for one block; hooks run with no library lock held.
#include "Core.h"

namespace orvel::audio {

namespace {
// Set while mix runs on this thread, so waitCycle called from code the mix itself runs returns
// instead of waiting for its own cycle to end.
thread_local bool tlsMixer = false;
constexpr uint32_t kBlock = 512;   // output frames per processing step
// Rate ratios are clamped between 1/512 and 16, so one block needs at most 512 × 16 = 8192 input
// frames, plus 8. kMaxIn sizes the scratch buffers for that.
constexpr double kMaxRatio = 16.0; // fastest rate relative to the output
constexpr double kMinRatio = 1.0 / 512;
constexpr size_t kMaxIn = static_cast<size_t>(kBlock * kMaxRatio) + 8;
} // namespace

bool Mixer::onMixerThread() {
    return tlsMixer;
}
void Mixer::markMixerThread(bool on) {
    tlsMixer = on;
}

// Every scratch buffer is sized here once, for the largest block and channel count, so mixing
// never allocates. raw_ allows 4 bytes per sample of ring data.
Mixer::Mixer(uint32_t rate) : rate_(rate) {
    raw_.resize(kMaxIn * kMaxChannels * 4);
    in_.resize(kMaxIn * kMaxChannels);
    out_.resize(kBlock * kMaxChannels);
    dspScratch_.resize(kMaxIn * kMaxChannels * 2);
    dry_.resize(kMaxIn * kMaxChannels);
    list_.store(new List());
}

Mixer::~Mixer() {
    delete list_.load();
}

// Copy-on-write: the new list is published atomically, and waitCycle lets a mix still walking the
// old list finish before that list is freed. listMutex_ serialises writers, so two changes never
// copy the same list.
void Mixer::add(Channel* ch) {
    std::lock_guard<std::mutex> lock(listMutex_);
    auto* next = new List(*list_.load());
    next->items.push_back(ch);
    List* old = list_.exchange(next, std::memory_order_acq_rel);
    waitCycle();
    delete old;
}

void Mixer::remove(Channel* ch) {
    std::lock_guard<std::mutex> lock(listMutex_);
    auto* next = new List(*list_.load());
    next->items.erase(std::remove(next->items.begin(), next->items.end(), ch), next->items.end());
    List* old = list_.exchange(next, std::memory_order_acq_rel);
    waitCycle();
    delete old;
}

// epoch_ is odd while a mix runs, because mix adds one at its start and one at its end. If it is
// even, no mix holds the old list. If it is odd, this sleeps until that mix ends; the next mix
// then loads the new list. On the mixer thread it returns at once, because waiting there could
// never end.
void Mixer::waitCycle() {
    if (onMixerThread())
        return;
    const uint64_t e = epoch_.load(std::memory_order_acquire);
    if ((e & 1) == 0)
        return;
    while (epoch_.load(std::memory_order_acquire) == e)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// Zeroes the stereo output, then walks the channel list in 512-frame steps, each channel adding
// into its slice of out; 1200 frames go as 512, 512 and 176. With out null, channels still read
// their rings and advance positions, but nothing is summed.
void Mixer::mix(float* out, uint32_t frames) {
    // The flag's earlier value is restored afterwards, so a thread that was not the mixer before
    // goes back to not being one.
    const bool wasMixer = tlsMixer;
    tlsMixer = true;
    epoch_.fetch_add(1, std::memory_order_acq_rel);
    if (out)
        std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    List* list = list_.load(std::memory_order_acquire);
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t n = std::min(kBlock, frames - done);
        for (Channel* ch : list->items)
            mixChannel(*ch, out ? out + static_cast<size_t>(done) * 2 : nullptr, n);
        done += n;
    }
    epoch_.fetch_add(1, std::memory_order_acq_rel);
    tlsMixer = wasMixer;
}

// For one channel and one block: advances attributes, takes input from the ring under the busy
// try-lock, runs the effect chain, resamples, adds ramped stereo gains into out and updates the
// heard position. At the end of the stream it starts and counts down a drain.
void Mixer::mixChannel(Channel& ch, float* out, uint32_t frames) {
    auto post = [&ch](uint32_t type, uint32_t data) {
        Core::get().syncs.post(Event{type, ch.handle, data});
    };
    if (ch.dead.load(std::memory_order_relaxed))
        return;
    float a0[3], a1[3];
    // a0 and a1 hold rate, volume and pan at the block's start and end; they advance even when the
    // channel is not playing.
    ch.advanceAttributes(frames, rate_, a0, a1, post);
    if (ch.state.load(std::memory_order_acquire) != kPlaying)
        return;

    const uint32_t c = ch.format.chans;
    // A 22050 Hz channel on a 44100 Hz output gives ratio 0.5.
    const double r0 = std::clamp(static_cast<double>(a0[0]) / rate_, kMinRatio, kMaxRatio);
    const double r1 = std::clamp(static_cast<double>(a1[0]) / rate_, kMinRatio, kMaxRatio);
    const uint32_t latency = latencyFrames.load(std::memory_order_relaxed);

    // Take the frames from the ring (the only step that needs the busy token).
    bool expected = false;
    // busy works as a try-lock, so the mixer never waits for a control thread.
    if (!ch.busy.compare_exchange_strong(expected, true, std::memory_order_acquire))
        return; // a seek is going on: this channel sits out one block
    // A reset request clears the resampler history and any drain before this block reads.
    if (ch.resetProcessing.exchange(false)) {
        ch.resampler.reset();
        ch.draining = false;
    }
    // While draining, nothing more is read; zeros flush the resampler.
    size_t need = ch.draining ? 0 : ch.resampler.inputNeeded(frames, r0, r1);
    const size_t avail = ch.ring.available();
    const bool atEnd = ch.ring.ended.load(std::memory_order_acquire);
    size_t got = 0;
    if (need > 0) {
        // Too little data with more still expected: the channel is marked stalled, adds nothing
        // this block and keeps its gains, and the feeder is woken.
        if (avail < need && !atEnd) {
            ch.stalled.store(true, std::memory_order_relaxed);
            ch.busy.store(false, std::memory_order_release);
            Core::get().feeder.wake();
            return;
        }
        // At the end of the stream, whatever remains is taken, which may be less than need.
        got = ch.ring.read(raw_.data(), std::min(need, avail));
        ch.procPos.fetch_add(static_cast<int64_t>(got), std::memory_order_acq_rel);
    }
    ch.busy.store(false, std::memory_order_release);
    ch.stalled.store(false, std::memory_order_relaxed);
    // Once the ring is below half full, the feeder is woken so it refills before the ring runs
    // dry.
    if (ch.ring.available() * 2 < ch.ring.capacity())
        Core::get().feeder.wake();

    if (got > 0) {
        toFloat(ch.format, raw_.data(), in_.data(), got);
        runChain(ch, ch.currentChain(), in_.data(), got,
                 ChainScratch{dspScratch_.data(), dry_.data()});
        ch.chainPrimed = true;
        ch.appendHistory(in_.data(), got);
    }
    // Missing input at the end is padded with silence. The first time this happens it starts a
    // drain of latency + frames + 4; with latency 1024 and 512-frame blocks that is 1540, reduced
    // by frames each block.
    if (need > got) {
        std::memset(in_.data() + got * c, 0, (need - got) * c * sizeof(float));
        if (!ch.draining) {
            ch.draining = true;
            ch.drainLeft = static_cast<int64_t>(latency) + static_cast<int64_t>(frames) + 4;
        }
    }
    ch.resampler.run(in_.data(), need, out_.data(), frames, r0, r1, c);

    // Volume and pan, ramped from the last block's gains to this block's.
    auto gains = [](float vol, float pan, float g[2]) {
        // Linear pan: at volume 1, pan 0.5 gives left 0.5 and right 1, and pan -1 silences the
        // right side.
        vol = std::clamp(vol, 0.0f, 1.0f);
        pan = std::clamp(pan, -1.0f, 1.0f);
        g[0] = vol * (pan > 0 ? 1 - pan : 1.0f);
        g[1] = vol * (pan < 0 ? 1 + pan : 1.0f);
    };
    float gEnd[2];
    gains(a1[1], a1[2], gEnd);
    // The first block ramps from its own starting gains, not from zero.
    if (!ch.gainsPrimed) {
        gains(a0[1], a0[2], ch.lastGain);
        ch.gainsPrimed = true;
    }
    if (out) {
        // Each frame the gain steps by (end − start) / frames, reaching gEnd exactly on the last
        // frame.
        const float dl = (gEnd[0] - ch.lastGain[0]) / static_cast<float>(frames);
        const float dr = (gEnd[1] - ch.lastGain[1]) / static_cast<float>(frames);
        float gl = ch.lastGain[0], gr = ch.lastGain[1];
        const float* s = out_.data();
        for (uint32_t i = 0; i < frames; ++i, s += c) {
            gl += dl;
            gr += dr;
            float l, r;
            if (c == 1) {
                l = r = s[0];
            } else if (c == 2) {
                l = s[0];
                r = s[1];
            } else {
                l = r = 0;
                for (uint32_t k = 0; k < c; ++k)
                    (k & 1 ? r : l) += s[k];
                const float scale = 1.0f / static_cast<float>((c + 1) / 2);
                l *= scale;
                r *= scale;
            }
            out[2 * i] += l * gl;
            out[2 * i + 1] += r * gr;
        }
    }
    ch.lastGain[0] = gEnd[0];
    ch.lastGain[1] = gEnd[1];

    // What is heard now lags what was taken by the output latency and the resampler's window.
    const int64_t taken = ch.procPos.load(std::memory_order_relaxed);
    int64_t lag;
    if (ch.draining) {
        ch.drainLeft -= frames;
        lag = static_cast<int64_t>(
            std::max<int64_t>(0, ch.drainLeft - static_cast<int64_t>(frames)) * r1);
    } else {
        lag = static_cast<int64_t>(latency * r1) + 2;
    }
    ch.heardPos.store(std::max(ch.posFloor.load(std::memory_order_relaxed), taken - lag),
                      std::memory_order_release);
    // When the drain runs out, the whole input counts as heard and the channel stops. The end
    // event is posted once, because draining is cleared here.
    if (ch.draining && ch.drainLeft <= 0) {
        ch.heardPos.store(taken, std::memory_order_release);
        ch.ended.store(true, std::memory_order_release);
        ch.state.store(kStopped, std::memory_order_release);
        ch.draining = false;
        post(kEventEnd, 0);
    }
}

} // namespace orvel::audio
