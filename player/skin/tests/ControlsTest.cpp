// The skin controls' rules: frames, clicks, value mapping, events, digits, notices and shapes.
#include "skin/OrvelButton.h"
#include "skin/OrvelMain.h"
#include "skin/OrvelScroll.h"
#include "skin/OrvelSlider.h"
#include "skin/SkinImage.h"

#include <gtest/gtest.h>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest/QTest>

using namespace orvel::skin;

namespace {

// A strip whose frame i is filled with colour 0x10 * (i + 1) in red.
QImage strip(int width, int height, int frames) {
    QImage img(width, height, QImage::Format_RGB32);
    // Uses the same rounding as the button: 140 over 6 frames gives 23.
    const int fw = roundEven(width / double(frames));
    // Columns past the last full frame are folded into the last frame, so with 140 and 6 the frame
    // with red 0x60 spans columns 115 to 139, 25 wide. max(fw, 1) keeps the division away from
    // zero for narrow strips.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            img.setPixel(x, y, qRgb(0x10 * (std::min(x / std::max(fw, 1), frames - 1) + 1), 0, 0));
    return img;
}

QImage solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

void send(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton) {
    // A release reports no button held, as a real release would.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

TEST(Button, FrameWidthsRoundHalvesToEven) {
    struct Case {
        int strip;
        bool toggle;
        int frame;
    } cases[] = {{121, false, 30}, {90, false, 22}, {92, false, 23},
                 {138, true, 23},  {108, true, 18}, {99, true, 16}};
    for (const Case& c : cases) {
        TOrvelButton b;
        b.Toggle = c.toggle;
        b.SetImage(strip(c.strip, 10, c.toggle ? 6 : 4));
        EXPECT_EQ(b.frameWidth(), c.frame) << c.strip;
        // The widget takes the size of one frame at the strip's height.
        EXPECT_EQ(b.size(), QSize(c.frame, 10)) << c.strip;
    }
}

TEST(Button, PushFramesFollowThePointer) {
    TOrvelButton b;
    b.SetImage(strip(92, 18, 4));
    int clicks = 0;
    QObject::connect(&b, &TOrvelButton::OnClick, [&] { ++clicks; });
    // Frames 0, 1 and 2 are at rest, under the pointer, and pressed.
    EXPECT_EQ(b.shownFrame(), 0);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.shownFrame(), 1);
    send(&b, QEvent::MouseButtonPress, {3, 3});
    EXPECT_EQ(b.shownFrame(), 2);
    send(&b, QEvent::MouseButtonRelease, {3, 3});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.shownFrame(), 0);
    // Right presses and releases change nothing.
    send(&b, QEvent::MouseButtonPress, {3, 3}, Qt::RightButton);
    EXPECT_EQ(b.shownFrame(), 0);
    send(&b, QEvent::MouseButtonRelease, {3, 3}, Qt::RightButton);
    EXPECT_EQ(clicks, 1);
    // Released outside: no click, the pressed frame stays until the pointer comes back.
    send(&b, QEvent::MouseButtonPress, {3, 3});
    // x 23 is just outside a button 23 wide, whose columns run 0 to 22.
    send(&b, QEvent::MouseButtonRelease, {23, 3});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.shownFrame(), 2);
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.shownFrame(), 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&b, &leave);
    EXPECT_EQ(b.shownFrame(), 0);
}

