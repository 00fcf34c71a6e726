#pragma once
// The visualization plug-ins a run offers: every "*.svp" file of the plugins folders, in listing
// order, with the display name its module record gives. Listing loads each library only long
// enough to call QueryModule and copy the name; no other plug-in function is called.
#include <string>
#include <vector>

namespace orvel {

struct VisPluginFile {
    std::string path;
    std::string name; // empty when the library does not load or has no QueryModule
};

// The ".svp" files of `folders` (each ending in "/"), each folder's files sorted by name.
std::vector<VisPluginFile> FindVisPlugins(const std::vector<std::string>& folders);

} // namespace orvel
