#pragma once
// Where Orvel's files live.
//
// The program folder is the folder of the running `orvel` executable, with a trailing "/"; every
// relative path of the program resolves against it. When that folder cannot be written (a
// system-wide install), the files the program writes (configs/, playlist.spl, debug.log) live in
// $XDG_CONFIG_HOME/orvel/ instead, and skins, languages and plug-ins are looked up in both places.
#include <string>
#include <vector>

namespace orvel::platform {

// Folder of the executable (or the one set by setProgramFolder), ending in "/".
std::string programFolder();
// For tests and tools: makes `folder` the program folder ("" returns to the executable's).
void setProgramFolder(const std::string& folder);

// Folder for the files the program writes, ending in "/": the program folder when it is
// writable, otherwise $XDG_CONFIG_HOME/orvel/ (~/.config/orvel/), created with mode 0700.
std::string dataFolder();

// dataFolder() + "configs/" (created when missing) and files inside it.
std::string configsFolder();
std::string configFile(const std::string& name); // e.g. "orvel.ini"
// dataFolder() + "playlist.spl"; dataFolder() + "debug.log".
std::string storedPlaylistsFile();
std::string debugLogFile();

// Folders searched for read-only content such as "skins", "Languages", "plugins": the program
// folder's one, then the data folder's one when it differs. Each ends in "/".
std::vector<std::string> contentFolders(const std::string& name);

// Private per-user folders (mode 0700), created on demand, each ending in "/":
// $XDG_CACHE_HOME/orvel/ and $XDG_RUNTIME_DIR/orvel/ (or a checked /tmp/orvel-<uid>/).
std::string cacheFolder();
std::string runtimeFolder();

// Creates `folder` (and parents) with mode 0700 when missing, then checks that it is a real
// folder (not a link) owned by this user with no access for others, tightening the mode when it
// is ours. False when the folder cannot be trusted.
bool ensurePrivateFolder(const std::string& folder);

// Absolute, normalised form of `path` against `base` (the current folder when empty); URLs
// (anything with "://") are returned unchanged.
std::string absolutePath(const std::string& path, const std::string& base = {});

} // namespace orvel::platform
