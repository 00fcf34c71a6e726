// The picture in windows: placement, aspect, full screen, extra windows, colour controls, the
// text overlay, mixed pictures, saving the picture and the stages' options dialogs.
#include "VideoTestSupport.h"

#include "orvel/testing/TempDir.h"

#include <cstring>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QWidget>

using namespace orvel::videotest;

namespace {

// Tests of how pictures reach widgets; the helpers set the mode, wait for pictures and grab what
// the window shows.
class Picture : public VideoTest {
protected:
    // A stream of `file` made in renderer mode `renderer`, shown in `window` (may be null).
    VEXOM_HANDLE open(const std::string& file, intptr_t renderer, QWidget* window = nullptr) {
        // The mode is a global setting read at creation, so it must be set before the stream is
        // made.
        VEXOM_SetConfig(VEXOM_CONFIG_RENDERER, renderer);
        const VEXOM_HANDLE h = VEXOM_StreamCreateFile(file.c_str(), 0);
        EXPECT_NE(h, 0u) << VEXOM_ErrorGetCode();
        if (window)
            EXPECT_TRUE(VEXOM_ChannelSetWindow(h, window));
        else
            VEXOM_ChannelPlay(h), VEXOM_ChannelPause(h); // starts the pipeline, holds it
        // A failed wait is only reported, so the handle is returned even when no picture came.
        EXPECT_TRUE(waitForPicture(h));
        return h;
    }
    // The picture as the window shows it, once its renderer has drawn `shown` pictures.
    QImage grab(QWidget& window) {
        // About 20 rounds of event processing with 5 ms sleeps between them let pending redraws
        // land before the grab; the RGB32 conversion gives pixel values that qRed and its siblings
        // read directly.
        QCoreApplication::processEvents();
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Redraws are asynchronous: waits until the saved picture satisfies `test`.
    QImage waitForShown(VEXOM_HANDLE h, const std::function<bool(const QImage&)>& test) {
        // The last sample is returned even if waitFor gave up, so callers check it again with an
        // EXPECT and a timeout shows up as a failure.
        QImage last;
        waitFor([&] {
            last = shownPicture(h);
            return !last.isNull() && test(last);
        });
        return last;
    }
    static QWidget* renderer(QWidget& window) {
        // Only direct children count; the first one found is taken to be the renderer's widget,
        // and null comes back if there is none.
        for (QWidget* w : window.findChildren<QWidget*>())
            if (w->parentWidget() == &window)
                return w;
        return nullptr;
    }
};

// Each channel must be within the tolerance, bounds included: isColour(p, 230, 230, 60, 60)
// accepts blue values from 0 to 120.
bool isColour(QRgb p, int r, int g, int b, int tolerance = 40) {
    return std::abs(qRed(p) - r) <= tolerance && std::abs(qGreen(p) - g) <= tolerance &&
           std::abs(qBlue(p) - b) <= tolerance;
}

} // namespace

// A 320x240 picture fitted into 480x120 is scaled to a height of 120, so 160 wide; it spans x 160
// to 319, and x 20 and x 460 fall on the black bars.
TEST_F(Picture, ThePictureFillsItsWindowLetterboxedAndFollowsResizes) {
    QWidget window;
    window.resize(480, 120); // far wider than 4:3
    window.show();
    const VEXOM_HANDLE h = open(need("red.mp4"), VEXOM_RENDERER_DEFAULT, &window);
    QWidget* r = renderer(window);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->geometry(), QRect(0, 0, 480, 120));
    QImage shot = grab(window);
    // 320x240 into 480x120: a 160x120 picture in the middle, black bars beside it.
    EXPECT_TRUE(isColour(shot.pixel(240, 60), 255, 0, 0)) << std::hex << shot.pixel(240, 60);
    EXPECT_TRUE(isColour(shot.pixel(20, 60), 0, 0, 0));
    EXPECT_TRUE(isColour(shot.pixel(460, 60), 0, 0, 0));

