/*
 * Tests the single-instance hand-off: the record format read by takeHandOffRecord, a HandOffServer
 * that receives a second process's arguments over a Unix socket in a private runtime folder, the
 * InstanceLock that lets only one process hold the player's place, and the refusal of a peer
 * running as another user, in both directions. RecordingTarget logs each call the server makes.
 * spinUntil pumps the Qt event loop on the test thread so the server can accept and read while the
 * test waits.
 */
#include "app/HandOff.h"
#include "app/HandOffServer.h"

#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orvel;
using orvel::testing::TempDir;

namespace {

struct RecordingTarget : HandOffTarget {
    std::vector<std::string> events;
    // Answers the index of the entry just recorded: 0 for the first argument, 1 for the second.
    int handOverArgument(const std::string& argument) override {
        events.push_back("arg:" + argument);
        return static_cast<int>(events.size()) - 1;
    }
    void restoreRequest() override { events.push_back("restore"); }
};

// Processes Qt events until `done` or the time runs out.
template <class Pred> bool spinUntil(Pred done, std::chrono::milliseconds timeout) {
    return orvel::testing::waitUntil(
        [&] {
            // Lets queued work on this thread run for up to 20 ms between checks of the predicate.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return done();
        },
        timeout);
}

// A runtime folder as the player makes it: private to this user.
struct Runtime {
    TempDir dir;
    std::string folder = dir.file("orvel/");
    // Mode 0700 makes the folder reachable only by its owner, as the player's own runtime folder
    // is.
    Runtime() { EXPECT_EQ(mkdir(folder.c_str(), 0700), 0); }
    std::string socket() const { return handOffSocketPath(folder); }
};

} // namespace

TEST(HandOffRecords, AreReadWithinTheirByteCountUpToTheFirstNul) {
    struct Case {
        std::string bytes;
        TakeResult result;
        std::string text;
        std::size_t left;
    };
    const std::string header0 = std::string("\0\0\0\0", 4);
    // Each case traces one buffer: the record reads only as many bytes as its count names and its
    // text stops at the first NUL, so in the second case five bytes "ab\0cd" are taken, the text
    // is "ab" and "EXTRA" leaves 5 bytes behind. On NeedMore and Invalid the buffer stays whole
    // (11 and 8 bytes).
    const Case cases[] = {
        {encodeHandOffArgument("/music/a.mp3"), TakeResult::Record, "/music/a.mp3", 0},
        {header0 + std::string("\x05\0\0\0", 4) + std::string("ab\0cdEXTRA", 10),
         TakeResult::Record, "ab", 5},
        {header0 + std::string("\x03\0\0\0", 4) + "abcdef", TakeResult::Record, "abc", 3}, // no NUL
        {header0 + std::string("\x00\0\0\0", 4), TakeResult::Record, "", 0},
        {header0 + std::string("\x09\0\0\0", 4) + "abc", TakeResult::NeedMore, "", 11},
        {header0.substr(0, 3), TakeResult::NeedMore, "", 3},
        {std::string("\x07\0\0\0\0\0\0\0", 8), TakeResult::Invalid, "", 8},
        {header0 + std::string("\xff\xff\xff\xff", 4), TakeResult::Invalid, "", 8},
    };
    for (const auto& c : cases) {
        std::string buffer = c.bytes;
        HandOffRecord record;
        EXPECT_EQ(takeHandOffRecord(buffer, record), c.result);
        if (c.result == TakeResult::Record) {
            EXPECT_EQ(record.text, c.text);
        }
        // Checked for every result, so a read that fails or needs more must not consume input.
        EXPECT_EQ(buffer.size(), c.left);
    }
    // A restore request is a record of its own kind with no text to compare.
    std::string restore = encodeHandOffRestore();
    HandOffRecord record;
    ASSERT_EQ(takeHandOffRecord(restore, record), TakeResult::Record);
    EXPECT_EQ(record.kind, HandOffKind::Restore);
}

TEST(HandOff, ArgumentsArriveInOrderThenTheRestoreRequest) {
    Runtime rt;
    RecordingTarget target;
    HandOffServer server(target);
    ASSERT_TRUE(server.listen(rt.socket()));
    std::atomic<int> done{0};
    std::string error;
    // The client blocks until the exchange ends, so it runs on its own thread while this one spins
    // the event loop for the server.
    std::thread second([&] {
        // 1 is success and 2 failure; 0 means the call has not returned yet, which is what
        // spinUntil waits on.
        done = handOffToRunningPlayer(rt.socket(), {"/a/1.mp3", "", "/a/3.ogg"},
                                      std::chrono::seconds(5), &error)
                   ? 1
                   : 2;
    });
    EXPECT_TRUE(spinUntil([&] { return done != 0; }, std::chrono::seconds(10)));
    second.join();
    EXPECT_EQ(done, 1) << error;
    // The empty argument is ignored.
    EXPECT_EQ(target.events, (std::vector<std::string>{"arg:/a/1.mp3", "arg:/a/3.ogg", "restore"}));
}

