/*
 * Keeps the audio library's host table in a process-wide atomic pointer. acceptHost sets it when
 * the library accepts the add-on, and host() loads this library as an add-on on demand when asked
 * before that. rawPosition and noteRawPosition pass a byte count through a thread-local slot
 * during one OA_ChannelGetPosition call.
 */
#include "Host.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace orvel::vexom {

namespace {
std::atomic<const OA_ADDON_HOST*> table{nullptr};
thread_local int64_t lastRaw = -1;
} // namespace

bool acceptHost(const OA_ADDON_HOST* h) {
    if (!h || h->size < sizeof(OA_ADDON_HOST) || (h->getVersion() >> 16) != 0x0204)
        return false;
    table.store(h);
    return true;
}

const OA_ADDON_HOST* host() {
    if (const OA_ADDON_HOST* h = table.load())
        return h;
    static std::mutex loading;
    std::lock_guard<std::mutex> lock(loading);
    if (!table.load()) {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&acceptHost), &info) && info.dli_fname)
            OA_PluginLoad(info.dli_fname, 0); // calls OA_AddonQuery, which sets the table
    }
    return table.load();
}

void noteRawPosition(int64_t bytes) {
    lastRaw = bytes;
}

int64_t rawPosition(OA_CHANNEL channel) {
    // Reset first, so -1 comes back if the position call succeeds without noteRawPosition running
    // on this thread.
    lastRaw = -1;
    if (OA_ChannelGetPosition(channel, OA_POS_BYTE) < 0)
        return -1;
    return lastRaw;
}

} // namespace orvel::vexom
