// The skinned hint window on a real X server: the pointer rests on a widget with a tool tip, Qt
// decides to show the tip, and what appears on screen is the hint window (its flat test colour
// below the pointer), never Qt's own tip; moving away hides it.
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"
#include "orvel/testing/Xvfb.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <QImage>

using namespace orvel::testing;

namespace {

const QRgb kHint = qRgb(0xC8, 0x1E, 0x64);

// The bounding box of the pixels of `colour` on the screen (empty when there are none).
QRect find(const XvfbServer& x, const TempDir& dir, QRgb colour, QImage* shot = nullptr) {
    const std::string png = dir.file("screen.png");
    if (!x.screenshot(png))
        return {};
    const QImage img = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    if (shot)
        *shot = img;
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int xx = 0; xx < img.width(); ++xx)
            if (img.pixel(xx, y) == colour)
                box |= QRect(xx, y, 1, 1);
    return box;
}

} // namespace

TEST(HintWindowOnX11, ShowsBelowThePointerInsteadOfQtsTip) {
    if (!haveProgram("xdotool") || !haveProgram("import"))
        GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    XvfbServer x;
    if (!x.started())
        GTEST_SKIP() << "Xvfb is not installed";
    TempDir dir;
    const std::string ready = dir.file("ready");
    BackgroundProcess shot(
        {HINT_SHOT, ready}, dir.file("log"),
        {{"DISPLAY", x.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(ready); }, std::chrono::seconds(30)))
        << readFile(dir.file("log"));
    ASSERT_FALSE(find(x, dir, kHint).isValid()) << "no hint before the pointer rests";

    // The tipped widget covers 150..249 x 150..209 on the screen.
    ASSERT_EQ(x.client({"xdotool", "mousemove", "180", "170"}).exitCode, 0);
    QRect hint;
    QImage screen;
    ASSERT_TRUE(waitUntil([&] { return (hint = find(x, dir, kHint, &screen)).width() > 40; },
                          std::chrono::seconds(10)))
        << readFile(dir.file("log"));
    std::filesystem::copy_file(dir.file("screen.png"),
                               std::string(ORVEL_DIST) + "/../hint-window-x11.png",
                               std::filesystem::copy_options::overwrite_existing);
    // Below and right of the pointer, as Qt places tips; one line of text high.
    EXPECT_GE(hint.left(), 180);
    EXPECT_LE(hint.left(), 200);
    EXPECT_GE(hint.top(), 171);
    EXPECT_LE(hint.top(), 200);
    EXPECT_GE(hint.height(), 15);
    EXPECT_LE(hint.height(), 40);
    // The grey frame just inside the flat background, and light text in it.
    const int x0 = hint.left() + 4; // left of the text
    int y = hint.center().y();
    while (y > 0 && screen.pixel(x0, y) == kHint)
        --y;
    EXPECT_EQ(screen.pixel(x0, y), qRgb(0x70, 0x70, 0x70)) << "frame above the background";
    int light = 0;
    for (int y = hint.top(); y <= hint.bottom(); ++y)
        for (int xx = hint.left(); xx <= hint.right(); ++xx)
            light += screen.pixel(xx, y) == qRgb(0xF2, 0xF2, 0xF2);
    EXPECT_GT(light, 10);
    // Qt's own tip (pale yellow in the Fusion style) is nowhere.
    EXPECT_FALSE(find(x, dir, qRgb(0xFF, 0xFF, 0xDC)).isValid());

    // Leaving the widget hides the hint.
    ASSERT_EQ(x.client({"xdotool", "mousemove", "20", "20"}).exitCode, 0);
    EXPECT_TRUE(
        waitUntil([&] { return !find(x, dir, kHint).isValid(); }, std::chrono::seconds(10)));
}
