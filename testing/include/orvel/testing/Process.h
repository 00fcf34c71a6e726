#pragma once
// Starting real programs from tests: fixture makers (ffmpeg, sox, python3), servers (icecast2,
// pulseaudio, Xvfb) and the program itself. Always an argument list, never a shell.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace orvel::testing {

struct RunResult {
    int exitCode = -1;  // -1 when it did not end in time or could not start
    std::string output; // standard output and standard error, interleaved
};

// Runs a program to its end (or kills it after `timeout`) and returns what it printed.
RunResult run(const std::vector<std::string>& argv,
              std::chrono::milliseconds timeout = std::chrono::seconds(120),
              const std::map<std::string, std::string>& env = {});

// True when the program is found on PATH.
bool haveProgram(const std::string& name);

// A program running in the background for the length of a test. Its output goes to `logPath`
// (or /dev/null). The destructor stops it: SIGTERM, then SIGKILL after two seconds.
class BackgroundProcess {
public:
    BackgroundProcess() = default;
    // `keepFds` are descriptors the program inherits (all others are closed on exec).
    BackgroundProcess(const std::vector<std::string>& argv, const std::string& logPath = {},
                      const std::map<std::string, std::string>& env = {},
                      const std::vector<int>& keepFds = {});
    ~BackgroundProcess();
    BackgroundProcess(BackgroundProcess&& other) noexcept;
    BackgroundProcess& operator=(BackgroundProcess&& other) noexcept;
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running();
    // Sends a signal (SIGKILL by default) without waiting.
    void kill(int signal = 9);
    // Stops the program and waits for it; returns its exit status or nullopt when killed.
    std::optional<int> stop();
    // Waits up to `timeout` for it to end by itself.
    std::optional<int> wait(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Polls `ready` every 20 ms until it answers true or `timeout` passes.
template <class Pred> bool waitUntil(Pred ready, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        struct timespec ts {
            0, 20'000'000
        };
        nanosleep(&ts, nullptr);
    }
    return true;
}

// A free TCP port on 127.0.0.1 (bound and released; good enough for test servers).
int freeLoopbackPort();

} // namespace orvel::testing
