// The companion library as the player binds it: loaded by file name, entry points by name.
#include "ZipMaker.h"

#include "orvel/companion.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>

using orvel::testing::TempDir;

namespace {

// Loaded once and never unloaded, as the player does.
struct Library {
    // RTLD_NOW resolves every undefined symbol at load time, so a missing dependency shows up here
    // as a null handle rather than as a failure at the first call. RTLD_LOCAL keeps the library's
    // symbols out of the global lookup, and dlclose is never called.
    void* handle = dlopen(ORVEL_DIST "/core/liborvel.so", RTLD_NOW | RTLD_LOCAL);
    // The result of dlsym is cast to the caller's function-pointer type without a null check, so a
    // misspelt name gives a null pointer that crashes when it is called.
    template <class T> T get(const char* name) { return reinterpret_cast<T>(dlsym(handle, name)); }
};

// Captures what a call writes to standard output.
template <class F> std::string captureStdout(F&& body) {
    // Text buffered before the capture is flushed first so that it stays on the real output.
    std::fflush(stdout);
    TempDir dir;
    const std::string path = dir.file("out");
    FILE* file = std::fopen(path.c_str(), "w+");
    // The real descriptor 1 is saved before dup2 points it at the file, so both stdio writes and
    // direct writes to descriptor 1 land in the file until it is restored.
    const int saved = dup(1);
    dup2(fileno(file), 1);
    body();
    // The second flush pushes what the body wrote through stdio into the file before descriptor 1
    // is switched back; without it that text would reach the terminal later instead.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(file);
    return orvel::testing::readFile(path);
}

} // namespace

TEST(CompanionExports, AllEntryPointsAreFoundByName) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const char* name : {"ShowNotifier", "ShowTagInfo", "ShowAbout", "ShowHot",
                             "Orvel_GetFileInfo", "GetWinampSkinPath", "Orvel_GetResourceImage"})
        EXPECT_NE(dlsym(lib.handle, name), nullptr) << name;
}

// Each line of nm output is read as address, type letter and name. Only "T" (a defined global
// function) is collected, and a line with fewer fields leaves the type empty and is skipped.
TEST(CompanionExports, ExportsNothingButItsEntryPoints) {
    const auto nm =
        orvel::testing::run({"nm", "-D", "--defined-only", ORVEL_DIST "/core/liborvel.so"});
    ASSERT_EQ(nm.exitCode, 0) << nm.output;
    std::set<std::string> functions;
    std::istringstream lines(nm.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (type == "T")
            functions.insert(name);
    }
    // Comparing sets fails on any extra exported function as well as on a missing one.
    EXPECT_EQ(functions, (std::set<std::string>{"GetWinampSkinPath", "Orvel_GetFileInfo",
                                                "Orvel_GetResourceImage", "ShowAbout", "ShowHot",
                                                "ShowNotifier", "ShowTagInfo"}));
}

TEST(CompanionExports, GetWinampSkinPathUnpacksOrReportsAndKeepsThePath) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr);
    auto getPath = lib.get<GetWinampSkinPathProc>("GetWinampSkinPath");
    TempDir dir;
    // Pointing the cache at the temporary folder makes the unpacked skin land under
    // dir/cache/orvel/wskin.
    setenv("XDG_CACHE_HOME", dir.file("cache").c_str(), 1);

    const std::string archive = dir.file("Debian.wsz");
    ASSERT_TRUE(
        makeZip(archive, {{"main.bmp", "BM"}, {"../x", "escape"}, {"/tmp/orvel-test-x", "abs"}}));
    char* path = nullptr;
    getPath(&path, archive.c_str());
    ASSERT_NE(path, nullptr);
    // rfind(prefix, 0) == 0 holds only when the path begins with the prefix.
    EXPECT_EQ(std::string(path).rfind(dir.file("cache/orvel/wskin/skin-"), 0), 0u) << path;
    EXPECT_TRUE(std::filesystem::exists(std::string(path) + "/main.bmp"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("cache/orvel/wskin/x")));
    EXPECT_FALSE(std::filesystem::exists("/tmp/orvel-test-x"));

    // A failure leaves the caller's path as it was and says why on standard output.
    char* kept = path;
    // A missing archive makes the call fail, and the test then checks the pointer and the captured
    // text.
    const std::string out = captureStdout([&] { getPath(&path, dir.file("none.wsz").c_str()); });
    EXPECT_EQ(path, kept);
    EXPECT_EQ(out.rfind("Exception: ", 0), 0u) << out;
    // The returned string is released with std::free, as fileName is below.
    std::free(path);
    // The variable is removed again so that later tests do not inherit the temporary cache.
    unsetenv("XDG_CACHE_HOME");
}

TEST(CompanionExports, ShowNotifierChangesNothingAndShowHotAnswersZero) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr);
    lib.get<ShowNotifierProc>("ShowNotifier")(7, "title", "text");
    lib.get<ShowNotifierProc>("ShowNotifier")(0, nullptr, nullptr);
    EXPECT_EQ(lib.get<ShowHotProc>("ShowHot")(nullptr), 0);
}

// sox synthesises a sine clip of the given length; 90.5 gives 90 and 91.5 gives 92 (half to even),
// while 2.4 gives 2.
TEST(CompanionExports, FileInfoGivesTheLengthInWholeSecondsHalvesToEven) {
    Library lib;
    ASSERT_NE(lib.handle, nullptr);
    auto info = lib.get<OrvelGetFileInfoProc>("Orvel_GetFileInfo");
    TempDir dir;
    struct Case {
        const char* seconds;
        double expected;
    } cases[] = {{"90.5", 90}, {"91.5", 92}, {"2.4", 2}};
    for (const auto& c : cases) {
        const std::string file = dir.file(std::string("clip-") + c.seconds + ".wav");
        const auto made = orvel::testing::run(
            {"sox", "-n", "-r", "8000", "-c", "1", file, "synth", c.seconds, "sine", "440"});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // Starting from null and 0 shows which fields the call fills; text is expected to stay
        // null.
        TOrvelInfo record{nullptr, nullptr, 0};
        info(file.c_str(), &record);
        EXPECT_EQ(record.length, c.expected) << c.seconds;
        ASSERT_NE(record.fileName, nullptr);
        EXPECT_EQ(std::string(record.fileName), file);
        EXPECT_EQ(record.text, nullptr);
        std::free(record.fileName);
    }
    // A missing file still gets its name copied into fileName, and its length is reported as -1.
    TOrvelInfo missing{nullptr, nullptr, 0};
    info(dir.file("none.avi").c_str(), &missing);
    EXPECT_EQ(missing.length, -1);
    EXPECT_EQ(std::string(missing.fileName), dir.file("none.avi"));
    std::free(missing.fileName);
}
