/*
 * Loads the companion shared library once, fills the public entry-point pointers by symbol name
 * and keeps a view of its resource image. The two wrappers call entry points and free the strings
 * those return. Any entry point may be null when its symbol is absent, so the wrappers check
 * before calling.
 */
#include "app/CompanionLibrary.h"

#include "orvel/platform/Paths.h"

#include <cstdlib>
#include <dlfcn.h>

namespace orvel {
namespace {

template <class T> T lookup(void* handle, const char* name) {
    // dlsym yields null for a missing symbol, so that pointer stays null.
    return reinterpret_cast<T>(dlsym(handle, name));
}

} // namespace

std::string CompanionLibrary::defaultPath() {
    return platform::programFolder() + "core/liborvel.so";
}

bool CompanionLibrary::load(const std::string& path, std::string* error) {
    if (handle_)
        return true;
    // RTLD_NOW resolves every symbol at load time, so unresolved dependencies fail here instead of
    // at a later call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        if (error) {
            const char* reason = dlerror();
            *error = reason ? reason : "cannot load " + path;
        }
        return false;
    }
    ShowNotifier = lookup<ShowNotifierProc>(handle_, "ShowNotifier");
    ShowTagInfo = lookup<ShowTagInfoProc>(handle_, "ShowTagInfo");
    ShowAbout = lookup<ShowAboutProc>(handle_, "ShowAbout");
    ShowHot = lookup<ShowHotProc>(handle_, "ShowHot");
    Orvel_GetFileInfo = lookup<OrvelGetFileInfoProc>(handle_, "Orvel_GetFileInfo");
    GetWinampSkinPath = lookup<GetWinampSkinPathProc>(handle_, "GetWinampSkinPath");
    if (auto image = lookup<OrvelGetResourceImageProc>(handle_, "Orvel_GetResourceImage")) {
        const void* data = nullptr;
        size_t size = 0;
        if (image(&data, &size) && data)
            resources_ = std::string_view(static_cast<const char*>(data), size);
    }
    return true;
}

std::string CompanionLibrary::winampSkinPath(const std::string& archive) const {
    if (!GetWinampSkinPath)
        return {};
    char* path = nullptr;
    GetWinampSkinPath(&path, archive.c_str());
    std::string out = path ? path : "";
    // The library allocates the string and it is released with free; a null result reads as "".
    std::free(path);
    return out;
}

double CompanionLibrary::fileLength(const std::string& fileName) const {
    if (!Orvel_GetFileInfo)
        return 0;
    // Pointers start null, so the frees below are harmless when the library fills in nothing.
    TOrvelInfo info{nullptr, nullptr, 0};
    Orvel_GetFileInfo(fileName.c_str(), &info);
    std::free(info.fileName);
    std::free(info.text);
    return info.length;
}

} // namespace orvel
