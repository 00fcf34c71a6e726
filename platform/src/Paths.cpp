/*
 * Works out where the program keeps its files on Linux, always returning folders that end in '/'
 * so callers can append file names directly. The program folder is either a path set through
 * setProgramFolder or, when none is set, the executable's folder. Every other folder derives from
 * it. The data folder is the program folder when that is writable, and otherwise an "orvel/"
 * folder under the XDG config home. Config, playlist and log paths build on the data folder. Cache
 * and runtime folders come from their own XDG variables and are made private to the user. gMutex
 * guards only the override string.
 */
#include "orvel/platform/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel::platform {
namespace fs = std::filesystem;
namespace {

std::mutex gMutex;
// Holds an absolute, slash-terminated path, because setProgramFolder stores it only after
// absolutePath and withSlash.
std::string gProgramFolder; // empty: the executable's folder

// Appends '/' only when it is missing: "a" becomes "a/", "a/" is unchanged, and "" becomes "/".
std::string withSlash(std::string s) {
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

std::string executableFolder() {
    char buf[PATH_MAX];
    // readlink does not NUL-terminate, so the length n builds the string. If it fails, the current
    // directory stands in for the executable's folder.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return withSlash(fs::current_path().string());
    const fs::path exe(std::string(buf, static_cast<size_t>(n)));
    // For example, "/opt/orvel/bin/orvel" gives "/opt/orvel/bin/".
    return withSlash(exe.parent_path().string());
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to /tmp.
    return home && *home ? std::string(home) : std::string("/tmp");
}

std::string xdgFolder(const char* variable, const char* fallbackUnderHome) {
    const char* v = std::getenv(variable);
    // The XDG rules ignore relative paths in these variables.
    if (v && *v == '/')
        return withSlash(v);
    // For example, with XDG_CONFIG_HOME unset and HOME=/home/u, this gives "/home/u/.config/".
    return withSlash(homeFolder() + "/" + fallbackUnderHome);
}

// The folder must exist as a directory and be writable under access(), which checks the real user
// and group IDs.
bool isWritableFolder(const std::string& folder) {
    struct stat st {};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(folder.c_str(), W_OK) == 0;
}

} // namespace

std::string programFolder() {
    std::lock_guard lock(gMutex);
    // Without an override, the executable's folder is looked up again on every call while the lock
    // is held.
    return gProgramFolder.empty() ? executableFolder() : gProgramFolder;
}

void setProgramFolder(const std::string& folder) {
    std::lock_guard lock(gMutex);
    // An empty string clears the override. A relative folder is resolved against the current
    // directory at the time of this call.
    gProgramFolder = folder.empty() ? std::string() : withSlash(absolutePath(folder));
}

std::string dataFolder() {
    const std::string program = programFolder();
    if (isWritableFolder(program))
        return program;
    // Used when the program folder cannot be written to, such as a system-wide install.
    const std::string fallback = xdgFolder("XDG_CONFIG_HOME", ".config") + "orvel/";
    std::error_code ec;
    // Creation errors are ignored, and the path is returned even if the folder could not be made.
    fs::create_directories(fallback, ec);
    chmod(fallback.c_str(), 0700);
    return fallback;
}

std::string configsFolder() {
    const std::string folder = dataFolder() + "configs/";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::string configFile(const std::string& name) {
    return configsFolder() + name;
}

std::string storedPlaylistsFile() {
    return dataFolder() + "playlist.spl";
}

std::string debugLogFile() {
    return dataFolder() + "debug.log";
}

std::vector<std::string> contentFolders(const std::string& name) {
    // The program folder comes first. The data folder is added only when it differs, so a writable
    // program folder yields one entry, e.g. ".../skins/".
    std::vector<std::string> out{withSlash(programFolder() + name)};
    const std::string data = withSlash(dataFolder() + name);
    if (data != out.front())
        out.push_back(data);
    return out;
}

// Creation errors are ignored because the lstat check that follows catches a missing folder. lstat
// also rejects a symlink, since it is not reported as a directory. A folder owned by another user
// is refused, and any group or other permission bits are cleared.
bool ensurePrivateFolder(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0)
        return false;
    return true;
}

std::string cacheFolder() {
    const std::string folder = xdgFolder("XDG_CACHE_HOME", ".cache") + "orvel/";
    // The result is ignored, so the path is returned even when the folder could not be made
    // private.
    ensurePrivateFolder(folder);
    return folder;
}

std::string runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && *runtime == '/')
        folder = withSlash(runtime) + "orvel/";
    else
        folder = "/tmp/orvel-" + std::to_string(geteuid()) + "/";
    ensurePrivateFolder(folder);
    return folder;
}

std::string absolutePath(const std::string& path, const std::string& base) {
    // Anything containing a URL scheme separator passes through untouched.
    if (path.find("://") != std::string::npos)
        return path;
    if (path.empty())
        return path;
    fs::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        // If current_path fails, b is an empty path and p stays relative.
        const fs::path b = base.empty() ? fs::current_path(ec) : fs::path(base);
        p = b / p;
    }
    // Normalises without touching the disk: "/x/a/../b" becomes "/x/b".
    std::string out = p.lexically_normal().string();
    // Keep a trailing separator only where the caller gave one.
    if (out.size() > 1 && out.back() == '/' && path.back() != '/')
        out.pop_back();
    return out;
}

} // namespace orvel::platform