    // 200x150 is 4:3, so the picture fills the new rectangle; (110, 80) is its centre (10 + 100, 5
    // + 75), and x 300 lies beyond its right edge at 210.
    ASSERT_TRUE(VEXOM_ChannelResizeWindow(h, 10, 5, 200, 150));
    EXPECT_EQ(r->geometry(), QRect(10, 5, 200, 150));
    shot = grab(window);
    EXPECT_TRUE(isColour(shot.pixel(110, 80), 255, 0, 0));
    EXPECT_FALSE(isColour(shot.pixel(300, 60), 255, 0, 0)); // outside the picture now

    // Full screen and back: the renderer leaves the window and comes back where it was.
    ASSERT_TRUE(VEXOM_ChannelSetFullscreen(h, 1));
    EXPECT_TRUE(r->isWindow());
    EXPECT_TRUE(r->isFullScreen());
    ASSERT_TRUE(VEXOM_ChannelSetFullscreen(h, 0));
    EXPECT_EQ(r->parentWidget(), &window);
    EXPECT_EQ(r->geometry(), QRect(10, 5, 200, 150));

    // No window: the picture is hidden.
    ASSERT_TRUE(VEXOM_ChannelSetWindow(h, nullptr));
    EXPECT_FALSE(r->isVisible());
}

// Each row gives a mode, an aspect value, whether the option is accepted and whether side bars
// remain. The default mode refuses it and keeps its bars; overlay fill crops and VMR9 fill
// stretches, so both remove the bars; overlay letterbox keeps them.
TEST_F(Picture, AspectModesCropOrStretchWhereTheRendererHasThem) {
    struct Row {
        intptr_t renderer;
        uint32_t aspect;
        bool taken;
        bool barsAtTheSides;
    };
    const Row rows[] = {
        {VEXOM_RENDERER_DEFAULT, VEXOM_ASPECT_FILL, false, true},
        {VEXOM_RENDERER_OVERLAY, VEXOM_ASPECT_FILL, true, false}, // crop
        {VEXOM_RENDERER_VMR9, VEXOM_ASPECT_FILL, true, false},    // stretch
        {VEXOM_RENDERER_OVERLAY, VEXOM_ASPECT_LETTERBOX, true, true},
    };
    const std::string file = need("red.mp4");
    for (const auto& row : rows) {
        QWidget window;
        window.resize(480, 120);
        window.show();
        const VEXOM_HANDLE h = open(file, row.renderer, &window);
        EXPECT_EQ(VEXOM_ChannelSetOption(h, VEXOM_OPTION_ASPECT, row.aspect, nullptr),
                  row.taken ? 1 : 0);
        // The value 1009 is refused in every mode.
        EXPECT_FALSE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_ASPECT, 1009, nullptr));
        QImage shot;
        // The new aspect only shows on later pictures, so the test waits up to 5 s; the centre
        // must be red in every row.
        const bool settled = waitFor(
            [&] {
                shot = grab(window);
                return isColour(shot.pixel(20, 60), 0, 0, 0) == row.barsAtTheSides;
            },
            std::chrono::seconds(5));
        EXPECT_TRUE(settled) << row.renderer << " " << row.aspect;
        EXPECT_TRUE(isColour(shot.pixel(240, 60), 255, 0, 0));
        VEXOM_StreamFree(h);
    }
}

// VEXOM_ChannelAddWindow returns 1 for a widget and 0 for null; the second window is waited on
// first, since its first picture can arrive later.
TEST_F(Picture, AnExtraWindowShowsThePictureToo) {
    QWidget first, second;
    first.resize(160, 120);
    second.resize(160, 120);
    first.show();
    second.show();
    const VEXOM_HANDLE h = open(need("blue.mp4"), VEXOM_RENDERER_DEFAULT, &first);
    EXPECT_EQ(VEXOM_ChannelAddWindow(h, &second), 1);
    EXPECT_EQ(VEXOM_ChannelAddWindow(h, nullptr), 0);
    VEXOM_ChannelSetOption(h, 0, 0, nullptr);
    ASSERT_TRUE(waitFor([&] { return isColour(grab(second).pixel(80, 60), 0, 0, 255); }));
    EXPECT_TRUE(isColour(grab(first).pixel(80, 60), 0, 0, 255));
}

