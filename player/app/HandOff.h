#pragma once
// Handing a second process's command line to the player that is already running.
//
// The running player listens on a local socket in the user's private runtime folder. A second
// process sends one record per argument, in order, waiting for each reply, then a restore
// request, and ends. Records: a 32-bit kind (0 argument, 1 restore request), a 32-bit byte count
// and that many bytes; an argument's bytes are its text followed by a NUL. Each argument gets a
// 32-bit reply: the receiver's result. All numbers are little-endian.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace orvel {

enum class HandOffKind : std::uint32_t { Argument = 0, Restore = 1 };

struct HandOffRecord {
    HandOffKind kind = HandOffKind::Argument;
    std::string text; // an argument, read up to its first NUL within the byte count
};

enum class TakeResult { NeedMore, Record, Invalid };

// Longest record accepted; a longer one is refused and the connection dropped.
constexpr std::uint32_t kMaxHandOffRecord = 1u << 20;

// Takes the first complete record off the front of `buffer`.
TakeResult takeHandOffRecord(std::string& buffer, HandOffRecord& out);
std::string encodeHandOffArgument(const std::string& argument);
std::string encodeHandOffRestore();

// What the running player does with handed-over records. The playlist window takes the
// arguments (each one replaces the current playlist and is played; the answer is the row count
// minus one); the main window takes the restore request.
class HandOffTarget {
public:
    virtual ~HandOffTarget() = default;
    virtual int handOverArgument(const std::string& argument) = 0;
    virtual void restoreRequest() = 0;
};

// The second process's side: connects to `socketPath` (retrying until `timeout`), checks that
// the player at the other end runs as this user, sends the arguments and the restore request.
// False with a reason when the player could not be reached.
bool handOffToRunningPlayer(const std::string& socketPath,
                            const std::vector<std::string>& arguments,
                            std::chrono::milliseconds timeout, std::string* error = nullptr);

// Files of the hand-off in the private runtime folder.
std::string handOffSocketPath(const std::string& runtimeFolder);
std::string instanceLockPath(const std::string& runtimeFolder);

// The single-instance lock: an exclusive lock on a file of the runtime folder, taken atomically
// and released by the system when the process ends, however it ends.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now holds the lock (or already held it).
    bool tryAcquire(const std::string& lockPath);
    bool held() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
};

} // namespace orvel
