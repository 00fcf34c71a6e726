/*
 * Lists the ".svp" plug-in files of each given folder. Each is briefly loaded to read the display
 * name from the record its QueryModule returns, then unloaded.
 */
#include "vis/VisPluginList.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>

namespace orvel {
namespace {

// The start of the module record a visualization plug-in's QueryModule returns: its version,
// then the address of its display name. The rest belongs to the plug-in host.
struct VisModulePrefix {
    unsigned int version;
    const char* name;
};
using QueryModuleProc = VisModulePrefix* (*)();

// RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here and gets
// an empty name. RTLD_LOCAL keeps its symbols out of later lookups.
std::string ModuleName(const std::string& path) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return {};
    std::string name;
    if (auto query = reinterpret_cast<QueryModuleProc>(dlsym(library, "QueryModule"))) {
        const VisModulePrefix* record = query();
        // The name is copied into a std::string before dlclose, because the text lives in the
        // library's memory.
        if (record && record->name)
            name = record->name;
    }
    dlclose(library);
    return name;
}

} // namespace

std::vector<VisPluginFile> FindVisPlugins(const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    std::vector<VisPluginFile> found;
    for (const std::string& folder : folders) {
        std::vector<std::string> paths;
        std::error_code ec;
        // Any error, such as a missing folder, just ends this folder's listing with no files.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            std::string extension = p.extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // The extension is compared in lower case, so "A.SVP" matches. The regular-file check
            // skips directories whose names end in ".svp".
            if (extension == ".svp" && it->is_regular_file(ec))
                paths.push_back(p.string());
        }
        // Sorting per folder makes the order independent of directory order. Folders keep the
        // order given, and the same file reached through two folders is listed twice.
        std::sort(paths.begin(), paths.end());
        for (const std::string& path : paths)
            found.push_back({path, ModuleName(path)});
    }
    return found;
}

} // namespace orvel
