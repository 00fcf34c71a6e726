#pragma once
// The player's binding of the companion library core/liborvel.so: loaded once by file name at
// start-up, its entry points looked up by name. It stays loaded for the whole run.
#include "orvel/companion.h"

#include <string>
#include <string_view>

namespace orvel {

class CompanionLibrary {
public:
    // Loads `path` (normally the program folder's core/liborvel.so). False with the loader's
    // reason when the library is missing or damaged; the entry points then stay null.
    bool load(const std::string& path, std::string* error = nullptr);
    bool loaded() const { return handle_ != nullptr; }

    ShowNotifierProc ShowNotifier = nullptr;
    ShowTagInfoProc ShowTagInfo = nullptr;
    ShowAboutProc ShowAbout = nullptr;
    ShowHotProc ShowHot = nullptr;
    OrvelGetFileInfoProc Orvel_GetFileInfo = nullptr;
    GetWinampSkinPathProc GetWinampSkinPath = nullptr;

    // The library's resource image (splash, logos, the default skin); empty when it has none.
    std::string_view resourceImage() const { return resources_; }

    // GetWinampSkinPath with the string handling done: the unpacked folder, or "" on failure.
    std::string winampSkinPath(const std::string& archive) const;
    // Orvel_GetFileInfo's length in whole seconds.
    double fileLength(const std::string& fileName) const;

    static std::string defaultPath(); // program folder + "core/liborvel.so"

private:
    void* handle_ = nullptr;
    std::string_view resources_;
};

} // namespace orvel