TEST(Button, ToggleStatesAndTheirFrames) {
    TOrvelButton b;
    b.Toggle = true;
    b.SetImage(strip(140, 14, 6)); // frame width 23, the last frame 25 wide
    b.SetState(2);
    // State 2 shows frame 3, the "on" picture.
    EXPECT_EQ(b.shownFrame(), 3);
    std::vector<std::pair<int, int>> seen; // (frame, State) at OnClick
    QObject::connect(&b, &TOrvelButton::OnClick,
                     [&] { seen.emplace_back(b.shownFrame(), b.State); });
    send(&b, QEvent::MouseButtonPress, {1, 1});
    EXPECT_EQ(b.shownFrame(), 5);
    send(&b, QEvent::MouseButtonRelease, {1, 1});
    ASSERT_EQ(seen.size(), 1u);
    // While pressed in state 2 the button shows frame 5. By the time OnClick runs, State has
    // already changed to 1 and the pressed frame is still shown.
    EXPECT_EQ(seen[0], std::make_pair(5, 1));
    EXPECT_EQ(b.shownFrame(), 0);
    send(&b, QEvent::MouseButtonPress, {1, 1});
    send(&b, QEvent::MouseButtonRelease, {1, 1});
    // In state 1 a press shows frame 2, and after the click State is 2 again.
    EXPECT_EQ(seen.back(), std::make_pair(2, 2));
    EXPECT_EQ(b.shownFrame(), 3);
    // Released outside: the State stays.
    send(&b, QEvent::MouseButtonPress, {1, 1});
    send(&b, QEvent::MouseButtonRelease, {-1, 1});
    EXPECT_EQ(b.State, 2);
    // 7 is outside the states the button has, so State keeps 2.
    b.SetState(7); // ignored
    EXPECT_EQ(b.State, 2);
    // The last frame runs to the strip's right edge: its painted width is 25.
    b.SetState(2);
    send(&b, QEvent::MouseButtonPress, {1, 1});
    QImage shot(b.size(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    b.render(&shot);
    // 0x60 is 0x10 * (5 + 1), the colour of frame 5 in strip(140, 14, 6).
    EXPECT_EQ(qRed(shot.pixel(0, 0)), 0x60);
}

TEST(Slider, BalanceMappingAndEvents) {
    TOrvelSlider s;
    s.Min = -100;
    s.Max = 100;
    // The background and progress images are 63 wide, so the range -100 to 100 spans 63 pixels.
    s.SetImages(solid(63, 9, 0x202020), solid(13, 9, 0xFFFFFF), solid(63, 9, 0x2C96ED));
    std::vector<int> changes;
    QObject::connect(&s, &TOrvelSliderBase::OnChange, [&] { changes.push_back(s.Value); });
    for (auto [x, want] : std::vector<std::pair<double, int>>{
             {0, -100}, {31.5, 0}, {63, 100}, {62, 97}, {-5, -100}}) {
        send(&s, QEvent::MouseButtonPress, {x, 4});
        EXPECT_EQ(s.Value, want) << x;
        send(&s, QEvent::MouseButtonRelease, {x, 4});
    }
    // Press and release each report the value (OnChange2 is not connected).
    EXPECT_EQ(changes.size(), 10u);
}

TEST(Slider, SetValueReportsOnlyRealChangesAndNeverOnThePositionBar) {
    TOrvelSlider volume, bar;
    bar.setObjectName("bar");
    int volumeChanges = 0, barChanges = 0;
    QObject::connect(&volume, &TOrvelSliderBase::OnChange, [&] { ++volumeChanges; });
    QObject::connect(&bar, &TOrvelSliderBase::OnChange, [&] { ++barChanges; });
    volume.SetValue(5);
    // The slider named "bar" never reports from SetValue; volume reports 0 to 5.
    bar.SetValue(5);
    EXPECT_EQ(volumeChanges, 1);
    EXPECT_EQ(barChanges, 0);
    volume.SetValue(6);
    bar.SetValue(6);
    EXPECT_EQ(volumeChanges, 1) << "a move by 1 does not count";
    volume.SetValue(500);
    // The value is clamped, here to 100.
    EXPECT_EQ(volume.Value, 100);
}

TEST(Slider, SeekModeDragMovesAGhostAndCommitsOnRelease) {
    TOrvelSlider bar;
    bar.setObjectName("bar");
    bar.SeekMode = true;
    bar.Max = 100;
    bar.SetImages(solid(110, 10, 0x000000), solid(10, 10, 0xFFFFFF), solid(110, 10, 0x0000FF));
    bar.SetValue(0);
    int change = 0, change2 = 0;
    QObject::connect(&bar, &TOrvelSliderBase::OnChange, [&] { ++change; });
    QObject::connect(&bar, &TOrvelSliderBase::OnChange2, [&] { ++change2; });
    send(&bar, QEvent::MouseButtonPress, {50, 5});
    send(&bar, QEvent::MouseMove, {60, 5});
    send(&bar, QEvent::MouseMove, {80, 5});
    EXPECT_EQ(bar.Value, 0);
    // roundEven(72.7) gives 73.
    EXPECT_EQ(bar.PendingValue, roundEven(80 * 100 / 110.0));
    // Two OnChange2 reports after the press and the two moves; OnChange waits for the release.
    EXPECT_EQ(change2, 2);
    EXPECT_EQ(change, 0);
    // Solid thumb at 0, a half-transparent ghost at the pending place.
    const QImage shot = bar.rendered();
    // The solid thumb, 10 wide, still sits at value 0 and covers x 2.
    EXPECT_EQ(shot.pixel(2, 5), 0xFFFFFFFFu);
    const int ghostX = bar.thumbX(bar.PendingValue) + 5;
    const QRgb ghost = shot.pixel(ghostX, 5);
    // The ghost is half-transparent white, so its red lies between the ruler's 0 and the thumb's
    // 255.
    EXPECT_GT(qRed(ghost), 60);
    EXPECT_LT(qRed(ghost), 140);
    send(&bar, QEvent::MouseButtonRelease, {80, 5});
    EXPECT_EQ(change, 1);
    EXPECT_EQ(bar.Value, bar.PendingValue);
    // After the release the solid thumb has moved to where the ghost was.
    EXPECT_EQ(bar.rendered().pixel(ghostX, 5), 0xFFFFFFFFu);
}

TEST(Slider, ProgressFillsUpToTheThumbAndEmptyRangesStayAtMin) {
    TOrvelSlider s;
    s.SetImages(solid(100, 8, 0x111111), solid(10, 8, 0xFF00FF), solid(100, 8, 0x2C96ED));
    s.SetValue(50);
    const QImage shot = s.rendered();
    // Pixel 44 lies left of the thumb, 46 inside it, and 90 beyond it.
    EXPECT_EQ(shot.pixel(44, 4), 0xFF2C96EDu) << "filled left of the thumb";
    EXPECT_EQ(shot.pixel(46, 4), 0xFF111111u) << "fuchsia thumb shows the ruler";
    EXPECT_EQ(shot.pixel(90, 4), 0xFF111111u);
    // With an empty range the thumb sits at 0 and any press maps to Min.
    s.Min = s.Max = 10;
    EXPECT_EQ(s.thumbX(10), 0);
    send(&s, QEvent::MouseButtonPress, {70, 4});
    EXPECT_EQ(s.Value, 10);
}

TEST(SliderVertical, PointerMapsTopToMinAndFillsBelowTheThumb) {
    TOrvelSliderVertical s;
    s.SetImages(solid(15, 56, 0x101010), solid(13, 10, 0xFFFFFF), solid(15, 56, 0x2C96ED));
    // SetImages has given the vertical slider the range -15 to 15.
    EXPECT_EQ(s.Min, -15);
    std::vector<int> got;
    QObject::connect(&s, &TOrvelSliderBase::OnChange, [&] { got.push_back(s.Value); });
    send(&s, QEvent::MouseButtonPress, {5, 0});
    EXPECT_EQ(s.Value, -15);
    send(&s, QEvent::MouseMove, {5, 56});
    EXPECT_EQ(s.Value, 15);
    send(&s, QEvent::MouseMove, {5, 28});
    EXPECT_EQ(s.Value, 0);
    send(&s, QEvent::MouseButtonRelease, {5, 28});
    // The release at the value it already has is not reported, so there are three values, not
    // four.
    EXPECT_EQ(got, (std::vector<int>{-15, 15, 0}));
    const QImage shot = s.rendered();
    EXPECT_EQ(shot.pixel(7, 5), 0xFF101010u) << "empty above the thumb";
    // A 10-high thumb in a 56-high ruler at value 0 sits at (56 - 10) / 2 = 23, covering rows 23
    // to 32.
    EXPECT_EQ(shot.pixel(7, 26), 0xFFFFFFFFu) << "thumb at (56-10)/2";
    EXPECT_EQ(shot.pixel(14, 50), 0xFF2C96EDu) << "filled below";
    s.SetValue(3);
    EXPECT_EQ(got.back(), 3);
    s.SetValue(4);
    EXPECT_EQ(got.back(), 3) << "a move by one is not reported";
}

TEST(Main, ProgressDigitsFillTheirSlots) {
    QWidget window;
    TOrvelMain panel(&window);
    QImage digits(144, 10, QImage::Format_RGB32); // twelve glyphs 12 wide, glyph g coloured g+1
    for (int x = 0; x < 144; ++x)
        for (int y = 0; y < 10; ++y)
            digits.setPixel(x, y, qRgb(x / 12 + 1, 0, 0));
    panel.SetPanelBitmaps(solid(50, 40, 0x303030), digits);
    EXPECT_EQ(panel.DigitWidth(), 12);
    // The time buffer is eight glyphs of 12.
    EXPECT_EQ(panel.TimeBuffer().size(), QSize(96, 10));
    const int d = 12;
    // Slots start at 0, 13, 29, 55 and 71; the first holds the sign.
    const int slotX[5] = {0, d + 1, 2 * d + 5, 5 * d - 5, 6 * d - 1};
    auto glyphs = [&] {
        std::vector<int> g;
        for (int s : slotX)
            g.push_back(qRed(panel.TimeBuffer().pixel(s + 3, 5)) - 1);
        return g;
    };
    panel.SetProgress("0342");
    EXPECT_EQ(glyphs(), (std::vector<int>{10, 0, 3, 4, 2}));
    panel.SetProgress("-0342");
    EXPECT_EQ(glyphs(), (std::vector<int>{11, 0, 3, 4, 2}));
    panel.SetProgress("12:3");
    EXPECT_EQ(glyphs(), (std::vector<int>{10, 1, 2, 10, 3}));
    panel.SetProgress("7");
    EXPECT_EQ(glyphs(), (std::vector<int>{10, 7, 10, 10, 10}));
    // The gap between the second and third slot stays white, i.e. shows the panel.
    EXPECT_EQ(panel.TimeBuffer().pixel(3 * d + 7, 5), 0xFFFFFFFFu);
    panel.TimeLeft = 5;
    panel.TimeTop = 20;
    panel.VisInWindow = true; // the resting frame would cover the small panel
    // White in the time buffer is not drawn, so the panel colour 0x303030 shows at that point.
    EXPECT_EQ(panel.rendered().pixel(5 + 3 * d + 7, 25), 0xFF303030u);
}

TEST(Main, WindowTakesTheShapeOfThePictureWithTolerance) {
    QImage main = solid(20, 10, 0x2C96ED);
    main.setPixel(0, 0, qRgb(255, 0, 255));
    main.setPixel(19, 9, qRgb(255, 0, 255));
    main.setPixel(5, 5, qRgb(255, 1, 255));
    main.setPixel(6, 5, qRgb(255, 2, 255));
    main.setPixel(7, 5, qRgb(254, 0, 255));
    QWidget window;
    TOrvelMain panel(&window);
    panel.move(3, 3);
    panel.SetPanelBitmaps(main, solid(12, 5, 0));
    // The window takes the picture's size and the panel is moved to (0, 0).
    EXPECT_EQ(window.size(), QSize(20, 10));
    EXPECT_EQ(panel.pos(), QPoint(0, 0));
    const QRegion shape = window.mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(19, 9)));
    EXPECT_FALSE(shape.contains(QPoint(5, 5)));
    EXPECT_TRUE(shape.contains(QPoint(6, 5)));
    // Green off by 1 still counts as fuchsia; green off by 2 or red off by 1 does not.
    EXPECT_TRUE(shape.contains(QPoint(7, 5)));
    EXPECT_TRUE(shape.contains(QPoint(1, 0)));
    // A picture made only of fuchsia gives an empty shape.
    EXPECT_EQ(WindowRegionFromBitmap(solid(3, 3, 0xFF00FF)).rectCount(), 0);
}

