// The real program under a private X server, playing into a PulseAudio null sink whose monitor
// the tests record: each file is a tone of its own, so what the sink plays tells which entry,
// and where in it, the player is. Driven with xdotool as a user would: keys, clicks, the wheel,
// a second instance, the notification-area icon (an XEmbed tray host, trayer, runs beside it).
// Screenshots of the main and playlist windows go to <build>/screenshots/.
#include "orvel/platform/Ini.h"
#include "orvel/testing/ProgramCopy.h"
#include "orvel/testing/Pulse.h"

#include "Fixtures.h" // the audio library's sound fixtures (audio/tests)

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace orvel::testing;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kFileRate = 22050;

// A mono tone file: `hz` for the first `switchAt` seconds, then `laterHz`.
std::string ToneFile(const TempDir& dir, const std::string& name, double seconds, double hz,
                     double switchAt = 1e9, double laterHz = 0) {
    const std::string path = dir.file(name);
    orvel::audiotest::writeWav(path, kFileRate, 1, static_cast<std::uint32_t>(seconds * kFileRate),
                               [=](std::uint32_t i, std::uint32_t) {
                                   const double t = static_cast<double>(i) / kFileRate;
                                   const double f = t < switchAt ? hz : laterHz;
                                   return 0.5 * std::sin(2 * orvel::audiotest::kPi * f * t);
                               });
    return path;
}

std::string Output(const XvfbServer& x, const std::vector<std::string>& argv) {
    return x.client(argv).output;
}

// A player process with the sink and the X server it works with.
class Session {
public:
    Session() {
        if (!x_.started())
            skip_ = "Xvfb is not available";
        else if (!pulse_.start())
            skip_ = "PulseAudio is not available: " + pulse_.log();
    }
    const std::string& skipReason() const { return skip_; }

    XvfbServer& x() { return x_; }
    PulseServer& pulse() { return pulse_; }
    ProgramCopy& copy() { return copy_; }

    std::map<std::string, std::string> env() const {
        auto env = copy_.env(x_);
        for (const auto& [k, v] : pulse_.clientEnvironment())
            if (k != "XDG_RUNTIME_DIR") // the program's private runtime folder stays
                env[k] = v;
        env["SDL_AUDIODRIVER"] = "pulseaudio";
        for (const auto& [k, v] : extraEnv)
            env[k] = v;
        return env;
    }
    // Added to the program's environment.
    std::map<std::string, std::string> extraEnv;
    std::unique_ptr<BackgroundProcess> start(const std::vector<std::string>& files) {
        std::vector<std::string> argv{copy_.folder + "orvel"};
        argv.insert(argv.end(), files.begin(), files.end());
        return std::make_unique<BackgroundProcess>(argv, copy_.dir.file("log"), env());
    }
    RunResult second(const std::vector<std::string>& files) {
        std::vector<std::string> argv{copy_.folder + "orvel"};
        argv.insert(argv.end(), files.begin(), files.end());
        return run(argv, 30s, env());
    }
    std::string log() const { return readFile(copy_.dir.file("log")); }

