#pragma once
// Checks made before a plug-in file is handed to the dynamic loader, so that a file that cannot
// be loaded into this process is left out with a reason instead of a loader error.
#include <string>
#include <vector>

namespace orvel::sound {

// True when `path` is a shared object (ELF) built for this process's class and machine;
// otherwise false with the reason in `why`.
bool IsLoadableObject(const std::string& path, std::string* why);

// Regular files of `folder` whose names start with `prefix` and end with `suffix`, sorted by
// name. Nothing when the folder does not exist.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& prefix,
                                 const std::string& suffix);

} // namespace orvel::sound
