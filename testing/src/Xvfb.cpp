/*
 * Starts an Xvfb server on a display number Xvfb picks itself and runs X clients against it. If
 * Xvfb is missing or no number can be read, `display_` stays empty. `client` runs a program with
 * DISPLAY set to that display. `waitForWindow` polls xdotool until a visible window with a
 * matching name appears. `screenshot` captures the root window through ImageMagick's `import`.
 */
#include "orvel/testing/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace orvel::testing {

XvfbServer::XvfbServer() {
    if (!haveProgram("Xvfb"))
        return;
    // Xvfb picks a free display itself and writes its number to the descriptor we give it.
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Only the read end gets close-on-exec; the write end must reach Xvfb, and `keepFds` keeps it
    // open under the same number there.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // `-noreset` keeps the server from resetting when its last client disconnects. `-nolisten tcp`
    // limits it to local connections.
    process_ = BackgroundProcess({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                  "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                                 {}, {}, {fds[1]});
    // With the parent's write end closed, a read sees end of file if Xvfb exits without writing a
    // number.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time up to the newline, and each poll waits at most 10 s; e.g. "99\n"
    // gives display ":99".
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty())
        display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    process_.stop();
}

RunResult XvfbServer::client(const std::vector<std::string>& argv,
                             std::chrono::milliseconds timeout) const {
    return run(argv, timeout, {{"DISPLAY", display_}});
}

// Keeps only the first line when several windows match. Returns an empty string if none appears
// before `timeout`.
std::string XvfbServer::waitForWindow(const std::string& pattern,
                                      std::chrono::milliseconds timeout) const {
    std::string id;
    waitUntil(
        [&] {
            const auto r = client({"xdotool", "search", "--onlyvisible", "--name", pattern});
            if (r.exitCode != 0 || r.output.empty())
                return false;
            id = r.output.substr(0, r.output.find('\n'));
            return true;
        },
        timeout);
    return id;
}

bool XvfbServer::screenshot(const std::string& pngPath) const {
    return client({"import", "-window", "root", pngPath}).exitCode == 0;
}

} // namespace orvel::testing