TEST(Main, PressesRouteToTimeSpectrumAndMoves) {
    QWidget window;
    TOrvelMain panel(&window);
    panel.SetPanelBitmaps(solid(200, 100, 0x303030), solid(144, 10, 0xFFFFFF));
    panel.TimeLeft = 10;
    panel.TimeTop = 10;
    panel.PlaceSpectrum(100, 50, 60, 20, Qt::blue, Qt::red);
    panel.SetVisRect(100, 500, 0, 0);
    int timer = 0, moves = 0, modes = 0;
    QObject::connect(&panel, &TOrvelMain::OnTimerClick, [&] { ++timer; });
    QObject::connect(&panel, &TOrvelMain::OnMovableZone, [&](bool& can) {
        ++moves;
        can = false; // no real window move in a test
    });
    QObject::connect(&panel, &TOrvelMain::spectrumDisplayChanged, [&](int) { ++modes; });
    // The four presses hit, in order: the time at (10, 10), the spectrum twice with the left and
    // then the right button, and a free area at (5, 90).
    send(&panel, QEvent::MouseButtonPress, {12, 12});
    send(&panel, QEvent::MouseButtonPress, {110, 55});
    send(&panel, QEvent::MouseButtonPress, {110, 55}, Qt::RightButton);
    send(&panel, QEvent::MouseButtonPress, {5, 90});
    EXPECT_EQ(timer, 1);
    // Of the two presses on the spectrum, only one changes the display mode.
    EXPECT_EQ(modes, 1);
    EXPECT_EQ(panel.spectrum().display, 1);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(panel.VisFrame().size(), QSize(320, 280)) << "both zero: 320 x 280";
}

