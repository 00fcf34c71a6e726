/*
 * Launches and supervises child processes for tests. `spawn` gives the child the parent's
 * environment merged with overrides and stdin from /dev/null. It sends stdout and stderr to one
 * descriptor and starts the child in a new process group, so signalling `-pid` also reaches
 * anything it starts. `run` gathers that output through a pipe until a deadline and then reaps the
 * child. `BackgroundProcess` owns a long-lived child and clears its pid once reaped, keeping the
 * decoded exit status. `freeLoopbackPort` asks the kernel for an unused loopback port.
 */
#include "orvel/testing/Process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvel::testing {
namespace {

// Parses `environ` into a map keyed by name, dropping entries without '='. Entries of `extra` then
// overwrite same-named ones, so the result is sorted by name with one entry per name; e.g.
// PATH=/bin plus {PATH: /x} yields "PATH=/x".
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> all;
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq)
            all[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [k, v] : extra)
        all[k] = v;
    std::vector<std::string> out;
    out.reserve(all.size());
    for (const auto& [k, v] : all)
        out.push_back(k + "=" + v);
    return out;
}

// The returned pointers point into `strings`, so that vector must outlive their use and must not
// grow or be reassigned meanwhile. The trailing nullptr is the terminator argv and envp arrays
// need.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts argv with stdout and stderr on `outFd` (or /dev/null when -1), in its own process group.
pid_t spawn(const std::vector<std::string>& argv, int outFd,
            const std::map<std::string, std::string>& env, const std::vector<int>& keepFds = {}) {
    if (argv.empty())
        return -1;
    // Copied because `pointers` needs non-const strings to obtain `char*` from `data()`.
    std::vector<std::string> args = argv;
    std::vector<std::string> envStrings = mergedEnvironment(env);
    auto argp = pointers(args);
    auto envp = pointers(envStrings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads /dev/null, so a program that reads stdin sees end of input at once instead
    // of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) {
        // Both streams go to the same descriptor, so stdout and stderr text interleave in one
        // stream.
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    for (const int fd : keepFds)
        posix_spawn_file_actions_adddup2(&actions, fd, fd); // clears close-on-exec
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Process group 0 makes the child the leader of a new group whose id equals its pid; every
    // `::kill(-pid, …)` in this file relies on that. Setting an empty signal mask means the child
    // starts with no blocked signals, whatever the caller had blocked.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    pid_t pid = -1;
    // `posix_spawnp` returns an error number rather than setting errno; any failure is reported to
    // callers only as pid -1.
    if (posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
}

// Only a normal exit yields a code; a child ended by a signal gives nullopt.
std::optional<int> decode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return std::nullopt;
}

} // namespace

// Returns the default RunResult if the pipe cannot be made. If the start fails, only `output`
// carries a message. On timeout the process group is killed and `exitCode` is left unset.
RunResult run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
              const std::map<std::string, std::string>& env) {
    RunResult result;
    int fds[2];
    // Both ends are close-on-exec, so the child gets the write end only through the dup2 onto
    // descriptors 1 and 2.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    const pid_t pid = spawn(argv, fds[1], env);
    // The parent must drop its own write end, or `read` could never return 0. The loop would then
    // always run until the timeout.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        result.output = "cannot start " + (argv.empty() ? std::string() : argv[0]);
        return result;
    }
    const auto end = std::chrono::steady_clock::now() + timeout;
    char buf[4096];
    bool timedOut = false;
    for (;;) {
        // The remaining time is recomputed on each pass; e.g. with a 3000 ms timeout and 1200 ms
        // already spent, poll waits at most 1800 ms. The cast truncates, so less than 1 ms left
        // counts as a timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        // r == 0 means the deadline passed with no data and counts as a timeout. Any other poll
        // error just stops reading.
        if (r <= 0) {
            timedOut = r == 0;
            break;
        }
        // 0 means end of file: every holder of the write end, including processes the child
        // started, has closed it.
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        result.output.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    // Killing the whole group also ends descendants that may still hold the pipe.
    if (timedOut)
        ::kill(-pid, SIGKILL);
    int status = 0;
    // Blocks until the child is reaped, retrying on EINTR, so no zombie is left. After a timeout
    // this follows the SIGKILL above.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!timedOut)
        result.exitCode = decode(status).value_or(-1);
    return result;
}

// The name is passed as `$0`, not spliced into the script, so the shell does not parse it as code.
// `command -v` exits 0 only when the name resolves.
bool haveProgram(const std::string& name) {
    return run({"sh", "-c", "command -v \"$0\"", name}, std::chrono::seconds(10)).exitCode == 0;
}

// An empty `logPath`, or an `open` that fails, leaves fd at -1, so the child's output goes to
// /dev/null. The log is appended to, not truncated. The parent's copy is closed after spawning
// because the child holds its own duplicate. A failed spawn stores pid -1, so `running()` is
// false.
BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::string& logPath,
                                     const std::map<std::string, std::string>& env,
                                     const std::vector<int>& keepFds) {
    int fd = -1;
    if (!logPath.empty())
        fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid_ = spawn(argv, fd, env, keepFds);
    if (fd >= 0)
        close(fd);
}

BackgroundProcess::~BackgroundProcess() {
    stop();
}

// The source's pid is cleared so that its destructor's `stop()` does not signal a child it no
// longer owns.
BackgroundProcess::BackgroundProcess(BackgroundProcess&& other) noexcept
    : pid_(other.pid_), status_(other.status_) {
    other.pid_ = -1;
}

// The child owned so far is stopped before this object takes over the other one.
BackgroundProcess& BackgroundProcess::operator=(BackgroundProcess&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = other.pid_;
        status_ = other.status_;
        other.pid_ = -1;
    }
    return *this;
}

// Polls without blocking. When the child has been reaped, the decoded status is kept and pid_
// becomes -1. From then on `running` is false and `wait`/`stop` return the stored status.
bool BackgroundProcess::running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = decode(status);
        pid_ = -1;
        return false;
    }
    return true;
}

// Signals the whole process group; does nothing once the child has been reaped or never started.
void BackgroundProcess::kill(int signal) {
    if (pid_ > 0)
        ::kill(-pid_, signal);
}

// Returns nullopt if the child is still running after `timeout`, and also when it was ended by a
// signal.
std::optional<int> BackgroundProcess::wait(std::chrono::milliseconds timeout) {
    waitUntil([this] { return !running(); }, timeout);
    return pid_ > 0 ? std::nullopt : status_;
}

// First SIGTERM to the group with a 2 s grace period polled through `running()`. If the child is
// still alive, the group gets SIGKILL and a blocking reap, and the status is cleared, so a forced
// stop reports nullopt. If the child was already reaped, the stored status is returned unchanged.
std::optional<int> BackgroundProcess::stop() {
    if (pid_ <= 0)
        return status_;
    ::kill(-pid_, SIGTERM);
    if (!waitUntil([this] { return !running(); }, std::chrono::seconds(2))) {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        status_.reset();
    }
    return status_;
}

int freeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int port = -1;
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

} // namespace orvel::testing
