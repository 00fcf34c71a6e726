/*
 * Checks where the player keeps its files. They go in the program folder itself when it is
 * writable, and otherwise in a private folder under the user's config home. The file also tests
 * the private-folder helper and path resolution. setProgramFolder overrides the detected folder,
 * so each test that sets it restores the default through ProgramFolderGuard.
 */
#include "orvel/platform/Paths.h"
#include "orvel/testing/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvel::platform;
using orvel::testing::TempDir;

namespace {
struct ProgramFolderGuard {
    // Runs even when an assertion ends the test early, so later tests see the detected folder
    // again.
    ~ProgramFolderGuard() { setProgramFolder({}); }
};
} // namespace

TEST(Paths, ProgramFolderIsTheExecutablesWithATrailingSlash) {
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The test binary's own file must be found in that folder.
    EXPECT_TRUE(std::filesystem::exists(folder + "platform_tests"));
}

TEST(Paths, WritableProgramFolderHoldsTheWrittenFiles) {
    TempDir dir;
    ProgramFolderGuard guard;
    setProgramFolder(dir.path().string());
    EXPECT_EQ(dataFolder(), dir.file(""));
    EXPECT_EQ(configFile("orvel.ini"), dir.file("configs/orvel.ini"));
    // configFile creates the configs folder as a side effect.
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("configs")));
    EXPECT_EQ(storedPlaylistsFile(), dir.file("playlist.spl"));
    EXPECT_EQ(debugLogFile(), dir.file("debug.log"));
    EXPECT_EQ(contentFolders("skins"), std::vector<std::string>{dir.file("skins/")});
}

TEST(Paths, ReadOnlyProgramFolderFallsBackToTheUsersConfigFolder) {
    TempDir program, config;
    // Run as an unprivileged user in a child: root may write anywhere.
    chmod(program.path().c_str(), 0555);
    // The child switches to this uid and gid, so the config folder must belong to it and the
    // folder above it must be traversable.
    chown(config.path().c_str(), 65534, 65534);
    chmod(config.path().c_str(), 0755);
    chmod(config.path().parent_path().c_str(), 0755);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Each failed check exits with its own code, so the parent's exit-status check tells which
        // one failed.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        setProgramFolder(program.path().string());
        const std::string expected = config.file("orvel/");
        if (dataFolder() != expected)
            _exit(1);
        if (configFile("orvel.ini") != expected + "configs/orvel.ini")
            _exit(2);
        if (contentFolders("skins") !=
            std::vector<std::string>{program.file("skins/"), expected + "skins/"})
            _exit(3);
        struct stat st {};
        // The fallback folder is created readable and writable by its owner only.
        if (stat(expected.c_str(), &st) != 0 || (st.st_mode & 0777) != 0700)
            _exit(4);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Gives back write permission before TempDir removes the folder.
    chmod(program.path().c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Paths, PrivateFolderRefusesLinksAndOpensNothingToOthers) {
    TempDir dir;
    const auto folder = dir.file("private");
    ASSERT_TRUE(ensurePrivateFolder(folder));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // An existing folder with loose permissions is tightened back to 0700 rather than rejected.
    chmod(folder.c_str(), 0777);
    EXPECT_TRUE(ensurePrivateFolder(folder));
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const auto link = dir.file("link");
    ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
    // A symbolic link is refused even when it points at a valid private folder.
    EXPECT_FALSE(ensurePrivateFolder(link));
}

TEST(Paths, AbsolutePathResolvesAgainstTheGivenFolder) {
    struct Case {
        const char* path;
        const char* base;
        const char* expected;
    } cases[] = {
        {"song.mp3", "/home/u/music", "/home/u/music/song.mp3"},
        {"../b/./c.ogg", "/home/u/a", "/home/u/b/c.ogg"},
        {"/abs/x.mp3", "/ignored", "/abs/x.mp3"},
        {"http://radio.example/stream", "/x", "http://radio.example/stream"},
        {"dir/", "/base", "/base/dir/"},
    };
    // Relative paths are joined to the base and normalized, while absolute paths and URLs pass
    // through unchanged; a trailing slash survives.
    for (const auto& c : cases)
        EXPECT_EQ(absolutePath(c.path, c.base), c.expected) << c.path;
}
