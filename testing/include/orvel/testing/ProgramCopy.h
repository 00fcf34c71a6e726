#pragma once
// A private copy of the built program folder for one test: the test may change its settings and
// files, and the program runs from it under a private X server with private runtime, config and
// cache folders.
#include "orvel/testing/TempDir.h"
#include "orvel/testing/Xvfb.h"

#include <map>
#include <string>

namespace orvel::testing {

class ProgramCopy {
public:
    // Copies `distFolder` (the build's program folder) without what earlier runs wrote there
    // (configs/, playlist.spl, debug.log).
    explicit ProgramCopy(const std::string& distFolder);

    TempDir dir;
    std::string folder; // the copy, ending in "/"; the program is folder + "orvel"

    // The environment for a run on `x`.
    std::map<std::string, std::string> env(const XvfbServer& x) const;
    // Writes configs/orvel.ini with these keys in section "Settings".
    bool writeSettings(const std::map<std::string, std::string>& keys) const;
};

// Position and size of a window, from xdotool.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};
WindowGeometry windowGeometry(const XvfbServer& x, const std::string& window);

} // namespace orvel::testing
