/*
 * Implements the hand-off wire format and the sending side. Records are a little-endian kind and
 * byte count followed by the bytes, sent over a Unix stream socket whose peer must run as the same
 * user, and parsed bit by bit from a growing buffer. handOffToRunningPlayer retries the connection
 * until its deadline, sends the arguments one at a time waiting for each reply, then sends the
 * restore request. InstanceLock decides which process is the running player by holding an
 * exclusive lock on a file.
 */
#include "app/HandOff.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace orvel {
namespace {

void putU32(std::string& out, std::uint32_t v) {
    // Least significant byte first, so 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Callers must already have checked that four bytes exist from position at.
std::uint32_t getU32(const std::string& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(
                 static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]))
             << (8 * i);
    return v;
}

// An 8-byte header, then the payload: the argument "ab" arrives here as "ab" plus NUL and encodes
// as 00 00 00 00 03 00 00 00 'a' 'b' NUL, 11 bytes in all.
std::string encode(HandOffKind kind, const std::string& payload) {
    std::string out;
    putU32(out, static_cast<std::uint32_t>(kind));
    putU32(out, static_cast<std::uint32_t>(payload.size()));
    out += payload;
    return out;
}

void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

bool sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of zero is treated as failure; the loop would otherwise never end.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool receiveAll(int fd, char* out, std::size_t size, std::chrono::milliseconds timeout) {
    // One deadline covers all the reads, so a trickle of bytes cannot stretch the wait.
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::size_t done = 0;
    while (done < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        const ssize_t n = recv(fd, out + done, size - done, 0);
        // Zero means the peer closed before all the bytes came.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

enum class Reach { Connected, NotYet, Refused };

// A connected socket to a player of this user in `fd`; Refused when the listener belongs to
// someone else (no point trying again), NotYet when nobody listens yet.
Reach connectToPlayer(const std::string& socketPath, int& fd, std::string* error) {
    fd = -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path needs room for the closing NUL, which the copy below includes.
    if (socketPath.size() >= sizeof addr.sun_path) {
        setError(error, "the socket path is too long: " + socketPath);
        return Reach::Refused;
    }
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Treated as worth retrying, like a missing listener.
    if (s < 0)
        return Reach::NotYet;
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        setError(error, std::string("cannot reach the running player: ") + std::strerror(errno));
        close(s);
        return Reach::NotYet;
    }
    ucred peer{};
    socklen_t len = sizeof peer;
    // The peer credentials are the listener's, so a socket file set up by another user is
    // rejected.
    if (getsockopt(s, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != geteuid()) {
        setError(error, "the process listening at " + socketPath + " belongs to another user");
        close(s);
        return Reach::Refused;
    }
    fd = s;
    return Reach::Connected;
}

} // namespace

TakeResult takeHandOffRecord(std::string& buffer, HandOffRecord& out) {
    // The 8-byte header is checked before the body arrives, so a bad kind or an oversized count is
    // refused without waiting for its bytes.
    if (buffer.size() < 8)
        return TakeResult::NeedMore;
    const std::uint32_t kind = getU32(buffer, 0);
    const std::uint32_t count = getU32(buffer, 4);
    if (kind > static_cast<std::uint32_t>(HandOffKind::Restore) || count > kMaxHandOffRecord)
        return TakeResult::Invalid;
    // Written as a subtraction so that 8 + count cannot overflow; with a header count of 3 and 10
    // bytes buffered, 2 < 3 asks for more.
    if (buffer.size() - 8 < count)
        return TakeResult::NeedMore;
    out.kind = static_cast<HandOffKind>(kind);
    // Only the bytes the record counts, and only up to the first NUL among them.
    const char* data = buffer.data() + 8;
    const void* nul = std::memchr(data, '\0', count);
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : count;
    out.text.assign(data, length);
    // The whole counted record is consumed even when the text stopped at an earlier NUL.
    buffer.erase(0, 8 + static_cast<std::size_t>(count));
    return TakeResult::Record;
}

std::string encodeHandOffArgument(const std::string& argument) {
    return encode(HandOffKind::Argument, argument + '\0');
}

std::string encodeHandOffRestore() {
    return encode(HandOffKind::Restore, {});
}

bool handOffToRunningPlayer(const std::string& socketPath,
                            const std::vector<std::string>& arguments,
                            std::chrono::milliseconds timeout, std::string* error) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    int fd = -1;
    for (;;) {
        const Reach reach = connectToPlayer(socketPath, fd, error);
        // Stops on Connected or Refused, or once the deadline passes; error then holds the last
        // attempt's reason.
        if (reach != Reach::NotYet || std::chrono::steady_clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (fd < 0)
        return false;
    bool ok = true;
    for (const auto& argument : arguments) {
        char reply[4];
        if (!sendAll(fd, encodeHandOffArgument(argument)) ||
            !receiveAll(fd, reply, sizeof reply, std::chrono::seconds(30))) {
            setError(error, "the running player did not take the argument " + argument);
            ok = false;
            break;
        }
    }
    if (ok && !sendAll(fd, encodeHandOffRestore())) {
        setError(error, "the running player did not take the restore request");
        ok = false;
    }
    if (ok) {
        // Wait for the player to close its end, so the request is known to be read.
        shutdown(fd, SHUT_WR);
        char byte;
        receiveAll(fd, &byte, 1, std::chrono::seconds(5));
    }
    close(fd);
    return ok;
}

std::string handOffSocketPath(const std::string& runtimeFolder) {
    return runtimeFolder + "player.sock";
}

std::string instanceLockPath(const std::string& runtimeFolder) {
    return runtimeFolder + "instance.lock";
}

InstanceLock::~InstanceLock() {
    release();
}

bool InstanceLock::tryAcquire(const std::string& lockPath) {
    if (fd_ >= 0)
        return true;
    // O_NOFOLLOW refuses a symbolic link at the lock path; O_CLOEXEC keeps programs started later
    // from inheriting the descriptor, and with it the lock.
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB makes a lock held by another process fail at once instead of blocking.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void InstanceLock::release() {
    if (fd_ >= 0) {
        // Closing the descriptor drops the flock lock.
        close(fd_);
        fd_ = -1;
    }
}

} // namespace orvel
