// The real program under a private X server: files from the command line show as rows in the
// playlist window, a second instance's files replace them, and the playlists and the window's
// settings are written at exit. The playlist window is photographed in the default skin and in a
// Winamp skin (<build>/screenshots/playlist-*.png).
#include "orvel/platform/Ini.h"
#include "orvel/testing/ProgramCopy.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <QImage>

namespace fs = std::filesystem;
using namespace orvel::testing;

namespace {

struct SkinCase {
    const char* name; // screenshot name
    bool winamp;      // the Debian Winamp skin instead of the built-in one
    int top;          // height of the skin's top bar: the rows begin 25 pixels below it
    int left;         // width of the left border
};

void PrintTo(const SkinCase& skin, std::ostream* out) {
    *out << skin.name;
}

std::string screenshotFolder() {
    const std::string dir = std::string(ORVEL_DIST) + "/../screenshots";
    fs::create_directories(dir);
    return fs::weakly_canonical(dir).string();
}

// Pixels of a row's title area that differ from the row's background (its most common colour).
int RowInk(const QImage& window, const SkinCase& skin, int row) {
    const int y0 = skin.top + 25 + row * 12;
    const QRect band(skin.left + 4, y0 + 1, window.width() / 2 - skin.left - 4, 10);
    std::map<QRgb, int> counts;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            ++counts[window.pixel(x, y)];
    int most = 0;
    for (const auto& [colour, n] : counts)
        most = std::max(most, n);
    return band.width() * band.height() - most;
}

// The playlist window as it is on the screen now.
QImage Photograph(const XvfbServer& x, const std::string& window, const std::string& png) {
    const WindowGeometry g = windowGeometry(x, window);
    if (!x.screenshot(png))
        return {};
    return QImage(QString::fromStdString(png))
        .convertToFormat(QImage::Format_RGB32)
        .copy(g.x, g.y, g.width, g.height);
}

// Waits until exactly the rows 0 .. rows-1 show text; the last picture goes into `shot`.
bool WaitForRows(const XvfbServer& x, const std::string& window, const SkinCase& skin, int rows,
                 const std::string& png, QImage& shot) {
    return waitUntil(
        [&] {
            shot = Photograph(x, window, png);
            if (shot.isNull())
                return false;
            for (int r = 0; r < 5; ++r)
                if ((RowInk(shot, skin, r) > 10) != (r < rows))
                    return false;
            return true;
        },
        std::chrono::seconds(30));
}

class PlaylistWindowLive : public ::testing::TestWithParam<SkinCase> {};

TEST_P(PlaylistWindowLive, CommandLineRowsAndASecondInstancesHandOver) {
    const SkinCase skin = GetParam();
    XvfbServer x;
    if (!x.started() || !haveProgram("xdotool") || !haveProgram("import"))
        GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not available";
    ProgramCopy copy(ORVEL_DIST);
    const std::string media = copy.dir.file("media/");
    fs::create_directories(media);
    const std::string tinytag = ORVEL_TESTDATA "/third_party/tinytag/";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"cbr.mp3", "first.mp3"},       {"test.ogg", "second.ogg"},
        {"test.wav", "third.wav"},      {"id3v1-latin1.mp3", "fourth.mp3"},
        {"classical.ogg", "fifth.ogg"}, {"16bit_pcm.wav", "sixth.wav"}};
    std::vector<std::string> paths;
    for (const auto& [from, to] : files) {
        fs::copy_file(tinytag + from, media + to);
        paths.push_back(media + to);
    }
    std::map<std::string, std::string> settings = {
        {"PLVisible", "1"},  {"PLLeft", "40"},  {"PLTop", "260"},  {"PLWidth", "420"},
        {"PLHeight", "232"}, {"MainTop", "10"}, {"MainLeft", "10"}};
    if (skin.winamp) {
        const std::string archive = copy.dir.file("Debian.wsz");
        for (const auto& f : fs::directory_iterator(ORVEL_TESTDATA "/third_party/skins/Debian")) {
            const auto zipped = run({"zip", "-j", "-q", archive, f.path().string()});
            ASSERT_EQ(zipped.exitCode, 0) << zipped.output;
        }
        settings["Skin"] = archive;
    }
    ASSERT_TRUE(copy.writeSettings(settings));

    // Started with three files: three rows, the first selected and current.
    BackgroundProcess orvel({copy.folder + "orvel", paths[0], paths[1], paths[2]},
                            copy.dir.file("log"), copy.env(x));
    const std::string window = x.waitForWindow("^Orvel - Playlist$", std::chrono::seconds(30));
    ASSERT_FALSE(window.empty()) << readFile(copy.dir.file("log"));
    const WindowGeometry g = windowGeometry(x, window);
    EXPECT_EQ(g.width, 420);
    EXPECT_EQ(g.height, 232);
    QImage shot;
    const std::string png = screenshotFolder() + "/playlist-" + skin.name + ".png";
    EXPECT_TRUE(WaitForRows(x, window, skin, 3, copy.dir.file("screen.png"), shot))
        << readFile(copy.dir.file("log"));
    shot.save(QString::fromStdString(png));

    // A second instance with three files: it ends at once and leaves one row, its last file.
    const auto second = run({copy.folder + "orvel", paths[3], paths[4], paths[5]},
                            std::chrono::seconds(30), copy.env(x));
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(orvel.running());
    EXPECT_TRUE(WaitForRows(x, window, skin, 1, copy.dir.file("screen.png"), shot));
    shot.save(
        QString::fromStdString(screenshotFolder() + "/playlist-" + skin.name + "-handed-over.png"));

    // At exit the playlists and the window's settings are written.
    orvel.kill(SIGTERM);
    const auto status = orvel.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "the program did not end on SIGTERM";
    EXPECT_EQ(*status, 0) << readFile(copy.dir.file("log"));
    const std::string stored = readFile(copy.folder + "playlist.spl");
    EXPECT_EQ(stored.rfind("#EXTM3U\r\nNewPL\r\nDefault\r\n#EXTINF:", 0), 0u) << stored;
    EXPECT_NE(stored.find(paths[5] + "\r\n"), std::string::npos) << stored;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stored.find(paths[static_cast<std::size_t>(i)]), std::string::npos) << stored;
    const std::string ini = copy.folder + "configs/orvel.ini";
    using orvel::platform::iniReadInt;
    EXPECT_EQ(iniReadInt(ini, "Settings", "PLVisible"), 1);
    EXPECT_EQ(iniReadInt(ini, "Settings", "PLWidth"), 420);
    EXPECT_EQ(iniReadInt(ini, "Settings", "PLHeight"), 232);
    EXPECT_EQ(iniReadInt(ini, "Settings", "PLLeft"), g.x);
    EXPECT_EQ(iniReadInt(ini, "Settings", "PLTop"), g.y);
    EXPECT_EQ(iniReadInt(ini, "Settings", "Index"), 0);
    EXPECT_FALSE(fs::exists(copy.folder + "debug.log")) << readFile(copy.folder + "debug.log");
}

INSTANTIATE_TEST_SUITE_P(Skins, PlaylistWindowLive,
                         ::testing::Values(SkinCase{"default", false, 28, 10},
                                           SkinCase{"debian", true, 20, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
