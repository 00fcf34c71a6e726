// The real program started under a private X server.
#include "orvel/platform/Ini.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"
#include "orvel/testing/Xvfb.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace orvel::testing;

namespace {

// A copy of the program folder the test may change.
struct ProgramCopy {
    TempDir dir;
    // The copy lives in the temporary folder's orvel/ subfolder, so any file the tests remove or
    // write there leaves the built program untouched.
    std::string folder = dir.file("orvel/");
    ProgramCopy() {
        // ORVEL_DIST is copied whole, so each test starts from the same set of files.
        fs::copy(ORVEL_DIST, folder, fs::copy_options::recursive);
        fs::create_directories(dir.file("runtime"));
        // The runtime folder is readable only by its owner, as XDG_RUNTIME_DIR requires.
        fs::permissions(dir.file("runtime"), fs::perms::owner_all);
    }
    // Sends the display and the runtime, config and cache folders into the copy, so the program
    // draws on the test's X server and writes no user files.
    std::map<std::string, std::string> env(const XvfbServer& x) const {
        return {{"DISPLAY", x.display()},
                {"XDG_RUNTIME_DIR", dir.file("runtime")},
                {"XDG_CONFIG_HOME", dir.file("config")},
                {"XDG_CACHE_HOME", dir.file("cache")},
                {"QT_QPA_PLATFORM", "xcb"}};
    }
};

} // namespace

TEST(Startup, AMissingCompanionLibrarySaysSoAndEndsWithAnError) {
    XvfbServer x;
    if (!x.started())
        GTEST_SKIP() << "Xvfb is not available";
    ProgramCopy copy;
    // Without the companion library, the program must report the problem rather than start.
    fs::remove(copy.folder + "core/liborvel.so");
    BackgroundProcess orvel({copy.folder + "orvel"}, copy.dir.file("log"), copy.env(x));
    // The error box carries the application title, and an empty id means no such window appeared
    // within 30 seconds.
    const std::string box = x.waitForWindow("Orvel Media Player", std::chrono::seconds(30));
    ASSERT_FALSE(box.empty()) << readFile(copy.dir.file("log"));
    EXPECT_NE(readFile(copy.dir.file("log")).find("liborvel.so"), std::string::npos);
    x.client({"xdotool", "windowactivate", "--sync", box});
    // Return on the activated box dismisses it, and the program must then end on its own with a
    // non-zero status.
    x.client({"xdotool", "key", "--window", box, "Return"});
    const auto status = orvel.wait(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "the program did not end after the message";
    EXPECT_NE(*status, 0);
    // The settings file is written only when the main window closes, so its absence shows the
    // window never ran.
    EXPECT_FALSE(fs::exists(copy.folder + "configs/orvel.ini")) << "no window should have run";
}

TEST(Startup, ThePlayerStartsAndSavesItsSettingsWhenClosed) {
    XvfbServer x;
    if (!x.started())
        GTEST_SKIP() << "Xvfb is not available";
    ProgramCopy copy;
    fs::create_directories(copy.folder + "configs");
    orvel::platform::IniFile ini;
    // Known values are read back after the close to show that they were loaded and saved again.
    ini.writeString("Settings", "PlayMode", "shuffle");
    ini.writeString("Settings", "Preamp", "-5");
    ini.writeString("Settings", "VisTimer", "40");
    ASSERT_TRUE(ini.save(copy.folder + "configs/orvel.ini"));

    BackgroundProcess orvel({copy.folder + "orvel"}, copy.dir.file("log"), copy.env(x));
    // The anchored pattern matches only a window titled exactly Orvel.
    const std::string main = x.waitForWindow("^Orvel$", std::chrono::seconds(30));
    ASSERT_FALSE(main.empty()) << readFile(copy.dir.file("log"));
    // A second start hands over to this one and ends at once.
    const auto second = run({copy.folder + "orvel"}, std::chrono::seconds(30), copy.env(x));
    EXPECT_EQ(second.exitCode, 0) << second.output;
    // The first instance keeps running, so the second one handed over and did not replace it.
    EXPECT_TRUE(orvel.running());

    // The session ends: the player closes in order.
    orvel.kill(SIGTERM);
    const auto status = orvel.wait(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value()) << "the program did not end on SIGTERM";
    EXPECT_EQ(*status, 0) << readFile(copy.dir.file("log"));
    const std::string saved = copy.folder + "configs/orvel.ini";
    EXPECT_EQ(orvel::platform::iniReadString(saved, "Settings", "PlayMode"), "shuffle");
    EXPECT_EQ(orvel::platform::iniReadInt(saved, "Settings", "Preamp"), -5);
    EXPECT_EQ(orvel::platform::iniReadString(saved, "Settings", "VisTimer"), "40");
}
