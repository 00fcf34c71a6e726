// The C functions of hooks, effects, sample data and links.
#include "ApiSupport.h"

using namespace orvel::audio;

namespace {

// The chain to publish: the live entries and the removed ones still fading out, by priority
// (highest first), equal priorities in the order added. Caller holds ctrlMutex.
std::unique_ptr<Chain> buildChain(Channel& ch) {
    // Entries that have faded out are let go (the chain in use may still hold them).
    std::erase_if(ch.fading,
                  [](const auto& e) { return e->finished.load(std::memory_order_acquire); });
    auto next = std::make_unique<Chain>();
    next->entries = ch.entries;
    next->entries.insert(next->entries.end(), ch.fading.begin(), ch.fading.end());
    std::stable_sort(next->entries.begin(), next->entries.end(), [](const auto& a, const auto& b) {
        return a->priority != b->priority ? a->priority > b->priority : a->order < b->order;
    });
    return next;
}

// Inserts an entry and publishes the new chain.
uint32_t addEntry(Channel& ch, std::shared_ptr<ChainEntry> entry) {
    static std::atomic<uint64_t> order{0};
    entry->order = order.fetch_add(1);
    std::unique_ptr<Chain> next;
    {
        std::lock_guard<std::mutex> lock(ch.ctrlMutex);
        ch.entries.push_back(entry);
        next = buildChain(ch);
    }
    Core::get().replaceChain(ch, std::move(next));
    return entry->handle;
}

// Runs `f` on the effect of `handle` with a parameter record present.
template <class F> OA_BOOL withEffect(OA_FX handle, const void* params, F&& f) {
    return guarded<OA_BOOL>(0, [&]() -> OA_BOOL {
        auto e = Core::get().findFx(handle);
        if (!e)
            return failWith(OA_ERROR_HANDLE, 0);
        if (!params)
            return failWith(OA_ERROR_ILLPARAM, 0);
        return f(*e->effect) ? ok(1) : 0;
    });
}

// Whether the removal of a hook can wait for the mixer to fade it out with the hook still
// running: the channel plays on a real-time output, the hook has been heard, and the call does
// not come from a thread the mixer could be waiting for.
bool hookFadeCanWait(Channel& ch, const ChainEntry& e) {
    return !ch.decode && e.applied.load(std::memory_order_acquire) && ch.state.load() == kPlaying &&
           !ch.stalled.load() && !ch.ended.load() && !Mixer::onMixerThread() &&
           Core::get().realTimeOutput.load();
}

// Waits (bounded) until the mixer has faded the removed hook out. False when the channel stops
// being processed meanwhile.
bool waitHookFade(Channel& ch, const ChainEntry& e) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto moved = start;
    int64_t pos = ch.procPos.load();
    while (!e.finished.load(std::memory_order_acquire)) {
        if (ch.state.load() != kPlaying || ch.stalled.load() || ch.dead.load())
            return false;
        const auto now = Clock::now();
        if (const int64_t p = ch.procPos.load(); p != pos) {
            pos = p;
            moved = now;
        }
        if (now - moved > std::chrono::milliseconds(150) ||
            now - start > std::chrono::milliseconds(500))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Takes an entry out of the live chain; it fades out (see Channel.h). After this returns a
// hook is never called again.
bool removeEntry(Channel& ch, uint32_t handle, bool effect) {
    std::shared_ptr<ChainEntry> e;
    bool wait = false;
    std::unique_ptr<Chain> next;
    {
        std::lock_guard<std::mutex> lock(ch.ctrlMutex);
        auto it = std::find_if(ch.entries.begin(), ch.entries.end(), [&](const auto& x) {
            return x->handle == handle && (x->effect != nullptr) == effect;
        });
        if (it == ch.entries.end())
            return failWith(OA_ERROR_HANDLE, false);
        e = *it;
        ch.entries.erase(it);
        wait = !effect && hookFadeCanWait(ch, *e);
        if (!effect && !wait)
            e->noCall.store(true);
        e->removed.store(true);
        ch.fading.push_back(e);
        next = buildChain(ch);
    }
    Core::get().replaceChain(ch, std::move(next));
    if (wait && !waitHookFade(ch, *e)) {
        e->noCall.store(true);
        Core::get().waitChainIdle(ch); // a block running now may still be calling it
    }
    return true;
}

} // namespace

extern "C" {

OA_API OA_DSP OA_ChannelSetDSP(OA_CHANNEL handle, OA_DSPPROC proc, void* user, int priority) {
    return withChannel<OA_DSP>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_DSP {
        if (!proc)
            return failWith(OA_ERROR_ILLPARAM, 0u);
        auto e = std::make_shared<ChainEntry>();
        e->handle = Core::get().newSubHandle();
        e->priority = priority;
        e->proc = proc;
        e->user = user;
        return ok(addEntry(*ch, e));
    });
}

OA_API OA_BOOL OA_ChannelRemoveDSP(OA_CHANNEL handle, OA_DSP dsp) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        return removeEntry(*ch, dsp, false) ? ok(1) : 0;
    });
}

