// Starting and moving channels, and pulling decode channels on the caller's thread.
#include "Core.h"
#include "Net.h"

#include <thread>

namespace orvel::audio {

namespace {

// Takes a channel's ring-read token from a control thread (the mixer holds it only while it
// copies frames out of the ring, so this is a short wait).
class BusyToken {
public:
    // Waits in 50 µs sleeps until it can flip ch.busy from false to true; the acquire here pairs
    // with the release in the destructor.
    explicit BusyToken(Channel& ch) : ch_(ch) {
        if (Mixer::onMixerThread())
            return; // a hook on the mixer thread: the mixer is not inside the ring now
        bool expected = false;
        // compare_exchange_weak may fail spuriously and writes the current value into expected, so
        // expected is reset on every pass.
        while (!ch_.busy.compare_exchange_weak(expected, true, std::memory_order_acquire)) {
            expected = false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        held_ = true;
    }
    ~BusyToken() {
        if (held_)
            ch_.busy.store(false, std::memory_order_release);
    }

private:
    Channel& ch_;
    bool held_ = false;
};

// Makes all three position counters agree and asks the next pull to reset the resampler (see
// resetProcessing in pullDecode).
void setPositions(Channel& ch, int64_t frame) {
    ch.procPos.store(frame);
    ch.heardPos.store(frame);
    ch.posFloor.store(frame);
    ch.ended.store(false);
    ch.resetProcessing.store(true);
}

} // namespace

// Push channels just drop their buffered frames; other ring-fed channels cannot move; user streams
// seek by bytes; file sources seek under sourceMutex and are checked against their length.
bool channelSeek(Channel& ch, int64_t frame) {
    if (frame < 0)
        return failWith(OA_ERROR_POSITION, false);
    if (ch.isPush) {
        BusyToken busy(ch);
        std::lock_guard<std::mutex> lock(ch.pushMutex);
        ch.ring.clear();
        setPositions(ch, frame);
        return true;
    }
    if (ch.ringFed)
        return failWith(OA_ERROR_NOTFILE, false);
    if (ch.isUser) {
        if (!ch.user.hasFuncs || !ch.user.funcs.setPosition)
            return failWith(OA_ERROR_NOTFILE, false);
        // Frame to byte offset: frame 1000 of 16-bit stereo (4 bytes a frame) becomes 4000.
        const int64_t bytes = frame * ch.format.frameBytes();
        // Clears the error so a callback that fails without setting one falls back to
        // OA_ERROR_POSITION.
        setError(OA_OK);
        if (ch.user.funcs.canSetPosition &&
            !ch.user.funcs.canSetPosition(ch.user.inst, bytes, OA_POS_BYTE))
            return failWith(lastError() ? lastError() : OA_ERROR_POSITION, false);
        if (ch.user.funcs.setPosition(ch.user.inst, bytes, OA_POS_BYTE) < 0)
            return failWith(lastError() ? lastError() : OA_ERROR_POSITION, false);
        // The user callbacks run before the token is taken; seekSerial is bumped so readers can
        // tell the data before and after apart.
        BusyToken busy(ch);
        ch.seekSerial.fetch_add(1);
        std::lock_guard<std::mutex> lock(ch.sourceMutex);
        if (ch.ring.allocated())
            ch.ring.clear();
        setPositions(ch, frame);
        return true;
    }
    BusyToken busy(ch);
    std::lock_guard<std::mutex> lock(ch.sourceMutex);
    if (!ch.source)
        return failWith(OA_ERROR_NOTAVAIL, false);
    const int64_t length = ch.source->lengthFrames();
    // A negative length means unknown, so no bound is applied; seeking exactly to the end is
    // allowed.
    if (length >= 0 && frame > length)
        return failWith(OA_ERROR_POSITION, false);
    if (!ch.source->seek(frame))
        return failWith(OA_ERROR_POSITION, false);
    if (ch.ring.allocated())
        ch.ring.clear();
    setPositions(ch, frame);
    return true;
}

// Takes the busy token first and then one mutex: pushMutex for push channels, sourceMutex for all
// others, in the same order as channelSeek.
bool channelFlush(Channel& ch) {
    if (ch.decode || !ch.ring.allocated())
        return failWith(OA_ERROR_DECODE, false);
    BusyToken busy(ch);
    ch.seekSerial.fetch_add(1);
    std::unique_lock<std::mutex> pushLock(ch.pushMutex, std::defer_lock);
    std::unique_lock<std::mutex> sourceLock(ch.sourceMutex, std::defer_lock);
    if (ch.isPush)
        pushLock.lock();
    else
        sourceLock.lock();
    // File sources have decoded ahead of what was heard; if seeking back fails, the ring is kept
    // but the positions still move back.
    if (!ch.ringFed && !ch.isUser && ch.source) {
        // Decoded ahead: go back to what was heard so nothing is skipped.
        const int64_t heard = ch.heardPos.load();
        if (ch.source->seek(heard))
            ch.ring.clear();
        setPositions(ch, heard);
        return true;
    }
    const bool ended = ch.ring.ended.load();
    ch.ring.clear();
    // The end flag survives only on ring-fed channels, so a stream whose data has all arrived
    // stays finished after the flush.
    ch.ring.ended.store(ended && ch.ringFed);
    ch.procPos.store(ch.heardPos.load());
    ch.resetProcessing.store(true);
    return true;
}

bool channelPlay(Channel& ch, bool restart) {
    if (ch.decode)
        return failWith(OA_ERROR_DECODE, false);
    const int state = ch.state.load();
    // Already playing and not ended: nothing to do, and the ring is not prefilled again.
    if (state == kPlaying && !restart && !ch.ended.load())
        return true;
    if (restart || ch.ended.load()) {
        if (!ch.ringFed)
            channelSeek(ch, 0); // a stream that cannot move plays on from where it is
        ch.ended.store(false);
    }
    // File sources get a full ring before the state turns to playing, so the mixer does not start
    // on an empty ring.
    if (!ch.ringFed && !ch.isUser)
        Feeder::fill(ch, ch.ring.capacity());
    ch.stalled.store(false);
    ch.state.store(kPlaying);
    Core::get().feeder.wake();
    return true;
}

// Returns bytes written, or 0xFFFFFFFF on failure; the pulling flag turns away a second pull of
// the same channel with OA_ERROR_BUSY.
uint32_t pullDecode(Channel& ch, void* out, uint32_t bytes, bool asFloat) {
    int expected = 0;
    if (!ch.pulling.compare_exchange_strong(expected, 1))
        return failWith(OA_ERROR_BUSY, 0xFFFFFFFFu);
    Channel* previous = currentPuller();
    currentPuller() = &ch;

    const Format& f = ch.format;
    const uint32_t c = f.chans;
    const uint32_t outFb = asFloat ? c * 4 : f.frameBytes();
    // Partial frames are dropped: 1001 bytes of stereo float (8 bytes a frame) gives 125 frames.
    const size_t frames = bytes / outFb;
    struct Pending {
        uint32_t type, data;
    } events[16];
    size_t eventCount = 0;
    // At most 16 events are queued and any beyond that are lost; they are fired only after pulling
    // is cleared, so sync callbacks may pull again.
    auto post = [&](uint32_t type, uint32_t data) {
        if (eventCount < 16)
            events[eventCount++] = {type, data};
    };
    if (ch.resetProcessing.exchange(false)) {
        ch.resampler.reset();
        ch.resampling = false;
    }
    const bool wasEnded = ch.ended.load();
    constexpr size_t kPiece = 4096;
    // Scratch memory of this thread, one set per nesting level: a user stream's procedure may
    // itself pull another decode channel (the video add-on's output channel reads its push
    // stream), and the inner pull must not reuse the buffer the outer one handed to it.
    struct Scratch {
        std::vector<uint8_t> raw, hook;
        std::vector<float> fin, fout, dry;
    };
    // Held by unique_ptr so that growing the vector for a deeper level does not move Scratch
    // objects still in use by outer levels.
    thread_local std::vector<std::unique_ptr<Scratch>> scratches;
    thread_local size_t depth = 0;
    if (scratches.size() <= depth)
        scratches.push_back(std::make_unique<Scratch>());
    Scratch& scratch = *scratches[depth];
    ++depth;
    // Restores the nesting depth on every way out of the function.
    struct Leave {
        ~Leave() { --depth; }
    } leave;
    auto& raw = scratch.raw;
    auto& fin = scratch.fin;
    auto& fout = scratch.fout;
    auto& hookScratch = scratch.hook;
    auto& dryScratch = scratch.dry;
    auto* o = static_cast<uint8_t*>(out);
    size_t done = 0;
    bool ended = false;
    // A channel that had already ended before this call yields nothing; otherwise work proceeds in
    // pieces of up to 4096 frames.
    while (done < frames && !wasEnded) {
        const size_t n = std::min(kPiece, frames - done);
        float a0[3], a1[3];
        ch.advanceAttributes(static_cast<int64_t>(n), f.freq, a0, a1, post);
        // Attribute frequency over the native rate, clamped to [1/64, 16]: 88200 on a 44100 Hz
        // channel gives 2.0. Once set, resampling stays on until a reset.
        const double r0 = std::clamp(a0[0] / static_cast<double>(f.freq), 1.0 / 64, 16.0);
        const double r1 = std::clamp(a1[0] / static_cast<double>(f.freq), 1.0 / 64, 16.0);
        if (r0 != 1.0 || r1 != 1.0)
            ch.resampling = true;
        const size_t need = ch.resampling ? ch.resampler.inputNeeded(n, r0, r1) : n;
        // At least one frame, so data() points at real memory even when need is zero.
        raw.resize(std::max<size_t>(need, 1) * f.frameBytes());
        size_t got = 0;
        if (ch.ringFed) {
            // Ring-fed channels other than push channels wait up to the network timeout, polling
            // every 2 ms; push channels take only what is there.
            const auto deadline = std::chrono::steady_clock::now() +
                                  std::chrono::milliseconds(Core::get().config.netTimeoutMs.load());
            while (got < need) {
                got += ch.ring.read(raw.data() + got * f.frameBytes(), need - got);
                if (got == need || ch.isPush)
                    break;
                if (ch.ring.ended.load(std::memory_order_acquire) && ch.ring.available() == 0)
                    break;
                if (std::chrono::steady_clock::now() > deadline || ch.dead.load())
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Any short read on a non-push ring ends the channel, whether the stream finished or
            // stayed silent too long.
            ended = got < need && ch.ring.ended.load() && ch.ring.available() == 0;
            if (got < need && !ended && !ch.isPush)
                ended = true; // the server went silent for longer than the timeout: end early
        } else if (ch.isUser) {
            if (ch.user.proc) {
                const uint32_t r =
                    ch.user.proc(ch.handle, raw.data(),
                                 static_cast<uint32_t>(need * f.frameBytes()), ch.user.user);
                // The return value is a byte count with an end flag; bytes become whole frames
                // capped at need, so 4098 bytes of 4-byte frames gives 1024.
                got = std::min<size_t>((r & ~OA_STREAMPROC_END) / f.frameBytes(), need);
                ended = (r & OA_STREAMPROC_END) != 0 && got < need;
                if ((r & OA_STREAMPROC_END) && got == 0)
                    ended = true;
            } else {
                std::memset(raw.data(), 0, need * f.frameBytes()); // a silent stream
                got = need;
            }
        } else {
            std::lock_guard<std::mutex> lock(ch.sourceMutex);
            if (ch.source) {
                while (got < need && !ended)
                    got += ch.source->read(raw.data() + got * f.frameBytes(), need - got, ended);
            } else {
                ended = true;
            }
        }
        // Decoded frames count as heard at once, since the caller consumes them directly.
        ch.procPos.fetch_add(static_cast<int64_t>(got));
        ch.heardPos.store(ch.procPos.load());

        Chain* chain = ch.currentChain();
        // With no effects, no resampling, volume 1 and pan 0 at both ends of the piece, only a
        // format conversion is needed.
        const bool plain = chain->entries.empty() && !ch.resampling && a0[1] == 1.0f &&
                           a1[1] == 1.0f && a0[2] == 0.0f && a1[2] == 0.0f;
        size_t produced = got;
        if (plain) {
            if (asFloat && !f.isFloat)
                toFloat(f, raw.data(), reinterpret_cast<float*>(o + done * outFb), got);
            else if (!asFloat && f.isFloat)
                fromFloat(Format{f.freq, c, false}, reinterpret_cast<const float*>(raw.data()),
                          o + done * outFb, got);
            else
                std::memcpy(o + done * outFb, raw.data(), got * outFb);
        } else {
            fin.resize(std::max<size_t>(need, 1) * c);
            toFloat(f, raw.data(), fin.data(), got);
            // The tail past a short read is zeroed so the resampler reads silence, not stale
            // frames.
            std::fill(fin.begin() + static_cast<ptrdiff_t>(got * c),
                      fin.begin() + static_cast<ptrdiff_t>(need * c), 0.0f);
            hookScratch.resize(std::max<size_t>(got, 1) * f.frameBytes());
            dryScratch.resize(std::max<size_t>(got, 1) * c);
            runChain(ch, chain, fin.data(), got,
                     ChainScratch{hookScratch.data(), dryScratch.data()});
            const float* res = fin.data();
            if (ch.resampling) {
                fout.resize(n * c);
                ch.resampler.run(fin.data(), need, fout.data(), n, r0, r1, c);
                res = fout.data();
                // Output shrinks in proportion to a short read: need 2000, got 1000, n 4096 gives
                // 2048 frames.
                produced = got < need ? (need ? n * got / need : 0) : n;
            }
            // Volume and pan on the decoded data too, so rendering hears what playing hears.
            auto gain = [](float vol, float pan, int side) {
                vol = std::clamp(vol, 0.0f, 1.0f);
                pan = std::clamp(pan, -1.0f, 1.0f);
                // Pan attenuates the opposite side only: pan 0.5 at volume 1 gives left 0.5 and
                // right 1.0.
                return vol * (side == 0 ? (pan > 0 ? 1 - pan : 1.0f) : (pan < 0 ? 1 + pan : 1.0f));
            };
            // When resampling, res and dst are the same buffer; each sample is read before being
            // written at the same index, so the gain runs in place.
            fout.resize(std::max(fout.size(), produced * c));
            float* dst = fout.data();
            for (size_t i = 0; i < produced; ++i) {
                // Volume and pan ramp linearly across the piece from their start values toward
                // their end values, avoiding steps between pieces.
                const float t =
                    produced > 1 ? static_cast<float>(i) / static_cast<float>(produced) : 1.0f;
                const float vol = a0[1] + (a1[1] - a0[1]) * t;
                const float pan = c == 2 ? a0[2] + (a1[2] - a0[2]) * t : 0.0f;
                const float gl = gain(vol, pan, 0), gr = gain(vol, pan, 1);
                // Even channels take the left gain and odd ones the right; pan is 0 except in
                // stereo.
                for (uint32_t k = 0; k < c; ++k)
                    dst[i * c + k] = res[i * c + k] * ((k & 1) ? gr : gl);
            }
            if (asFloat)
                std::memcpy(o + done * outFb, dst, produced * outFb);
            else
                fromFloat(Format{f.freq, c, false}, dst, o + done * outFb, produced);
        }
        if (got > 0)
            ch.chainPrimed = true;
        done += produced;
        // A short piece ends the loop, because more input would not be available before the
        // caller's next pull.
        if (ended || got < need)
            break; // ended, or a push stream has no more for now
    }
    if (ended || wasEnded) {
        // The exchange posts the end event only on the first transition to ended.
        if (!ch.ended.exchange(true))
            post(kEventEnd, 0);
    }
    currentPuller() = previous;
    ch.pulling.store(0);
    for (size_t i = 0; i < eventCount; ++i) {
        if (events[i].type == kEventStopped)
            continue;
        fireSyncsNow(ch, events[i].type, events[i].data, 0);
    }
    // Already ended with nothing produced is reported as OA_ERROR_ENDED rather than as zero bytes.
    if (wasEnded && done == 0)
        return failWith(OA_ERROR_ENDED, 0xFFFFFFFFu);
    setError(OA_OK);
    return static_cast<uint32_t>(done * outFb);
}

} // namespace orvel::audio