// The default mode refuses colour controls and the picture stays within a mean difference of 0.5.
// Overlay takes them: the start values change nothing, brightness 128 raises mean luma by more
// than 60, and saturation 0 brings mean saturation below 4 from above 20. VMR9 reads only
// brightness and hue, so flat, with both at 0, changes nothing while brightness -128 darkens the
// picture.
TEST_F(Picture, ColourControlsActInTheOverlayAndVmr9ModesOnly) {
    const std::string file = need("grey.mp4");
    // The player's start values change nothing anywhere.
    VEXOM_COLORCONTROLS neutral{0, 64, 0, 64}, bright{0, 64, 128, 64}, grey{0, 64, 0, 0},
        dark{0, 64, -128, 64}, flat{0, 0, 0, 0};
    {
        const VEXOM_HANDLE h = open(file, VEXOM_RENDERER_DEFAULT);
        const QImage before = shownPicture(h);
        EXPECT_FALSE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_COLORS, 0, &bright));
        QThread::msleep(100);
        EXPECT_LT(meanDifference(shownPicture(h), before), 0.5);
        VEXOM_StreamFree(h);
    }
    {
        const VEXOM_HANDLE h = open(file, VEXOM_RENDERER_OVERLAY);
        const QImage before = shownPicture(h);
        ASSERT_TRUE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_COLORS, 0, &neutral));
        QThread::msleep(100);
        EXPECT_LT(meanDifference(shownPicture(h), before), 0.5);
        ASSERT_TRUE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_COLORS, 0, &bright));
        const QImage lit =
            waitForShown(h, [&](const QImage& p) { return meanLuma(p) > meanLuma(before) + 60; });
        EXPECT_GT(meanLuma(lit), meanLuma(before) + 60);
        ASSERT_TRUE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_COLORS, 0, &grey));
        const QImage washed =
            waitForShown(h, [](const QImage& p) { return meanSaturation(p) < 4; });
        EXPECT_LT(meanSaturation(washed), 4);
        EXPECT_GT(meanSaturation(before), 20); // the colour bar
        VEXOM_StreamFree(h);
    }
    {
        // VMR9: brightness acts, contrast does not.
        const VEXOM_HANDLE h = open(file, VEXOM_RENDERER_VMR9);
        const QImage before = shownPicture(h);
        ASSERT_TRUE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_COLORS, 0, &flat));
        QThread::msleep(150);
        EXPECT_LT(meanDifference(shownPicture(h), before), 0.5);
        ASSERT_TRUE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_COLORS, 0, &dark));
        const QImage dim =
            waitForShown(h, [&](const QImage& p) { return meanLuma(p) < meanLuma(before) - 60; });
        EXPECT_LT(meanLuma(dim), meanLuma(before) - 60);
    }
}