    // The main window of process `pid` (the window with the role "Orvel"), once it shows.
    std::string mainWindow(pid_t pid) {
        std::string found;
        waitUntil(
            [&] {
                std::istringstream ids(Output(
                    x_, {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
                for (std::string id; std::getline(ids, id);)
                    if (Output(x_, {"xprop", "-id", id, "WM_WINDOW_ROLE"}).find("\"Orvel\"") !=
                        std::string::npos) {
                        found = id;
                        return true;
                    }
                return false;
            },
            30s);
        return found;
    }
    bool viewable(const std::string& window) {
        return Output(x_, {"xwininfo", "-id", window}).find("IsViewable") != std::string::npos;
    }
    void keys(const std::string& window, const std::vector<std::string>& names) {
        x_.client({"xdotool", "windowfocus", "--sync", window});
        for (const std::string& key : names) {
            x_.client({"xdotool", "key", "--delay", "60", key});
            std::this_thread::sleep_for(120ms);
        }
    }

    // The tone of `tones` the sink plays loudest over half a second; 0 when it is silent.
    double loudest(const std::vector<double>& tones) {
        auto recording = pulse_.record();
        std::this_thread::sleep_for(600ms);
        const std::vector<int16_t> pcm = recording->stop();
        double best = 0, level = 0.01; // below this the sink counts as silent
        for (double hz : tones) {
            const double a = orvel::audiotest::amplitudeAt(pcm, 2, 0, hz, 44100, 2205, 1 / 32768.0);
            if (a > level) {
                level = a;
                best = hz;
            }
        }
        return best;
    }
    // Waits until `hz` is the loudest of `tones`.
    bool hears(double hz, const std::vector<double>& tones, std::chrono::seconds timeout = 12s) {
        return waitUntil([&] { return loudest(tones) == hz; }, timeout);
    }

    // Preloads the message probe (a stand-in plug-in) into the programs started from now on.
    void preloadProbe() {
        fs::create_directories(copy_.dir.file("probe"));
        extraEnv["LD_PRELOAD"] = ORVEL_MESSAGE_PROBE;
        extraEnv["ORVEL_PROBE_DIR"] = copy_.dir.file("probe");
    }
    // Sends each message ("message wparam lparam [text]") through the probe's plug-in thread;
    // one answer per message, empty when the probe did not answer in time.
    std::vector<std::string> send(const std::vector<std::string>& messages) {
        const std::string answer = copy_.dir.file("probe/answer");
        fs::remove(answer);
        std::string request;
        for (const std::string& m : messages)
            request += m + "\n";
        const std::string part = copy_.dir.file("probe/request.part");
        std::ofstream(part) << request;
        fs::rename(part, copy_.dir.file("probe/request"));
        std::vector<std::string> answers;
        if (!waitUntil([&] { return fs::exists(answer); }, 10s))
            return answers;
        std::istringstream in(readFile(answer));
        for (std::string line; std::getline(in, line);)
            answers.push_back(line);
        return answers;
    }

    void screenshot(const std::string& name, const std::string& window) {
        const std::string dir = std::string(ORVEL_DIST) + "/../screenshots";
        fs::create_directories(dir);
        const std::string full = copy_.dir.file("screen.png");
        ASSERT_TRUE(x_.screenshot(full));
        // The main window and the playlist window below it.
        const WindowGeometry g = windowGeometry(x_, window);
        run({"convert", full, "-crop",
             "420x" + std::to_string(g.height + 320) + "+" + std::to_string(g.x) + "+" +
                 std::to_string(g.y),
             "+repage", dir + "/" + name + ".png"});
    }

private:
    XvfbServer x_;
    PulseServer pulse_;
    ProgramCopy copy_{ORVEL_DIST};
    std::string skip_;
};

#define START_SESSION(s)                                                                           \
    Session s;                                                                                     \
    if (!s.skipReason().empty())                                                                   \
    GTEST_SKIP() << s.skipReason()

std::string Setting(const ProgramCopy& copy, const char* key) {
    return orvel::platform::iniReadString(copy.folder + "configs/orvel.ini", "Settings", key);
}

// The paths of the first stored playlist.
std::vector<std::string> StoredRows(const ProgramCopy& copy) {
    std::ifstream in(copy.folder + "playlist.spl");
    std::vector<std::string> rows;
    int lists = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "NewPL")
            ++lists;
        else if (lists == 1 && !line.empty() && line[0] != '#' && line != "Default")
            rows.push_back(line);
    }
    return rows;
}

// The default skin's playlist top bar is 28 pixels high: rows start 25 pixels below it.
constexpr int kPlaylistRowsTop = 28 + 25;

TEST(MainWindowLive, PlaysFromTheCommandLineAndFollowsKeysClicksAndTheWheel) {
    START_SESSION(s);
    const std::vector<double> tones{440, 660, 880, 1320};
    const std::string a = ToneFile(s.copy().dir, "a.wav", 40, 440);
    const std::string b = ToneFile(s.copy().dir, "b.wav", 40, 660);
    const std::string c = ToneFile(s.copy().dir, "c.wav", 40, 880, 15, 1320);
    ASSERT_TRUE(s.copy().writeSettings({{"Device", "0"},
                                        {"Volume", "99"},
                                        {"MainLeft", "0"},
                                        {"MainTop", "0"},
                                        {"PLVisible", "1"},
                                        {"PLLeft", "0"},
                                        {"PLTop", "300"},
                                        {"PLWidth", "349"},
                                        {"PLHeight", "232"}}));
    auto player = s.start({a, b, c});
    const std::string main = s.mainWindow(player->pid());
    ASSERT_FALSE(main.empty()) << s.log();
    // The first row plays.
    EXPECT_TRUE(s.hears(440, tones)) << s.log();

    // B moves one entry on.
    s.keys(main, {"b"});
    EXPECT_TRUE(s.hears(660, tones));
    s.screenshot("main-default", main);

    // A double click on the third row plays it.
    const std::string playlist = s.x().waitForWindow("^Orvel - Playlist$", 10s);
    ASSERT_FALSE(playlist.empty());
    s.x().client({"xdotool", "mousemove", "--window", playlist, "60",
                  std::to_string(kPlaylistRowsTop + 2 * 12 + 6), "click", "--repeat", "2",
                  "--delay", "80", "1"});
    EXPECT_TRUE(s.hears(880, tones));

    // Right seeks 5 seconds on (into the part of the file at 1320 Hz), Left back.
    s.keys(main, {"Right", "Right", "Right", "Right"});
    EXPECT_TRUE(s.hears(1320, tones));
    s.keys(main, {"Left", "Left", "Left", "Left"});
    EXPECT_TRUE(s.hears(880, tones));

    // C pauses and resumes, V stops, X plays the current entry again.
    s.keys(main, {"c"});
    EXPECT_TRUE(s.hears(0, tones));
    s.keys(main, {"c"});
    EXPECT_TRUE(s.hears(880, tones));
    s.keys(main, {"v"});
    EXPECT_TRUE(s.hears(0, tones));
    s.keys(main, {"x"});
    EXPECT_TRUE(s.hears(880, tones));

    // The wheel over the main window: 99 -> 100, then it stays at 100, then 98.
    for (const char* button : {"4", "4", "5"}) {
        s.x().client({"xdotool", "mousemove", "--window", main, "90", "60", "click", button});
        std::this_thread::sleep_for(150ms);
    }
    player->kill(SIGTERM);
    ASSERT_EQ(player->wait(30s), 0) << s.log();
    EXPECT_EQ(Setting(s.copy(), "Volume"), "98");
    EXPECT_EQ(Setting(s.copy(), "Index"), "2");
    EXPECT_FALSE(fs::exists(s.copy().folder + "debug.log"));
}

TEST(MainWindowLive, ASecondInstanceHandsOverAndBringsBackAPlayerHiddenInTheTray) {
    START_SESSION(s);
    if (!haveProgram("trayer"))
        GTEST_SKIP() << "trayer is not available";
    // A notification area on the screen's bottom edge.
    BackgroundProcess tray({"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                            "request", "--height", "24", "--transparent", "false"},
                           s.copy().dir.file("trayer.log"), {{"DISPLAY", s.x().display()}});
    ASSERT_TRUE(waitUntil([&] { return !s.x().waitForWindow("^panel$", 1s).empty(); }, 10s));
    const std::vector<double> tones{440, 660, 880};
    const std::string a = ToneFile(s.copy().dir, "a.wav", 30, 440);
    const std::string b = ToneFile(s.copy().dir, "b.wav", 30, 660);
    const std::string c = ToneFile(s.copy().dir, "c.wav", 30, 880);
    ASSERT_TRUE(s.copy().writeSettings({{"Device", "0"}, {"Volume", "90"}, {"TrayMode", "2"}}));
    auto player = s.start({a});
    const std::string main = s.mainWindow(player->pid());
    ASSERT_FALSE(main.empty()) << s.log();
    EXPECT_TRUE(s.hears(440, tones)) << s.log();
    // "Only Tray": no taskbar button.
    EXPECT_NE(Output(s.x(), {"xprop", "-id", main, "_NET_WM_STATE"}).find("SKIP_TASKBAR"),
              std::string::npos);

    // A second instance with three files: the running player keeps only the third, playing.
    const RunResult second = s.second({a, b, c});
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(s.hears(880, tones));

    // A click on the icon hides the player into the notification area.
    const WindowGeometry panel = windowGeometry(s.x(), s.x().waitForWindow("^panel$", 5s));
    const auto clickIcon = [&] {
        // Apart from the last click by more than a double-click interval.
        std::this_thread::sleep_for(700ms);
        s.x().client({"xdotool", "mousemove", std::to_string(panel.x + panel.width / 2),
                      std::to_string(panel.y + panel.height / 2), "click", "1"});
    };
    clickIcon();
    EXPECT_TRUE(waitUntil([&] { return !s.viewable(main); }, 10s));
    EXPECT_TRUE(player->running());

    // A second instance without files brings it back.
    const RunResult third = s.second({});
    EXPECT_EQ(third.exitCode, 0) << third.output;
    EXPECT_TRUE(waitUntil([&] { return s.viewable(main); }, 10s));
    // And the icon hides and restores it again.
    clickIcon();
    EXPECT_TRUE(waitUntil([&] { return !s.viewable(main); }, 10s));
    clickIcon();
    EXPECT_TRUE(waitUntil([&] { return s.viewable(main); }, 10s));

    player->kill(SIGTERM);
    ASSERT_EQ(player->wait(30s), 0) << s.log();
    EXPECT_EQ(StoredRows(s.copy()), std::vector<std::string>{c});
}

TEST(MainWindowLive, TheNextStartResumesWhereThePlayerWasLeft) {
    START_SESSION(s);
    const std::vector<double> tones{440, 550};
    const std::string song = ToneFile(s.copy().dir, "song.wav", 60, 440, 20, 550);
    ASSERT_TRUE(s.copy().writeSettings({{"Device", "0"}, {"Volume", "90"}}));
    {
        auto player = s.start({song});
        const std::string main = s.mainWindow(player->pid());
        ASSERT_FALSE(main.empty()) << s.log();
        EXPECT_TRUE(s.hears(440, tones)) << s.log();
        s.keys(main, {"Right", "Right", "Right", "Right", "Right"});
        EXPECT_TRUE(s.hears(550, tones));
        player->kill(SIGTERM);
        ASSERT_EQ(player->wait(30s), 0) << s.log();
    }
    const int saved = std::atoi(Setting(s.copy(), "SongPos").c_str());
    EXPECT_GE(saved, 25);
    EXPECT_LT(saved, 40);
    EXPECT_EQ(StoredRows(s.copy()), std::vector<std::string>{song});

    // Started again without files: the same entry, from where it was.
    auto player = s.start({});
    const std::string main = s.mainWindow(player->pid());
    ASSERT_FALSE(main.empty()) << s.log();
    EXPECT_TRUE(s.hears(550, tones)) << s.log();
    player->kill(SIGTERM);
    ASSERT_EQ(player->wait(30s), 0) << s.log();
    EXPECT_GE(std::atoi(Setting(s.copy(), "SongPos").c_str()), saved);
}

TEST(MainWindowLive, AWinampSkinDressesThePlayingWindows) {
    START_SESSION(s);
    if (!haveProgram("zip"))
        GTEST_SKIP() << "zip is not available";
    const std::string archive = s.copy().folder + "skins/Debian.wsz";
    for (const auto& f : fs::directory_iterator(ORVEL_TESTDATA "/third_party/skins/Debian"))
        run({"zip", "-j", "-q", archive, f.path().string()});
    ASSERT_TRUE(fs::exists(archive));
    const std::string song = ToneFile(s.copy().dir, "Debian tone.wav", 30, 440);
    ASSERT_TRUE(s.copy().writeSettings({{"Device", "0"},
                                        {"Volume", "80"},
                                        {"Skin", archive},
                                        {"PLVisible", "1"},
                                        {"PLLeft", "0"},
                                        {"PLTop", "116"},
                                        {"PLWidth", "275"},
                                        {"PLHeight", "232"}}));
    auto player = s.start({song});
    const std::string main = s.mainWindow(player->pid());
    ASSERT_FALSE(main.empty()) << s.log();
    EXPECT_TRUE(s.hears(440, {440})) << s.log();
    const WindowGeometry g = windowGeometry(s.x(), main);
    EXPECT_EQ(g.width, 275);
    EXPECT_EQ(g.height, 116);
    std::this_thread::sleep_for(1500ms); // the title has scrolled, the time moved on
    s.screenshot("main-winamp", main);
    player->kill(SIGTERM);
    EXPECT_EQ(player->wait(30s), 0) << s.log();
}

TEST(MainWindowLive, TheProgramOffersTheMessageFunctionsToPlugIns) {
    const RunResult symbols = run({"nm", "-D", "--defined-only", ORVEL_DIST "/orvel"});
    ASSERT_EQ(symbols.exitCode, 0) << symbols.output;
    EXPECT_NE(symbols.output.find(" T orvel_SendMessage\n"), std::string::npos);
    EXPECT_NE(symbols.output.find(" T orvel_PostMessage\n"), std::string::npos);
}

TEST(MainWindowLive, PlugInMessagesDriveThePlayingWindow) {
    START_SESSION(s);
    // Ten rows, each a tone of its own.
    std::vector<double> tones;
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        tones.push_back(400 + 110 * i);
        files.push_back(ToneFile(s.copy().dir, "t" + std::to_string(i) + ".wav", 40, tones.back()));
    }
    ASSERT_TRUE(s.copy().writeSettings({{"Device", "0"}, {"Volume", "90"}}));
    s.preloadProbe();
    auto player = s.start(files);
    ASSERT_FALSE(s.mainWindow(player->pid()).empty()) << s.log();
    EXPECT_TRUE(s.hears(tones[0], tones)) << s.log();

    // Queries: rows minus one, the row playing, a row's path by address, outside the list 0.
    EXPECT_EQ(s.send({"1024 0 124", "1024 0 125", "1024 3 211 text", "1024 10 211", "1024 0 126",
                      "1024 2 126"}),
              (std::vector<std::string>{"9", "0", files[3], "0", "22050", "1"}));

    // Next, then pause (answers 3) and Play (answers 1), which resumes.
    EXPECT_EQ(s.send({"273 40048 0"}), std::vector<std::string>{"0"});
    EXPECT_TRUE(s.hears(tones[1], tones));
    EXPECT_EQ(s.send({"1024 0 125"}), std::vector<std::string>{"1"});
    EXPECT_EQ(s.send({"273 40046 0"}), std::vector<std::string>{"3"});
    EXPECT_TRUE(s.hears(0, tones));
    EXPECT_EQ(s.send({"273 40045 0"}), std::vector<std::string>{"1"});
    EXPECT_TRUE(s.hears(tones[1], tones));

    // A jump within the track, the volume through its slider's range, then stop.
    const std::vector<std::string> jumped = s.send({"1024 30 106", "1024 0 105"});
    ASSERT_EQ(jumped.size(), 2u);
    EXPECT_GE(std::atoi(jumped[1].c_str()), 29);
    EXPECT_LE(std::atoi(jumped[1].c_str()), 32);
    EXPECT_EQ(s.send({"1024 150 122", "1024 0 225", "1024 40 122", "1024 0 225"}),
              (std::vector<std::string>{"0", "100", "0", "40"}));
    s.send({"273 40047 0"});
    EXPECT_TRUE(s.hears(0, tones));

    player->kill(SIGTERM);
    ASSERT_EQ(player->wait(30s), 0) << s.log();
    EXPECT_EQ(Setting(s.copy(), "Volume"), "40");
    EXPECT_EQ(Setting(s.copy(), "Index"), "1");
}

TEST(MainWindowLive, PlayWithAnEmptyPlaylistAddsTheFilesChosenInTheDialogAndPlays) {
    START_SESSION(s);
    const std::vector<double> tones{440, 660};
    const std::string a = ToneFile(s.copy().dir, "a.wav", 30, 440);
    const std::string b = ToneFile(s.copy().dir, "b.wav", 30, 660);
    ASSERT_TRUE(s.copy().writeSettings({{"Device", "0"}, {"Volume", "90"}}));
    auto player = s.start({});
    const std::string main = s.mainWindow(player->pid());
    ASSERT_FALSE(main.empty()) << s.log();
    EXPECT_TRUE(s.hears(0, tones));

    // X on an empty playlist asks for files; the dialog takes the folder, then two names.
    s.keys(main, {"x"});
    const std::string dialog = s.x().waitForWindow("^Open$", 15s);
    ASSERT_FALSE(dialog.empty()) << s.log();
    s.x().client({"xdotool", "windowfocus", "--sync", dialog});
    const auto type = [&](const std::string& text) {
        s.x().client({"xdotool", "type", "--delay", "20", text});
        s.x().client({"xdotool", "key", "Return"});
        std::this_thread::sleep_for(500ms);
    };
    type(s.copy().dir.file(""));
    type("\"a.wav\" \"b.wav\"");
    EXPECT_TRUE(s.hears(440, tones)) << s.log();

    player->kill(SIGTERM);
    ASSERT_EQ(player->wait(30s), 0) << s.log();
    EXPECT_EQ(StoredRows(s.copy()), (std::vector<std::string>{a, b}));
}

TEST(MainWindowLive, WithoutANotificationAreaOnlyTrayMinimisesNormally) {
    START_SESSION(s);
    if (!haveProgram("twm"))
        GTEST_SKIP() << "twm is not available";
    // A window manager that iconifies, and no notification area.
    const std::string rc = s.copy().dir.file("twmrc");
    std::ofstream(rc) << "NoTitle\nRandomPlacement\nUsePPosition \"on\"\nBorderWidth 0\n";
    // Xvfb has only its built-in "fixed" font.
    for (const char* font : {"TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont"})
        std::ofstream(rc, std::ios::app) << font << " \"fixed\"\n";
    BackgroundProcess wm({"twm", "-f", rc}, s.copy().dir.file("twm.log"),
                         {{"DISPLAY", s.x().display()}, {"LC_ALL", "C"}});
    std::this_thread::sleep_for(500ms); // windows mapped before it starts are taken over too
    ASSERT_TRUE(wm.running()) << readFile(s.copy().dir.file("twm.log"));
    const std::string song = ToneFile(s.copy().dir, "song.wav", 40, 440);
    ASSERT_TRUE(s.copy().writeSettings({{"Device", "0"},
                                        {"Volume", "90"},
                                        {"TrayMode", "2"},
                                        {"MainLeft", "0"},
                                        {"MainTop", "0"}}));
    auto player = s.start({song});
    const std::string main = s.mainWindow(player->pid());
    ASSERT_FALSE(main.empty()) << s.log();
    EXPECT_TRUE(s.hears(440, {440})) << s.log();
    // The taskbar button stays: it is the only way back.
    EXPECT_EQ(Output(s.x(), {"xprop", "-id", main, "_NET_WM_STATE"}).find("SKIP_TASKBAR"),
              std::string::npos);
    const auto wmState = [&] { return Output(s.x(), {"xprop", "-id", main, "WM_STATE"}); };

    // The skin's minimise button (140, 4 in the default skin) iconifies the window.
    s.x().client({"xdotool", "mousemove", "--window", main, "146", "8", "click", "1"});
    EXPECT_TRUE(waitUntil([&] { return wmState().find("Iconic") != std::string::npos; }, 10s))
        << wmState();
    EXPECT_TRUE(s.hears(440, {440})); // and goes on playing

    // A second instance without files brings it back.
    const RunResult second = s.second({});
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(waitUntil([&] { return wmState().find("Normal") != std::string::npos; }, 10s))
        << wmState();
    EXPECT_TRUE(s.viewable(main));

    player->kill(SIGTERM);
    EXPECT_EQ(player->wait(30s), 0) << s.log();
}

} // namespace

