/*
 * Tests atomic file replacement: the contents and permission bits carry over, a symlink's target
 * is rewritten, and a failing or interrupted write leaves the old file with no stray temporary.
 * countFiles detects temporaries left beside the target. The full-disk and crash cases run the
 * write in a forked child, and the parent checks the files afterwards.
 */
#include "orvel/platform/AtomicFile.h"
#include "orvel/platform/Ini.h"
#include "orvel/testing/TempDir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvel::platform;
using orvel::testing::readFile;
using orvel::testing::TempDir;

namespace {
// Counts the entries directly in the folder, without recursing.
int countFiles(const std::filesystem::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}
} // namespace

TEST(AtomicFile, ReplacesContentsAndKeepsPermissions) {
    TempDir dir;
    const auto path = dir.write("f.txt", "old");
    chmod(path.c_str(), 0600);
    ASSERT_TRUE(writeFileAtomically(path, "new contents"));
    EXPECT_EQ(readFile(path), "new contents");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Exactly one file means no temporary was left behind.
    EXPECT_EQ(countFiles(dir.path()), 1);
}

TEST(AtomicFile, SavingThroughALinkReplacesItsTarget) {
    TempDir dir;
    const auto real = dir.write("real.ini", "[a]\nk=1\n");
    const auto link = dir.file("link.ini");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(writeFileAtomically(link, "[a]\nk=2\n"));
    // The link itself must still be a link after the save.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(real), "[a]\nk=2\n");
}

TEST(AtomicFile, FullDiskLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const auto path = dir.write("orvel.ini", "[Settings]\nVolume=80\n");
    // A child process whose file size limit is tiny stands in for a full disk.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // With SIGXFSZ ignored, writing past the limit returns an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        // The 64-byte limit is far below the size of the 200 added keys.
        rlimit lim{64, 64};
        setrlimit(RLIMIT_FSIZE, &lim);
        IniFile ini;
        ini.load(path);
        for (int i = 0; i < 200; ++i)
            ini.writeInt("Settings", "Key" + std::to_string(i), i);
        std::string error;
        const bool ok = ini.save(path, &error);
        // Exit codes: 0 means the save failed and gave a reason, 1 means it succeeded, and 2 means
        // it failed silently.
        _exit(ok ? 1 : (error.empty() ? 2 : 0));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should fail and say why";
    EXPECT_EQ(readFile(path), "[Settings]\nVolume=80\n");
    EXPECT_EQ(countFiles(dir.path()), 1);
}

TEST(AtomicFile, CrashBeforeCommitLeavesTheOldFile) {
    TempDir dir;
    const auto path = dir.write("playlist.spl", "old list\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AtomicFileWriter w;
        if (!w.open(path))
            _exit(1);
        w.write("half of the new li");
        // _exit skips destructors, so the writer gets no chance to clean up. Only the old contents
        // are checked.
        _exit(0); // dies before commit, as a crash would
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(path), "old list\n");
}

TEST(AtomicFile, AbortAndDestructorRemoveOnlyTheirTemporary) {
    TempDir dir;
    const auto path = dir.write("x", "keep");
    dir.write("other", "unrelated");
    {
        AtomicFileWriter w;
        ASSERT_TRUE(w.open(path));
        w.write("discard me");
        // Three files: "x", "other" and the writer's temporary.
        EXPECT_EQ(countFiles(dir.path()), 3);
    }
    // Leaving scope without a commit removes only the temporary.
    EXPECT_EQ(countFiles(dir.path()), 2);
    EXPECT_EQ(readFile(path), "keep");
}

TEST(AtomicFile, MissingFolderFailsWithAReason) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir.file("no/such/folder/file"), "x", &error));
    EXPECT_FALSE(error.empty());
}