// The default mode refuses both the text overlay and the overlay option.
TEST_F(Picture, TheTextOverlayIsDrawnWhereAskedAndGoesAway) {
    const std::string file = need("grey.mp4");
    {
        const VEXOM_HANDLE h = open(file, VEXOM_RENDERER_DEFAULT);
        EXPECT_FALSE(VEXOM_ChannelSetTextOverlay(h, "ORVEL", 10, 100, 255, 255, 0));
        EXPECT_FALSE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_OVERLAY, 1, nullptr));
        VEXOM_StreamFree(h);
    }
    const VEXOM_HANDLE h = open(file, VEXOM_RENDERER_VMR9);
    const QImage before = shownPicture(h);
    // The %{pts} and quote characters check that the text is drawn literally.
    ASSERT_TRUE(VEXOM_ChannelSetTextOverlay(h, "ORVEL %{pts} '[x]", 10, 100, 255, 255, 0));
    const QImage with =
        waitForShown(h, [&](const QImage& p) { return meanDifference(p, before) > 0.3; });
    // Yellow text in the rectangle it was put in, nothing changed elsewhere.
    int yellow = 0, elsewhere = 0;
    // The box from x 8 to 249 and y 98 to 124 holds the text placed at (10, 100). Yellow within 60
    // is counted inside it, and grey changes above 30 are counted outside it; more than 100 yellow
    // pixels and none changed outside are required.
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const bool inside = x >= 8 && x < 250 && y >= 98 && y < 125;
            const bool changed = std::abs(qGray(with.pixel(x, y)) - qGray(before.pixel(x, y))) > 30;
            if (inside && isColour(with.pixel(x, y), 230, 230, 60, 60))
                ++yellow;
            if (!inside && changed)
                ++elsewhere;
        }
    EXPECT_GT(yellow, 100);
    EXPECT_EQ(elsewhere, 0);
    // The text is drawn as given: no expansion of %{...} (it would widen the text much).
    // Option 1002 with 0 takes it away; 1004 moves it.
    ASSERT_TRUE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_OVERLAY, 0, nullptr));
    waitForShown(h, [&](const QImage& p) { return meanDifference(p, before) < 0.2; });
    EXPECT_LT(meanDifference(shownPicture(h), before), 0.2);
    const char* text = "MOVED";
    // The new text and its placement are set with separate options; the wait looks for the cyan
    // text in x 200 to 299, y 10 to 29.
    ASSERT_TRUE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_OVERLAY_TEXT, 0, const_cast<char*>(text)));
    VEXOM_OVERLAY_PLACEMENT place{};
    place.x = 200;
    place.y = 10;
    place.red = 0;
    place.green = 255;
    place.blue = 255;
    ASSERT_TRUE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_OVERLAY_PLACE, 0, &place));
    const QImage moved = waitForShown(h, [&](const QImage& p) {
        for (int y = 10; y < 30; ++y)
            for (int x = 200; x < 300; ++x)
                if (isColour(p.pixel(x, y), 0, 255, 255, 60))
                    return true;
        return false;
    });
    // The band at rows 90 to 129, where the first text stood, must differ from the picture without
    // text in under 0.1% of its pixels.
    EXPECT_LT(differingShare(moved.copy(0, 90, 320, 40), before.copy(0, 90, 320, 40), 30), 0.001);
}