TEST(Scroll, NoticeCentresAndTitleReturnsAfterFiftyTicks) {
    TOrvelScroll s;
    // The timer is stopped so the test drives the scroll by calling tick() itself.
    s.timer().stop();
    s.SetBackground(solid(60, 14, 0x000000));
    QFont f;
    f.setPixelSize(10);
    s.SetTitleFont(f, Qt::white);
    s.SetTitle("A title");
    s.tick(); // starts at once
    EXPECT_EQ(s.phase(), -1);
    for (int i = 0; i < 50; ++i)
        s.tick();
    // After its first step the title stays on phase -1 for 50 ticks and moves on at the 51st.
    EXPECT_EQ(s.phase(), -1) << "a second's pause after the first step";
    s.tick();
    EXPECT_EQ(s.phase(), -2);

    s.ShowNotice("A notice far wider than the sixty pixel control");
    // A notice resets the pause counter, and the same 50-tick hold follows before the phase moves
    // on.
    EXPECT_EQ(s.pauseCounter(), 0);
    // Wider than the control: its middle shows, so both edges carry text.
    auto inkAt = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < 14; ++y)
                if (s.buffer().pixel(x, y) != 0xFF000000u)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkAt(0, 4));
    EXPECT_TRUE(inkAt(56, 60));
    for (int i = 0; i < 50; ++i)
        s.tick();
    EXPECT_EQ(s.phase(), -2);
    s.tick();
    EXPECT_EQ(s.phase(), -3);

    s.ShowNotice("Hi");
    int first = -1, last = -1;
    for (int x = 0; x < 60; ++x)
        for (int y = 0; y < 14; ++y)
            if (s.buffer().pixel(x, y) != 0xFF000000u) {
                if (first < 0)
                    first = x;
                last = x;
            }
    ASSERT_GE(first, 0);
    // A notice narrower than the 60-pixel control has its ink centred near x 30.
    EXPECT_NEAR((first + last) / 2.0, 30, 2.5) << "centred";
}

TEST(Scroll, DragSetsTheDirection) {
    TOrvelScroll s;
    s.timer().stop();
    s.SetBackground(solid(100, 14, 0));
    send(&s, QEvent::MouseButtonPress, {50, 5});
    // A press stops the scrolling, and the release starts it again.
    EXPECT_FALSE(s.timer().isActive());
    send(&s, QEvent::MouseMove, {55, 5});
    send(&s, QEvent::MouseButtonRelease, {55, 5});
    EXPECT_TRUE(s.timer().isActive());
    EXPECT_EQ(s.ScrollDirection, TOrvelScroll::Direction::Rightward);
    send(&s, QEvent::MouseButtonPress, {50, 5});
    send(&s, QEvent::MouseButtonRelease, {50, 5});
    // A press and release without movement leave the direction unchanged.
    EXPECT_EQ(s.ScrollDirection, TOrvelScroll::Direction::Rightward) << "unchanged";
    send(&s, QEvent::MouseButtonPress, {50, 5});
    send(&s, QEvent::MouseButtonRelease, {20, 5});
    EXPECT_EQ(s.ScrollDirection, TOrvelScroll::Direction::Leftward);
}
