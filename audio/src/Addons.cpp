// Add-ons: shared objects that declare formats and open files the library's own decoder does not
// take. The loader checks the ABI version the add-on was built for and hands it the host table.
#include "Core.h"

#include <dlfcn.h>

namespace orvel::audio {

// Declared here and defined elsewhere; the host table below gives these to add-ons as
// createStream, fileName and closeFile.
OA_CHANNEL addonCreateStream(uint32_t freq, uint32_t chans, uint32_t flags, OA_STREAMPROC proc,
                             void* user, const OA_ADDON_FUNCTIONS* funcs, void* inst);
const char* addonFileName(OA_ADDON_FILE* file);
void addonCloseFile(OA_ADDON_FILE* file);

namespace {

// OA_PluginLoad refuses a load past this count with OA_ERROR_NOHW.
constexpr size_t kMaxPlugins = 64;

const OA_ADDON_HOST& hostTable() {
    // A function-local static is built once, so the pointer each add-on receives stays valid. The
    // initialisers are positional, so they must follow the field order of OA_ADDON_HOST.
    static const OA_ADDON_HOST host = {
        OA_ADDON_ABI_VERSION,
        sizeof(OA_ADDON_HOST),
        setError,
        addonCreateStream,
        addonFileName,
        addonCloseFile,
        intToFloat,
        OA_GetVersion,
        OA_SetConfig,
        OA_GetConfig,
        OA_StreamCreate,
        OA_StreamPutData,
        OA_StreamFree,
        OA_ChannelGetData,
        OA_ChannelFlags,
        OA_ChannelSetLink,
        OA_ChannelIsActive,
        OA_ChannelGetAttribute,
        OA_ChannelSetSync,
        OA_ChannelGetPosition,
        OA_ChannelSetPosition,
        OA_ChannelBytes2Seconds,
        OA_ChannelSeconds2Bytes,
        OA_ChannelFlush,
    };
    return host;
}

// With host version 0x00010000, an add-on reporting 0x00010000 is accepted. 0x00010001 is refused
// because its minor number is above the host's, and 0x00020000 is refused because its major number
// differs.
bool versionAccepted(uint32_t v) {
    return (v >> 16) == (OA_ADDON_ABI_VERSION >> 16) &&
           (v & 0xFFFF) <= (OA_ADDON_ABI_VERSION & 0xFFFF);
}

} // namespace
} // namespace orvel::audio

using namespace orvel::audio;

extern "C" {

OA_API OA_PLUGIN OA_PluginLoad(const char* file, uint32_t) {
    try {
        if (!file)
            return failWith(OA_ERROR_FILEOPEN, 0u);
        Core& core = Core::get();
        std::lock_guard<std::mutex> lock(core.pluginMutex);
        for (const auto& p : core.plugins) {
            // A path already loaded is not opened again; its existing handle goes to failWith with
            // OA_ERROR_ALREADY.
            if (p.path == file)
                return failWith(OA_ERROR_ALREADY, p.handle);
        }
        if (core.plugins.size() >= kMaxPlugins)
            return failWith(OA_ERROR_NOHW, 0u);
        // RTLD_NOW resolves every symbol now, so a missing one fails here rather than later inside
        // a callback.
        void* module = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return failWith(OA_ERROR_FILEOPEN, 0u);
        auto query = reinterpret_cast<OA_ADDON_QUERY>(dlsym(module, OA_ADDON_ENTRY));
        // Each failure after dlopen closes the module before returning, so a refused add-on is not
        // left loaded.
        if (!query) {
            dlclose(module);
            return failWith(OA_ERROR_FILEFORM, 0u);
        }
        const OA_ADDON* addon = query(&hostTable());
        if (!addon || !versionAccepted(addon->abiVersion)) {
            dlclose(module);
            return failWith(OA_ERROR_VERSION, 0u);
        }
        // Handles come from an incrementing counter, so a handle freed earlier is not handed out
        // again by this call.
        const uint32_t handle = core.nextPlugin.fetch_add(1);
        core.plugins.push_back(Plugin{handle, module, addon, file});
        setError(OA_OK);
        return handle;
    } catch (...) {
        // Any exception, such as one from push_back, is reported as OA_ERROR_MEM.
        return failWith(OA_ERROR_MEM, 0u);
    }
}

OA_API const OA_PLUGININFO* OA_PluginGetInfo(OA_PLUGIN handle) {
    Core& core = Core::get();
    std::lock_guard<std::mutex> lock(core.pluginMutex);
    for (const auto& p : core.plugins) {
        if (p.handle == handle) {
            setError(OA_OK);
            return &p.addon->info;
        }
    }
    return failWith(OA_ERROR_HANDLE, static_cast<const OA_PLUGININFO*>(nullptr));
}

OA_API OA_BOOL OA_PluginFree(OA_PLUGIN handle) {
    Core& core = Core::get();
    // The record is copied out under the lock, so freeing channels, unload and dlclose run without
    // holding pluginMutex.
    Plugin gone{};
    {
        std::lock_guard<std::mutex> lock(core.pluginMutex);
        auto it = std::find_if(core.plugins.begin(), core.plugins.end(),
                               [&](const Plugin& p) { return p.handle == handle; });
        if (it == core.plugins.end())
            return failWith(OA_ERROR_HANDLE, 0);
        gone = *it;
        core.plugins.erase(it);
    }
    // Channels the add-on made go first: their functions live in its code.
    for (auto& ch : core.snapshot()) {
        if (ch->isUser && ch->user.plugin == handle)
            core.freeChannel(ch->handle);
    }
    // unload runs before dlclose because its code lives in the module being closed.
    if (gone.addon->unload)
        gone.addon->unload();
    dlclose(gone.module);
    setError(OA_OK);
    return 1;
}

} // extern "C"
