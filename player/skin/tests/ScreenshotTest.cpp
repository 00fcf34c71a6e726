// The four skinned windows on a real X server (Xvfb), in the default skin and in a Winamp skin,
// photographed and probed at known places. The screenshots stay in the build tree
// (<build>/screenshots/) for people to look at.
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <QImage>

using namespace orvel::testing;

namespace {

struct Screen {
    BackgroundProcess server;
    std::string display;
};

std::optional<Screen> startXvfb() {
    if (!haveProgram("Xvfb") || !haveProgram("import"))
        return std::nullopt;
    for (int n = 90 + getpid() % 50; n < 200; ++n) {
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
            std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            continue;
        Screen s;
        s.display = ":" + std::to_string(n);
        s.server = BackgroundProcess(
            {"Xvfb", s.display, "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        if (waitUntil(
                [&] { return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)); },
                std::chrono::seconds(10)))
            return s;
    }
    return std::nullopt;
}

// Runs skin_shot and photographs the screen into `png`.
QImage shoot(const Screen& screen, const std::vector<std::string>& args, const std::string& png) {
    TempDir dir;
    const std::string ready = dir.file("ready");
    std::vector<std::string> argv = {std::string(SKIN_SHOT)};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(ready);
    BackgroundProcess shot(argv, dir.file("log"),
                           {{"DISPLAY", screen.display},
                            {"QT_QPA_PLATFORM", "xcb"},
                            {"ASAN_OPTIONS", "detect_leaks=0"}});
    if (!waitUntil([&] { return std::filesystem::exists(ready); }, std::chrono::seconds(30))) {
        ADD_FAILURE() << readFile(dir.file("log"));
        return {};
    }
    const auto r = run({"import", "-display", screen.display, "-window", "root", png});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

std::string screenshotFolder() {
    const std::string dir = std::string(ORVEL_DIST) + "/../screenshots";
    std::filesystem::create_directories(dir);
    return std::filesystem::weakly_canonical(dir).string();
}

int distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

QImage bmp(const std::string& path) {
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(Screenshots, DefaultSkinOnAllFourWindows) {
    auto screen = startXvfb();
    if (!screen)
        GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
    const QImage s =
        shoot(*screen, {"default", DEFAULT_SKIN}, screenshotFolder() + "/default-skin.png");
    ASSERT_FALSE(s.isNull());
    const QImage art = bmp(std::string(ORVEL_SOURCE_DIR) + "/companion/skin/pictures/main.png");
    // Main window at 10,10: the cut corner shows the (black) root window; the title bar and the
    // display well show the main picture where no control covers it.
    EXPECT_EQ(s.pixel(10, 10), 0xFF000000u);
    for (QPoint p :
         {QPoint(90, 3), QPoint(150, 16), QPoint(12, 70), QPoint(3, 100), QPoint(92, 50)})
        EXPECT_LE(distance(s.pixel(p + QPoint(10, 10)), art.pixel(p)), 6) << p.x() << "," << p.y();
    // The transport buttons: the play glyph is light on its dark face.
    const QRgb glyph = s.pixel(10 + 75 + 16, 10 + 146 + 18);
    EXPECT_GT(qGray(glyph), 150);
    EXPECT_LT(qGray(s.pixel(10 + 75 + 5, 10 + 146 + 30)), 90);
    // Time display "03:42": the first digit's slot (left 45 + 13) holds lit segments in the
    // accent colour; the sign slot none.
    int lit = 0, litSign = 0;
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 18; ++y) {
            lit += distance(s.pixel(10 + 45 + 13 + x, 10 + 44 + y), qRgb(44, 150, 237)) < 30;
            litSign += distance(s.pixel(10 + 45 + x, 10 + 44 + y), qRgb(44, 150, 237)) < 30;
        }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(litSign, 0);
    // Equalizer at 220,10 (236 x 162): its title bar and a visible band's thumb.
    const QImage eqArt = bmp(std::string(ORVEL_SOURCE_DIR) + "/companion/skin/pictures/eqmain.png");
    EXPECT_LE(distance(s.pixel(220 + 120, 10 + 20), eqArt.pixel(120, 20)), 6);
    EXPECT_EQ(s.pixel(220 + 300, 10 + 50), 0xFF000000u) << "the window is 236 wide";
    // Playlist at 10,240: the top bar's name, the list background #404040.
    EXPECT_LE(distance(s.pixel(10 + 100, 240 + 150), qRgb(0x40, 0x40, 0x40)), 3);
    // Visualization window at 400,240 (202 x 141).
    const QImage visArt =
        bmp(std::string(ORVEL_SOURCE_DIR) + "/companion/skin/pictures/visbmp.png");
    EXPECT_LE(distance(s.pixel(400 + 100, 240 + 60), visArt.pixel(100, 60)), 6);
}

TEST(Screenshots, DebianWinampSkinOnAllFourWindows) {
    auto screen = startXvfb();
    if (!screen)
        GTEST_SKIP() << "Xvfb or ImageMagick is not installed";
    TempDir dir;
    std::filesystem::copy(testData("third_party/skins/Debian"), dir.file("skin"));
    const QImage s = shoot(*screen, {"winamp", DEFAULT_SKIN, dir.file("skin")},
                           screenshotFolder() + "/winamp-debian.png");
    ASSERT_FALSE(s.isNull());
    const QImage main = bmp(testData("third_party/skins/Debian/main.bmp").string());
    const QImage eq = bmp(testData("third_party/skins/Debian/eqmain.bmp").string());
    // Main window at 10,10, 275 x 116. Below the title bar the picture is MAIN.BMP where no control
    // covers it.
    for (QPoint p : {QPoint(5, 20), QPoint(200, 40), QPoint(270, 110), QPoint(250, 105)})
        EXPECT_LE(distance(s.pixel(p + QPoint(10, 10)), main.pixel(p)), 3) << p.x() << "," << p.y();
    EXPECT_NE(s.pixel(10 + 274, 10 + 115), 0xFF000000u);
    EXPECT_EQ(s.pixel(10 + 277, 10 + 60), 0xFF000000u) << "275 wide";
    // Equalizer at 300,10: 275 x 116 with eqmain's title strip on top.
    EXPECT_LE(distance(s.pixel(300 + 5, 10 + 100), eq.pixel(5, 100)), 3);
    EXPECT_LE(distance(s.pixel(300 + 100, 10 + 5), eq.pixel(100, 134 + 5)), 3);
}
