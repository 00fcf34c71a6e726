/*
 * Makes a private copy of a program folder inside a temporary directory and prepares what is
 * needed to run it on an Xvfb display. The constructor copies the folder and removes the `configs`
 * folder, `playlist.spl` and `debug.log` from the copy, so each test starts without stored state.
 * `env` points DISPLAY and the XDG folders into the temporary directory. `writeSettings` writes a
 * fresh INI file into the copy, and `windowGeometry` reads a window's position and size through
 * xdotool.
 */
#include "orvel/testing/ProgramCopy.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace orvel::testing {

// The trailing slash in "orvel/" lets later code append names directly, as in `folder +
// "configs"`. This form of `fs::copy` throws on failure.
ProgramCopy::ProgramCopy(const std::string& distFolder) : folder(dir.file("orvel/")) {
    fs::copy(distFolder, folder, fs::copy_options::recursive);
    fs::remove_all(folder + "configs");
    fs::remove(folder + "playlist.spl");
    fs::remove(folder + "debug.log");
    fs::create_directories(dir.file("runtime"));
    // `owner_all` with the default replace option leaves the runtime directory at mode 0700, with
    // no group or other bits.
    fs::permissions(dir.file("runtime"), fs::perms::owner_all);
}

std::map<std::string, std::string> ProgramCopy::env(const XvfbServer& x) const {
    return {{"DISPLAY", x.display()},
            {"XDG_RUNTIME_DIR", dir.file("runtime")},
            {"XDG_CONFIG_HOME", dir.file("config")},
            {"XDG_CACHE_HOME", dir.file("cache")},
            {"QT_QPA_PLATFORM", "xcb"}};
}

// Replaces any existing file with one `[Settings]` section using CRLF line ends; keys come out in
// map order, e.g. {"volume": "50"} gives "volume=50\r\n". Returns whether the final flush left the
// stream good.
bool ProgramCopy::writeSettings(const std::map<std::string, std::string>& keys) const {
    fs::create_directories(folder + "configs");
    std::ofstream out(folder + "configs/orvel.ini", std::ios::binary | std::ios::trunc);
    out << "[Settings]\r\n";
    for (const auto& [key, value] : keys)
        out << key << "=" << value << "\r\n";
    return static_cast<bool>(out.flush());
}

// Parses lines such as "WIDTH=640". A value that is not a number reads as 0 through `atoi`. Fields
// whose line is missing, for example when xdotool fails, keep WindowGeometry's defaults.
WindowGeometry windowGeometry(const XvfbServer& x, const std::string& window) {
    const auto r = x.client({"xdotool", "getwindowgeometry", "--shell", window});
    WindowGeometry g;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X")
            g.x = value;
        else if (key == "Y")
            g.y = value;
        else if (key == "WIDTH")
            g.width = value;
        else if (key == "HEIGHT")
            g.height = value;
    }
    return g;
}

} // namespace orvel::testing
