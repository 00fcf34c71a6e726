// The C exports for streams: life cycle, creation, play state, length and position.
#include "Host.h"
#include "Settings.h"
#include "Streams.h"

#include <exception>

using namespace orvel::vexom;

namespace {

// Exceptions never leave through the C interface.
template <class T, class F> T guarded(T onError, F&& f) {
    // Any exception becomes onError; T fixes the return type that the lambda's result converts to.
    try {
        return f();
    } catch (...) {
        return onError;
    }
}

} // namespace

extern "C" {

VEXOM_API VEXOM_BOOL VEXOM_Init(void* window) {
    // Not wrapped by guarded; the result of OA_Init is returned as it is.
    return OA_Init(OA_DEVICE_DEFAULT_OUTPUT, 44100, 0, window, nullptr);
}

VEXOM_API VEXOM_BOOL VEXOM_Free(void) {
    return guarded<VEXOM_BOOL>(0, [] {
        // Every stream is taken out of the table before it is shut down, so no other call can find
        // one that is closing.
        for (auto& g : StreamTable::get().takeAll())
            g->shutdown(true);
        return 1;
    });
}

VEXOM_API VEXOM_HANDLE VEXOM_StreamCreateFile(const void* file, uint32_t flags) {
    return guarded<VEXOM_HANDLE>(0, [&] {
        // An empty converted name fails without touching the graph.
        const std::string name = fileNameArgument(file, flags);
        return makeStream(
            flags, [&](Graph& g, int& error) { return !name.empty() && g.addFile(name, error); });
    });
}

VEXOM_API VEXOM_HANDLE VEXOM_StreamCreateURL(const char* url, uint32_t flags) {
    return guarded<VEXOM_HANDLE>(0, [&] {
        const std::string u = url ? url : "";
        const uint32_t timeout = OA_GetConfig(OA_CONFIG_NET_TIMEOUT);
        const VEXOM_HANDLE h = makeStream(flags, [&](Graph& g, int& error) {
            // A configured value of 0xFFFFFFFF is replaced by 5000.
            return !u.empty() && g.addUrl(u, timeout == 0xFFFFFFFFu ? 5000 : timeout, error);
        });
        // A network stream starts buffering at once.
        if (auto g = StreamTable::get().find(h))
            g->ensureStarted();
        return h;
    });
}

VEXOM_API VEXOM_HANDLE VEXOM_MIX_StreamCreateFile(const char* const* files, uint32_t count,
                                                  uint32_t flags) {
    return guarded<VEXOM_HANDLE>(0, [&]() -> VEXOM_HANDLE {
        // Between 1 and 9 file names are accepted.
        if (!files || count == 0 || count > 9) {
            setError(VEXOM_ERROR_OPEN);
            return 0;
        }
        return makeStream(flags, [&](Graph& g, int& error) {
            bool any = false;
            // Every file is tried. The last file's outcome is left as the error code, and the
            // stream is made if any file opened. error is set for the case where none did.
            for (uint32_t i = 0; i < count; ++i) {
                int e = VEXOM_ERROR_OPEN;
                const bool ok = files[i] && g.addFile(files[i], e);
                setError(ok ? VEXOM_OK : e);
                any = any || ok;
            }
            error = VEXOM_ERROR_OPEN;
            return any;
        });
    });
}

VEXOM_API VEXOM_HANDLE VEXOM_StreamCreateFileMem(const void*, uint64_t, uint32_t) {
    setError(VEXOM_ERROR_OPEN);
    return 0;
}

VEXOM_API VEXOM_HANDLE VEXOM_StreamCreateDVD(void) {
    return guarded<VEXOM_HANDLE>(0, [] {
        // Switching the global renderer mode affects every stream created later, not just this
        // one.
        settings().mode.store(RendererMode::Vmr9);
        const std::string device = settings().dvdDevice();
        return makeStream(0, [&](Graph& g, int& error) { return g.addDvd(device, error); });
    });
}

VEXOM_API VEXOM_BOOL VEXOM_DVDSetDevice(const char* device) {
    settings().setDvdDevice(device ? device : "");
    return 1;
}

VEXOM_API VEXOM_BOOL VEXOM_StreamFree(VEXOM_HANDLE handle) {
    return guarded<VEXOM_BOOL>(0, [&]() -> VEXOM_BOOL {
        // take() removes the stream from the table before shutdown, so no other caller reaches it
        // while it closes.
        auto g = StreamTable::get().take(handle);
        if (!g) {
            setError(VEXOM_ERROR_HANDLE);
            return 0;
        }
        g->shutdown(true);
        return 1;
    });
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelPlay(VEXOM_HANDLE handle) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    // An already playing channel is reported as success without being restarted. The graph is
    // started before OA playback.
    if (OA_ChannelIsActive(handle) == OA_ACTIVE_PLAYING)
        return 1;
    g->ensureStarted();
    return OA_ChannelPlay(handle, 0) ? 1 : 0;
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelPause(VEXOM_HANDLE handle) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    if (OA_ChannelIsActive(handle) == OA_ACTIVE_PAUSED)
        return 1;
    return OA_ChannelPause(handle) ? 1 : 0;
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelStop(VEXOM_HANDLE handle) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    // Stopping is skipped when the channel is already stopped; the call always reports success.
    if (OA_ChannelIsActive(handle) != OA_ACTIVE_STOPPED)
        OA_ChannelStop(handle);
    return 1;
}

VEXOM_API int64_t VEXOM_ChannelGetLength(VEXOM_HANDLE handle) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    // The cast truncates fractional seconds.
    return static_cast<int64_t>(g->lengthSeconds());
}

VEXOM_API int64_t VEXOM_ChannelGetPosition(VEXOM_HANDLE handle) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    return static_cast<int64_t>(g->positionSeconds());
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelSetPosition(VEXOM_HANDLE handle, uint64_t seconds) {
    return guarded<VEXOM_BOOL>(0, [&] {
        auto g = StreamTable::get().find(handle);
        const bool ok = g && g->setPositionSeconds(seconds);
        setError(VEXOM_ERROR_HANDLE);
        return ok ? 1 : 0;
    });
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelGetInfo(VEXOM_HANDLE handle, VEXOM_INFO* info) {
    // Every stream with this handle is read in turn, so the last one wins.
    bool any = false;
    for (auto& g : StreamTable::get().findAll(handle)) {
        if (info)
            *info = g->info();
        any = true;
    }
    setError(VEXOM_ERROR_HANDLE);
    // Succeeds only when at least one stream matched and info is non-null.
    return any && info ? 1 : 0;
}

VEXOM_API void* VEXOM_GetGraph(VEXOM_HANDLE handle) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return nullptr;
    }
    return g->formatContext();
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelGetStats(VEXOM_HANDLE handle, VEXOM_STATS* stats) {
    auto g = StreamTable::get().find(handle);
    // A null stats pointer fails without setting an error code.
    if (!g || !stats) {
        if (!g)
            setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    *stats = g->stats();
    return 1;
}

} // extern "C"
