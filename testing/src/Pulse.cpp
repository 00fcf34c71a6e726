/*
 * Runs a private PulseAudio daemon with a null sink for tests and records what is played into it.
 * `start` launches the daemon as a BackgroundProcess listening on a unix socket inside the
 * temporary directory with anonymous auth. It then retries `pactl set-default-sink` until the
 * daemon answers. Clients reach it through `clientEnvironment`, or through `exportToThisProcess`
 * for code in the test process itself. A Recording runs parec on the sink's monitor into a raw
 * file, and its `stop` returns the captured 16-bit samples.
 */
#include "orvel/testing/Pulse.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace orvel::testing {

PulseServer::PulseServer(std::string sinkName) : sink_(std::move(sinkName)) {}

// Resetting in the body stops the daemon before any member is destroyed, whatever order the
// members are declared in.
PulseServer::~PulseServer() {
    server_.reset();
}

std::string PulseServer::address() const {
    return "unix:" + (dir_.path() / "native").string();
}

std::map<std::string, std::string> PulseServer::clientEnvironment() const {
    return {{"PULSE_SERVER", address()},
            {"XDG_RUNTIME_DIR", (dir_.path() / "client").string()},
            {"PULSE_COOKIE", (dir_.path() / "cookie").string()}};
}

// Overwrites existing values. Later `run` and BackgroundProcess children inherit these too,
// because spawning merges the current `environ`.
void PulseServer::exportToThisProcess() const {
    for (const auto& [k, v] : clientEnvironment())
        setenv(k.c_str(), v.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
}

std::string PulseServer::log() const {
    return readFile(dir_.path() / "pulse.log");
}

// Returns false without launching anything when any of the three programs is missing.
bool PulseServer::start(std::chrono::milliseconds timeout) {
    if (!haveProgram("pulseaudio") || !haveProgram("pactl") || !haveProgram("parec"))
        return false;
    const auto runtime = dir_.path() / "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(dir_.path() / "client");
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::filesystem::permissions(dir_.path() / "client", std::filesystem::perms::owner_all);
    // HOME and XDG_RUNTIME_DIR point inside the temporary directory so the daemon keeps no state
    // in the user's home. The cookie path is the same one given to clients.
    const std::map<std::string, std::string> env = {
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"HOME", dir_.path().string()},
        {"PULSE_COOKIE", (dir_.path() / "cookie").string()}};
    // `-n` skips the default startup script, so only the modules loaded here exist: the socket, a
    // stereo 44100 Hz null sink and module-always-sink. `--exit-idle-time=-1` keeps the daemon
    // alive while it has no clients.
    server_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                 "--use-pid-file=no", "--disable-shm=yes", "-L",
                                 "module-native-protocol-unix auth-anonymous=1 socket=" +
                                     (dir_.path() / "native").string(),
                                 "-L",
                                 "module-null-sink sink_name=" + sink_ + " rate=44100 channels=2",
                                 "-L", "module-always-sink"},
        (dir_.path() / "pulse.log").string(), env);
    const auto clientEnv = clientEnvironment();
    // Each attempt runs pactl with its own 3 s limit. If `timeout` passes first, start returns
    // false, but the daemon stays up until this object is destroyed.
    return waitUntil(
        [&] {
            return run({"pactl", "-s", address(), "set-default-sink", sink_},
                       std::chrono::seconds(3), clientEnv)
                       .exitCode == 0;
        },
        timeout);
}

// parec starts as soon as the Recording is constructed and writes raw s16le frames to `path`; its
// own output goes to `path + ".log"`.
PulseServer::Recording::Recording(const PulseServer& server, const std::string& path, uint32_t rate,
                                  uint32_t channels)
    : path_(path),
      process_({"parec", "-s", server.address(), "-d", server.monitor(), "--format=s16le",
                "--rate=" + std::to_string(rate), "--channels=" + std::to_string(channels),
                "--latency-msec=20", "--raw", path},
               path + ".log", server.clientEnvironment()) {}

// SIGINT goes first so parec can write out what it has buffered. Only if it has not exited within
// 5 s does `stop()` escalate to SIGTERM and then SIGKILL.
std::vector<int16_t> PulseServer::Recording::stop() {
    process_.kill(SIGINT);
    if (!process_.wait(std::chrono::seconds(5)))
        process_.stop();
    const std::string bytes = readFile(path_); // raw samples (parec's WAV writer loses its tail)
    // Two bytes per sample, so an odd trailing byte is dropped; e.g. 44101 bytes give 22050
    // samples.
    std::vector<int16_t> out(bytes.size() / 2);
    if (!out.empty()) // nothing recorded yet: no samples
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// The pre-increment numbers files from 1 (rec1, rec2, …), so recordings from one server never
// share a file.
std::unique_ptr<PulseServer::Recording> PulseServer::record(uint32_t rate, uint32_t channels) {
    const std::string path =
        (dir_.path() / ("rec" + std::to_string(++recordings_) + ".wav")).string();
    return std::make_unique<Recording>(*this, path, rate, channels);
}

} // namespace orvel::testing