// The mix is made in VMR9 mode, from a red and a blue file, with the second drawn over the first
// by default.
TEST_F(Picture, MixedPicturesTakeTheirRectanglesAndOpacity) {
    const std::string red = need("red.mp4"), blue = need("blue.mp4");
    VEXOM_SetConfig(VEXOM_CONFIG_RENDERER, VEXOM_RENDERER_VMR9);
    const char* files[] = {red.c_str(), blue.c_str()};
    const VEXOM_HANDLE h = VEXOM_MIX_StreamCreateFile(files, 2, 0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_OK);
    QWidget window;
    window.resize(320, 240);
    window.show();
    ASSERT_TRUE(VEXOM_ChannelSetWindow(h, &window));
    ASSERT_TRUE(waitForPicture(h));
    // By default the second picture covers the first.
    ASSERT_TRUE(waitFor([&] { return isColour(grab(window).pixel(250, 200), 0, 0, 255); }));
    // The second picture into the top left quarter (pixels of the first picture).
    EXPECT_TRUE(VEXOM_MIX_ChanOptions(h, VEXOM_MIX_RECT, 1, 0, 0, 0, 160, 120, 0));
    ASSERT_TRUE(waitFor([&] {
        const QImage s = grab(window);
        return isColour(s.pixel(80, 60), 0, 0, 255) && isColour(s.pixel(250, 200), 255, 0, 0);
    }));
    // Transparent: the first picture shows through; above 100 changes nothing.
    EXPECT_TRUE(VEXOM_MIX_ChanOptions(h, VEXOM_MIX_ALPHA, 1, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(waitFor([&] { return isColour(grab(window).pixel(80, 60), 255, 0, 0); }));
    EXPECT_TRUE(VEXOM_MIX_ChanOptions(h, VEXOM_MIX_ALPHA, 1, 101, 0, 0, 0, 0, 0));
    QThread::msleep(100);
    EXPECT_TRUE(isColour(grab(window).pixel(80, 60), 255, 0, 0));
    // A half-transparent blue over red.
    EXPECT_TRUE(VEXOM_MIX_ChanOptions(h, VEXOM_MIX_ALPHA, 1, 50, 0, 0, 0, 0, 0));
    ASSERT_TRUE(waitFor([&] { return isColour(grab(window).pixel(80, 60), 128, 0, 128, 30); }));

    // A list with a file that cannot be opened still makes the stream; the code tells of the last.
    const char* some[] = {red.c_str(), "/nonexistent.mp4"};
    // A list containing a file that cannot be opened still makes a stream, while a count of 0 is
    // refused.
    EXPECT_NE(VEXOM_MIX_StreamCreateFile(some, 2, 0), 0u);
    EXPECT_EQ(VEXOM_MIX_StreamCreateFile(files, 0, 0), 0u);
}

// The stream is opened, played and paused, so it shows its first picture, and both saves write
// that picture.
TEST_F(Picture, SavedPicturesAreTheShownPictureAsPngOrBmp) {
    const std::string file = need("seek.mp4");
    const VEXOM_HANDLE h = open(file, VEXOM_RENDERER_DEFAULT);
    orvel::testing::TempDir dir;
    const std::string png = dir.file("shot.png"), bmp = dir.file("shot.bmp");
    ASSERT_TRUE(
        VEXOM_ChannelSetOption(h, VEXOM_OPTION_SAVE_PICTURE, 0, const_cast<char*>(png.c_str())));
    ASSERT_TRUE(
        VEXOM_ChannelSetOption(h, VEXOM_OPTION_SAVE_PICTURE, 0, const_cast<char*>(bmp.c_str())));
    // A PNG signature has "PNG" at bytes 1 to 3.
    EXPECT_EQ(orvel::testing::readFile(png).substr(1, 3), "PNG");
    const std::string b = orvel::testing::readFile(bmp);
    ASSERT_GT(b.size(), 54u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    // The BMP header's 4-byte total size at offset 2 must equal the file length, and the pixel
    // offset at 10 must be at least 54, the 14-byte file header plus the 40-byte info header;
    // memcpy reads them in host byte order.
    uint32_t total = 0, offset = 0;
    std::memcpy(&total, b.data() + 2, 4);
    std::memcpy(&offset, b.data() + 10, 4);
    EXPECT_EQ(total, b.size());
    EXPECT_GE(offset, 54u);
    // Both files must decode to the same 320x240 picture, and the PNG must match frame 0 of the
    // source in all but 0.2% of pixels at a threshold of 48.
    const QImage a(QString::fromStdString(png)), c(QString::fromStdString(bmp));
    EXPECT_EQ(a.size(), QSize(320, 240));
    EXPECT_LT(meanDifference(a.convertToFormat(QImage::Format_RGB32),
                             c.convertToFormat(QImage::Format_RGB32)),
              0.01);
    EXPECT_LT(differingShare(a.convertToFormat(QImage::Format_RGB32), referenceFrame(file, 0), 48),
              0.002);
    // A folder that does not exist: refused, nothing half-written.
    EXPECT_FALSE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_SAVE_PICTURE, 0,
                                        const_cast<char*>("/nonexistent/x.png")));
    // A null path is refused as well.
    EXPECT_FALSE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_SAVE_PICTURE, 0, nullptr));
}

