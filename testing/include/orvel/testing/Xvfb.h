#pragma once
// A private X server (Xvfb) for tests that run real windows: the program under test gets
// DISPLAY=display(), and xdotool / import drive and photograph it.
#include "orvel/testing/Process.h"

#include <string>

namespace orvel::testing {

class XvfbServer {
public:
    // Starts Xvfb on a free display with one 1280x1024x24 screen; started() tells whether it runs.
    XvfbServer();
    ~XvfbServer();

    bool started() const { return !display_.empty(); }
    const std::string& display() const { return display_; } // e.g. ":17"

    // Runs an X client (xdotool, import, xwininfo) against this server.
    RunResult client(const std::vector<std::string>& argv,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Waits for a visible window whose name matches `pattern`; returns its id or "".
    std::string waitForWindow(const std::string& pattern, std::chrono::milliseconds timeout) const;
    // Saves the whole screen as a PNG file.
    bool screenshot(const std::string& pngPath) const;

private:
    BackgroundProcess process_;
    std::string display_;
};

} // namespace orvel::testing
