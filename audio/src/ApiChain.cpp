// The C functions of hooks, effects, sample data and links.
#include "ApiSupport.h"

using namespace orvel::audio;

namespace {

// Inserts or removes a chain entry and publishes the new chain.
uint32_t addEntry(Channel& ch, std::shared_ptr<ChainEntry> entry) {
    static std::atomic<uint64_t> order{0};
    entry->order = order.fetch_add(1);
    auto next = std::make_unique<Chain>();
    {
        std::lock_guard<std::mutex> lock(ch.ctrlMutex);
        ch.entries.push_back(entry);
        std::stable_sort(ch.entries.begin(), ch.entries.end(), [](const auto& a, const auto& b) {
            return a->priority != b->priority ? a->priority > b->priority : a->order < b->order;
        });
        next->entries = ch.entries;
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

bool removeEntry(Channel& ch, uint32_t handle, bool effect) {
    auto next = std::make_unique<Chain>();
    {
        std::lock_guard<std::mutex> lock(ch.ctrlMutex);
        auto it = std::find_if(ch.entries.begin(), ch.entries.end(), [&](const auto& e) {
            return e->handle == handle && (e->effect != nullptr) == effect;
        });
        if (it == ch.entries.end())
            return failWith(OA_ERROR_HANDLE, false);
        ch.entries.erase(it);
        next->entries = ch.entries;
    }
    Core::get().replaceChain(ch, std::move(next));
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