TEST(HandOff, ASecondOrvelHandsOverItsFilesAndEnds) {
    Runtime rt;
    // Holding the lock and listening on the socket makes the launched program find a running
    // player and hand off instead of starting.
    InstanceLock lock;
    ASSERT_TRUE(lock.tryAcquire(instanceLockPath(rt.folder)));
    RecordingTarget target;
    HandOffServer server(target);
    ASSERT_TRUE(server.listen(rt.socket()));

    TempDir cwd;
    // env -C starts the program in another working directory, so the relative one.mp3 must arrive
    // made absolute against it, while the absolute path and the URL arrive unchanged.
    // XDG_RUNTIME_DIR leads the program to this test's lock and socket.
    orvel::testing::BackgroundProcess second(
        {"env", "-C", cwd.path().string(), ORVEL_DIST "/orvel", "one.mp3", "/abs/two.flac",
         "http://radio.example:8000/stream"},
        {}, {{"XDG_RUNTIME_DIR", rt.dir.path().string()}, {"QT_QPA_PLATFORM", "offscreen"}});
    ASSERT_TRUE(second.started());
    std::optional<int> status;
    ASSERT_TRUE(spinUntil([&] { return !second.running(); }, std::chrono::seconds(30)));
    // The process has already ended, so a zero wait only collects its exit status.
    status = second.wait(std::chrono::milliseconds(0));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(target.events,
              (std::vector<std::string>{"arg:" + cwd.file("one.mp3"), "arg:/abs/two.flac",
                                        "arg:http://radio.example:8000/stream", "restore"}));
}

TEST(HandOff, OnlyOneProcessGetsTheInstanceLock) {
    Runtime rt;
    InstanceLock first, second;
    EXPECT_TRUE(first.tryAcquire(instanceLockPath(rt.folder)));
    // The lock must hold across processes, so the second attempt runs in a forked child that
    // reports through its exit code: 1 if it took the lock, 0 if refused.
    const pid_t pid = fork();
    if (pid == 0) {
        InstanceLock other;
        _exit(other.tryAcquire(instanceLockPath(rt.folder)) ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another process took a held lock";
    // Once released, the same path can be taken by a fresh InstanceLock.
    first.release();
    EXPECT_TRUE(second.tryAcquire(instanceLockPath(rt.folder)));
}

TEST(HandOff, APlayerOfAnotherUserIsNotGivenTheFiles) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    // The parent folder is opened so the other uid can reach its own folder inside, which it owns.
    chmod(dir.path().c_str(), 0755);
    const std::string folder = dir.file("other/");
    mkdir(folder.c_str(), 0755);
    chown(folder.c_str(), 65534, 65534);
    const std::string path = folder + "player.sock";
    // The child writes one byte here once it listens, so the parent connects only after the socket
    // exists.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // Another user's "player": listens and would take anything.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0)
            _exit(3);
        // The socket is opened to everyone, so only handOffToRunningPlayer's check of who listens
        // can stop the hand-off.
        chmod(path.c_str(), 0777);
        (void)!write(ready[1], "x", 1);
        const int c = accept(s, nullptr, nullptr);
        char buf[64];
        // Exit 1 means the child received bytes from the hand-off, which the parent counts as
        // failure.
        _exit(c >= 0 && read(c, buf, sizeof buf) > 0 ? 1 : 0);
    }
    close(ready[1]);
    char x;
    const bool listening = read(ready[0], &x, 1) == 1;
    close(ready[0]);
    if (!listening) {
        int status = 0;
        waitpid(pid, &status, 0);
        FAIL() << "the other user's process could not listen: " << WEXITSTATUS(status);
    }
    std::string error;
    EXPECT_FALSE(
        handOffToRunningPlayer(path, {"/secret/file.mp3"}, std::chrono::seconds(1), &error));
    // The refusal must name another user as its reason.
    EXPECT_NE(error.find("another user"), std::string::npos) << "reason given: " << error;
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's process received data";
}

TEST(HandOff, TheRunningPlayerRefusesAnotherUsersRecords) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    Runtime rt;
    RecordingTarget target;
    HandOffServer server(target);
    ASSERT_TRUE(server.listen(rt.socket()));
    // Open the folder up, as if its permissions had been loosened, so only the peer check stands.
    chmod(rt.dir.path().c_str(), 0755);
    chmod(rt.folder.c_str(), 0777);
    chmod(rt.socket().c_str(), 0777);
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", rt.socket().c_str());
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            _exit(3);
        // A complete, valid hand-off, so a refusal can come only from the server's check of the
        // connecting user.
        const std::string bytes = encodeHandOffArgument("/tmp/evil.mp3") + encodeHandOffRestore();
        (void)!write(s, bytes.data(), bytes.size());
        char reply[4];
        // Exits with 1 if the server answered with four bytes; the test expects no reply.
        _exit(read(s, reply, 4) == 4 ? 1 : 0);
    }
    int status = -1;
    // Polls with WNOHANG so the server keeps getting events while the child runs.
    spinUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(10));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got a reply";
    EXPECT_TRUE(target.events.empty());
}