OA_API OA_FX OA_ChannelSetFX(OA_CHANNEL handle, uint32_t type, int priority) {
    return withChannel<OA_FX>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_FX {
        auto effect = Effect::create(type, ch->format);
        if (!effect)
            return failWith(OA_ERROR_ILLTYPE, 0u);
        auto e = std::make_shared<ChainEntry>();
        e->handle = Core::get().newSubHandle();
        e->priority = priority;
        e->effect = std::move(effect);
        Core::get().addFx(e->handle, ch->handle, e);
        return ok(addEntry(*ch, e));
    });
}

OA_API OA_BOOL OA_ChannelRemoveFX(OA_CHANNEL handle, OA_FX fx) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        if (!removeEntry(*ch, fx, true))
            return 0;
        Core::get().dropFx(fx);
        return ok(1);
    });
}

OA_API OA_BOOL OA_FXSetParameters(OA_FX handle, const void* params) {
    return withEffect(handle, params, [&](Effect& e) { return e.setParams(params); });
}

OA_API OA_BOOL OA_FXGetParameters(OA_FX handle, void* params) {
    return withEffect(handle, params, [&](Effect& e) { return e.getParams(params); });
}

OA_API OA_BOOL OA_FXReset(OA_FX handle) {
    auto e = Core::get().findFx(handle);
    if (!e)
        return failWith(OA_ERROR_HANDLE, 0);
    e->effect->reset();
    return ok(1);
}

OA_API uint32_t OA_ChannelGetData(OA_CHANNEL handle, void* buffer, uint32_t length) {
    return withChannel<uint32_t>(
        handle, 0xFFFFFFFFu,
        [&](std::shared_ptr<Channel>& ch) -> uint32_t { return channelData(*ch, buffer, length); });
}

OA_API OA_BOOL OA_ChannelFlush(OA_CHANNEL handle) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        return channelFlush(*ch) ? ok(1) : 0;
    });
}

OA_API OA_BOOL OA_ChannelSetLink(OA_CHANNEL handle, OA_CHANNEL chan) {
    auto ch = Core::get().findOrFail(handle);
    auto other = Core::get().findOrFail(chan);
    if (!ch || !other)
        return 0;
    if (handle == chan)
        return failWith(OA_ERROR_ILLPARAM, 0);
    std::lock_guard<std::mutex> lock(ch->ctrlMutex);
    if (std::find(ch->links.begin(), ch->links.end(), chan) != ch->links.end())
        return failWith(OA_ERROR_ALREADY, 0);
    ch->links.push_back(chan);
    return ok(1);
}

OA_API OA_BOOL OA_ChannelRemoveLink(OA_CHANNEL handle, OA_CHANNEL chan) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return 0;
    std::lock_guard<std::mutex> lock(ch->ctrlMutex);
    auto it = std::find(ch->links.begin(), ch->links.end(), chan);
    if (it == ch->links.end())
        return failWith(OA_ERROR_HANDLE, 0);
    ch->links.erase(it);
    return ok(1);
}

} // extern "C"
