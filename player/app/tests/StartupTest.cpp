// The real program started under a private X server.
#include "orvel/platform/Ini.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/ProgramCopy.h"
#include "orvel/testing/TempDir.h"
#include "orvel/testing/Xvfb.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orvel::testing;

namespace {

// Copies the built distribution so a test can change its files and settings without touching the
// build.
struct DistCopy : ProgramCopy {
    DistCopy() : ProgramCopy(ORVEL_DIST) {}
};

// Width and height of the named window as the X server reports them.
std::pair<int, int> windowSize(const XvfbServer& x, const std::string& window) {
    const auto g = windowGeometry(x, window);
    return {g.width, g.height};
}

} // namespace

TEST(Startup, AWinampSkinNamedInTheSettingsDressesThePlayer) {
    XvfbServer x;
    if (!x.started())
        GTEST_SKIP() << "Xvfb is not available";
    DistCopy copy;
    // The extension is recognised without regard to case.
    const std::string archive = copy.dir.file("Skin.WSZ");
    const auto zipped =
        run({"zip", "-j", "-q", archive, ORVEL_TESTDATA "/third_party/skins/Debian/main.bmp",
             ORVEL_TESTDATA "/third_party/skins/Debian/cbuttons.bmp"});
    ASSERT_EQ(zipped.exitCode, 0) << zipped.output;
    for (const auto& f : fs::directory_iterator(ORVEL_TESTDATA "/third_party/skins/Debian"))
        run({"zip", "-j", "-q", archive, f.path().string()});
    fs::create_directories(copy.folder + "configs");
    orvel::platform::IniFile ini;
    ini.writeString("Settings", "Skin", archive);
    ASSERT_TRUE(ini.save(copy.folder + "configs/orvel.ini"));

    BackgroundProcess orvel({copy.folder + "orvel"}, copy.dir.file("log"), copy.env(x));
    // Waits for a window titled exactly Orvel; an empty id means none appeared within 30 s.
    const std::string main = x.waitForWindow("^Orvel$", std::chrono::seconds(30));
    ASSERT_FALSE(main.empty()) << readFile(copy.dir.file("log"));
    // A Winamp main window is 275 x 116; the built-in skin's is another size.
    EXPECT_TRUE(waitUntil([&] { return windowSize(x, main) == std::pair(275, 116); },
                          std::chrono::seconds(10)))
        << windowSize(x, main).first << "x" << windowSize(x, main).second;
    // A skin that loads cleanly leaves no debug.log behind.
    EXPECT_FALSE(fs::exists(copy.folder + "debug.log")) << readFile(copy.folder + "debug.log");
    // SIGTERM ends the player through its orderly shutdown, which must exit with 0 and keep the
    // skin path in the saved settings.
    orvel.kill(SIGTERM);
    EXPECT_EQ(orvel.wait(std::chrono::seconds(20)), 0);
    EXPECT_EQ(orvel::platform::iniReadString(copy.folder + "configs/orvel.ini", "Settings", "Skin"),
              archive);
}

TEST(Startup, ABrokenSkinFileFallsBackToTheBuiltInSkinAndIsReported) {
    XvfbServer x;
    if (!x.started())
        GTEST_SKIP() << "Xvfb is not available";
    DistCopy copy;
    // Not a valid resource module, as its own contents say, so loading it must fail.
    const std::string broken = copy.dir.write("Broken.skn", "MZ this is no resource module");
    fs::create_directories(copy.folder + "configs");
    orvel::platform::IniFile ini;
    ini.writeString("Settings", "Skin", broken);
    ASSERT_TRUE(ini.save(copy.folder + "configs/orvel.ini"));

    BackgroundProcess orvel({copy.folder + "orvel"}, copy.dir.file("log"), copy.env(x));
    const std::string main = x.waitForWindow("^Orvel$", std::chrono::seconds(30));
    ASSERT_FALSE(main.empty()) << readFile(copy.dir.file("log"));
    const auto [w, h] = windowSize(x, main);
    EXPECT_GT(w, 100);
    EXPECT_GT(h, 100);
    EXPECT_NE(std::pair(w, h), std::pair(275, 116));
    const std::string log = readFile(copy.folder + "debug.log");
    // rfind at position 0 checks that the log begins with the main window's header followed by the
    // skin path.
    EXPECT_EQ(log.rfind("TPlayerMain - \nSkin " + broken, 0), 0u) << log;
    orvel.kill(SIGTERM);
    EXPECT_EQ(orvel.wait(std::chrono::seconds(20)), 0);
}

TEST(Startup, AMissingCompanionLibrarySaysSoAndEndsWithAnError) {
    XvfbServer x;
    if (!x.started())
        GTEST_SKIP() << "Xvfb is not available";
    DistCopy copy;
    // Without the library the program shows a message box instead of any player window.
    fs::remove(copy.folder + "core/liborvel.so");
    BackgroundProcess orvel({copy.folder + "orvel"}, copy.dir.file("log"), copy.env(x));
    const std::string box = x.waitForWindow("Orvel Media Player", std::chrono::seconds(30));
    ASSERT_FALSE(box.empty()) << readFile(copy.dir.file("log"));
    EXPECT_NE(readFile(copy.dir.file("log")).find("liborvel.so"), std::string::npos);
    // Activating the box and pressing Return closes it; the program must then end with a nonzero
    // code.
    x.client({"xdotool", "windowactivate", "--sync", box});
    x.client({"xdotool", "key", "--window", box, "Return"});
    const auto status = orvel.wait(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "the program did not end after the message";
    EXPECT_NE(*status, 0);
    EXPECT_FALSE(fs::exists(copy.folder + "configs/orvel.ini")) << "no window should have run";
}

TEST(Startup, ThePlayerStartsAndSavesItsSettingsWhenClosed) {
    XvfbServer x;
    if (!x.started())
        GTEST_SKIP() << "Xvfb is not available";
    DistCopy copy;
    fs::create_directories(copy.folder + "configs");
    orvel::platform::IniFile ini;
    ini.writeString("Settings", "PlayMode", "shuffle");
    ini.writeString("Settings", "Preamp", "-5");
    ini.writeString("Settings", "VisTimer", "40");
    ASSERT_TRUE(ini.save(copy.folder + "configs/orvel.ini"));

    BackgroundProcess orvel({copy.folder + "orvel"}, copy.dir.file("log"), copy.env(x));
    const std::string main = x.waitForWindow("^Orvel$", std::chrono::seconds(30));
    ASSERT_FALSE(main.empty()) << readFile(copy.dir.file("log"));
    // A second start hands over to this one and ends at once.
    const auto second = run({copy.folder + "orvel"}, std::chrono::seconds(30), copy.env(x));
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(orvel.running());

    // The session ends: the player closes in order.
    orvel.kill(SIGTERM);
    const auto status = orvel.wait(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "the program did not end on SIGTERM";
    EXPECT_EQ(*status, 0) << readFile(copy.dir.file("log"));
    const std::string saved = copy.folder + "configs/orvel.ini";
    // Values from the file survive the shutdown save: the play mode and preamp pass through
    // reading and writing, and VisTimer is kept as a key TSettings does not own.
    EXPECT_EQ(orvel::platform::iniReadString(saved, "Settings", "PlayMode"), "shuffle");
    EXPECT_EQ(orvel::platform::iniReadInt(saved, "Settings", "Preamp"), -5);
    EXPECT_EQ(orvel::platform::iniReadString(saved, "Settings", "VisTimer"), "40");
}