namespace {

// Drags with the left button from `from` by `by`, in a few steps as a hand would.
void Drag(const XvfbServer& x, int fromX, int fromY, int byX, int byY) {
    x.client(
        {"xdotool", "mousemove", std::to_string(fromX), std::to_string(fromY), "mousedown", "1"});
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
        std::this_thread::sleep_for(60ms);
        x.client({"xdotool", "mousemove", std::to_string(fromX + byX * i / kSteps),
                  std::to_string(fromY + byY * i / kSteps)});
    }
    std::this_thread::sleep_for(60ms);
    x.client({"xdotool", "mouseup", "1"});
    std::this_thread::sleep_for(200ms);
}

bool At(const XvfbServer& x, const std::string& window, int left, int top) {
    return waitUntil(
        [&] {
            const WindowGeometry g = windowGeometry(x, window);
            return g.x == left && g.y == top;
        },
        5s);
}

} // namespace

TEST(MainWindowLive, DraggedWindowsSnapAndTheMainWindowCarriesItsDockedPlaylist) {
    START_SESSION(s);
    ASSERT_TRUE(s.copy().writeSettings({{"Device", "0"},
                                        {"MainLeft", "100"},
                                        {"MainTop", "50"},
                                        {"PLVisible", "1"},
                                        {"PLLeft", "500"},
                                        {"PLTop", "450"},
                                        {"PLWidth", "349"},
                                        {"PLHeight", "232"}}));
    auto player = s.start({});
    const std::string main = s.mainWindow(player->pid());
    ASSERT_FALSE(main.empty()) << s.log();
    const std::string playlist = s.x().waitForWindow("^Orvel - Playlist$", 10s);
    ASSERT_FALSE(playlist.empty());
    const WindowGeometry m = windowGeometry(s.x(), main);
    ASSERT_TRUE(At(s.x(), playlist, 500, 450));

    // The playlist, dragged by its title bar to 7 pixels right of and 12 below the main window's
    // bottom-left corner, docks under it.
    Drag(s.x(), 500 + 100, 450 + 8, m.x + 7 - 500, m.y + m.height + 12 - 450);
    EXPECT_TRUE(At(s.x(), playlist, m.x, m.y + m.height))
        << windowGeometry(s.x(), playlist).x << "," << windowGeometry(s.x(), playlist).y;

    // The main window, dragged by its title bar, carries the docked playlist along.
    Drag(s.x(), m.x + m.width / 2, m.y + 5, 150, 60);
    EXPECT_TRUE(At(s.x(), main, m.x + 150, m.y + 60));
    EXPECT_TRUE(At(s.x(), playlist, m.x + 150, m.y + m.height + 60));

    player->kill(SIGTERM);
    ASSERT_EQ(player->wait(30s), 0) << s.log();
    EXPECT_EQ(Setting(s.copy(), "PLLeft"), std::to_string(m.x + 150));
    EXPECT_EQ(Setting(s.copy(), "PLTop"), std::to_string(m.y + m.height + 60));
}