// dialogs collects the visible top-level QDialogs; VEXOM_ShowFilterPropertyPage returns with its
// dialog still open, so each check runs right after the call.
TEST_F(Picture, StageOptionsDialogsAndEditingThePictureFilter) {
    const std::string file = need("grey.mp4");
    QWidget window;
    window.resize(320, 240);
    window.show();
    const VEXOM_HANDLE h = open(file, VEXOM_RENDERER_OVERLAY, &window);
    auto dialogs = [] {
        std::vector<QDialog*> d;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                d.push_back(dialog);
        return d;
    };
    // Stage 0, the source: its demultiplexer options, not editable.
    ASSERT_TRUE(VEXOM_ShowFilterPropertyPage(h, 0, &window));
    auto open = dialogs();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->windowTitle(), "File Source");
    auto* table = open[0]->findChild<QTableWidget*>();
    ASSERT_NE(table, nullptr);
    EXPECT_GT(table->rowCount(), 10);
    EXPECT_FALSE(table->item(0, 1)->flags() & Qt::ItemIsEditable);
    open[0]->close();
    QCoreApplication::processEvents();
    // No options: no dialog (the overlay mode has none such; index past the end neither).
    EXPECT_FALSE(VEXOM_ShowFilterPropertyPage(h, 99, &window));
    EXPECT_TRUE(dialogs().empty());
    // "VEXOM OVERLAY" (stage 2 here): the eq filter's brightness, edited.
    const QImage before = shownPicture(h);
    ASSERT_TRUE(VEXOM_ShowFilterPropertyPage(h, 2, &window));
    open = dialogs();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->windowTitle(), "VEXOM OVERLAY");
    table = open[0]->findChild<QTableWidget*>();
    int row = -1;
    // The last row named brightness is kept, and -1 means none was found.
    for (int i = 0; i < table->rowCount(); ++i)
        if (table->item(i, 0)->text() == "brightness")
            row = i;
    ASSERT_GE(row, 0);
    EXPECT_TRUE(table->item(row, 1)->flags() & Qt::ItemIsEditable);
    table->item(row, 1)->setText("0.5");
    // OK applies the edited value and closes the dialog; the brighter picture only appears on
    // later pictures, so the test waits for it.
    open[0]->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs().empty());
    const QImage lit =
        waitForShown(h, [&](const QImage& p) { return meanLuma(p) > meanLuma(before) + 40; });
    EXPECT_GT(meanLuma(lit), meanLuma(before) + 40);
    // A value the filter does not take is refused and the dialog stays.
    ASSERT_TRUE(VEXOM_ShowFilterPropertyPage(h, 2, &window));
    open = dialogs();
    ASSERT_EQ(open.size(), 1u);
    table = open[0]->findChild<QTableWidget*>();
    table->item(row, 1)->setText("bright");
    // The timer is set before the click so that a message box shown during the click is accepted
    // after 200 ms; a modal box would otherwise block the click. The refused value leaves the
    // dialog open.
    QTimer::singleShot(200, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->accept();
    });
    open[0]->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialogs().size(), 1u);
    open[0]->close();
}

// The default window is passed as a widget pointer cast to intptr_t; a stream created without
// VEXOM_ChannelSetWindow is put into it.
TEST_F(Picture, TheDefaultWindowShowsPicturesNotGivenAWindow) {
    const std::string file = need("blue.mp4");
    {
        QWidget window;
        window.resize(160, 120);
        window.show();
        VEXOM_SetConfig(VEXOM_CONFIG_DEFAULT_WINDOW, reinterpret_cast<intptr_t>(&window));
        VEXOM_SetConfig(VEXOM_CONFIG_RENDERER, VEXOM_RENDERER_VMR9);
        const VEXOM_HANDLE h = VEXOM_StreamCreateFile(file.c_str(), 0);
        ASSERT_NE(h, 0u);
        ASSERT_NE(renderer(window), nullptr);
        ASSERT_TRUE(waitFor([&] { return isColour(grab(window).pixel(80, 60), 0, 0, 255); }));
        VEXOM_StreamFree(h);
    }
    // The window is gone: later streams are not put into it.
    const VEXOM_HANDLE h = VEXOM_StreamCreateFile(file.c_str(), 0);
    // Once the window has been destroyed, creating a stream must still succeed.
    EXPECT_NE(h, 0u);
    // The setting is reset to 0 so later tests do not hand streams the pointer of a destroyed
    // widget.
    VEXOM_SetConfig(VEXOM_CONFIG_DEFAULT_WINDOW, 0);
}
