/*
 * Finds and loads Winamp-style DSP plug-ins from "dsp_*.so" files with dlopen. A file is kept only
 * when it passes IsLoadableObject, loads, exports the header query, returns a header of version
 * DSP_HDRVER and yields a module at index 0. Each failed check closes the handle and returns a
 * text reason. FindWinampDsps collects the loaded plug-ins and, when asked, the reasons for the
 * others. The handles it returns are never closed here.
 */
#include "sound/WinampDspLibrary.h"

#include "sound/PluginFiles.h"

#include <dlfcn.h>

namespace orvel::sound {

bool LoadWinampDsp(const std::string& path, WinampDspPlugin& out, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    std::string notLoadable;
    // This check runs before dlopen, so a file it rejects is never opened and the reason shown is
    // the one this check gives.
    if (!IsLoadableObject(path, &notLoadable))
        return fail(notLoadable);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        return fail(std::string("cannot be loaded: ") + (e ? e : "unknown error"));
    }
    auto query = reinterpret_cast<winampDSPGetHeaderType>(dlsym(handle, WINAMP_DSP_GET_HEADER));
    if (!query) {
        dlclose(handle);
        return fail("does not export " WINAMP_DSP_GET_HEADER);
    }
    winampDSPHeader* header = query();
    if (!header) {
        dlclose(handle);
        return fail("gave no header");
    }
    if (header->version != DSP_HDRVER) {
        // The version is copied out first because the header lives in the library's memory, which
        // dlclose may unmap.
        const int version = header->version;
        dlclose(handle);
        return fail("header version " + std::to_string(version) + " (wants " +
                    std::to_string(DSP_HDRVER) + ")");
    }
    // getModule(0) is called only to prove that a first module exists; its result is not kept.
    if (!header->getModule || !header->getModule(0)) {
        dlclose(handle);
        return fail("has no module");
    }
    out.path = path;
    // A null description falls back to the file's path, so the list never shows an empty line.
    out.description = header->description ? header->description : path;
    out.handle = handle;
    out.header = header;
    return true;
}

std::vector<WinampDspPlugin> FindWinampDsps(const std::vector<std::string>& folders,
                                            std::vector<SkippedPlugin>* skipped) {
    std::vector<WinampDspPlugin> out;
    for (const std::string& folder : folders) {
        for (const std::string& path : FilesIn(folder, "dsp_", ".so")) {
            WinampDspPlugin p;
            std::string why;
            if (LoadWinampDsp(path, p, &why))
                out.push_back(std::move(p));
            else if (skipped)
                skipped->push_back({path, why});
        }
    }
    return out;
}

} // namespace orvel::sound
