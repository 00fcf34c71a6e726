// The equalizer window on the offscreen platform: the switch and the sliders reach a real
// stream, and the window slides out and in beside a main window, moving a docked playlist.
#include "sound/EqualizerForm.h"
#include "SoundTestSupport.h"

#include <QApplication>
#include <QTimer>

using namespace orvel;
using namespace orvel::soundtest;
using orvel::testing::TempDir;

namespace {

class EqualizerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        main.setGeometry(100, 100, 275, 116);
        playlist.setGeometry(100, 216, 275, 200);
        eq.PaintBox1->SetPicture(QImage(275, 116, QImage::Format_RGB32));
        TEqualizerForm::Links links;
        links.mainWindow = &main;
        links.playlistWindow = &playlist;
        links.currentStream = [this] { return stream; };
        links.showNotice = [this](const QString& t) { notices << t; };
        links.dockSide = [this] { return side; };
        eq.SetLinks(links);
    }
    // Runs the slide to its end, checking after each tick; returns the number of ticks.
    template <class Check> int slide(Check check) {
        eq.ToggleSlide();
        int ticks = 0;
        while (eq.SlideTimer->isActive() && ticks < 200) {
            eq.SlideTimerTimer();
            ++ticks;
            check();
        }
        EXPECT_FALSE(eq.SlideTimer->isActive()) << "the timer runs only while the window moves";
        return ticks;
    }
    // Frameless, as the player's windows are: position and geometry are the same.
    QWidget main{nullptr, Qt::Window | Qt::FramelessWindowHint};
    QWidget playlist{nullptr, Qt::Window | Qt::FramelessWindowHint};
    TEqualizerForm eq;
    OA_CHANNEL stream = 0;
    int side = 0;
    QStringList notices;
};

TEST_F(EqualizerWindow, TheSwitchBuildsAndRemovesTheChainOnTheCurrentStream) {
    TempDir dir;
    Stream s(dir, "t.wav", 2.0, tone(1000, 0.02));
    stream = s;
    sound::BandPositions p{};
    p[7] = -15;
    eq.SetBandPositions(p);
    eq.SetPreampPosition(-3);
    EXPECT_FALSE(eq.chain().attached()) << "off: nothing on the stream";

    eq.EkImgBtn8->SetState(2); // what a click on the toggle does before it reports
    eq.EkImgBtn8Click();
    EXPECT_TRUE(eq.EqualizerOn());
    ASSERT_TRUE(eq.chain().attached());
    EXPECT_EQ(eq.chain().stream(), s.handle());
    EXPECT_NEAR(levelDb(s.pull(0.5), 1000, 0, 2205) - dB(0.02), 18, 0.3);

    eq.bands[7]->SetValue(0); // a move of more than one step reports
    EXPECT_EQ(notices.last(), "Eq[1000Hz]: 0");
    EXPECT_NEAR(levelDb(s.pull(0.5), 1000, 0, 2205) - dB(0.02), 3, 0.3);

    eq.EkImgBtn8->SetState(1);
    eq.EkImgBtn8Click();
    EXPECT_FALSE(eq.EqualizerOn());
    EXPECT_FALSE(eq.chain().attached());
    EXPECT_EQ(eq.EkImgBtn8->State, 1);
    EXPECT_NEAR(levelDb(s.pull(0.5), 1000, 0, 2205), dB(0.02), 0.2);
}

TEST_F(EqualizerWindow, TheTenthSliderNamesItsBandAndTheFirstShowsItsValueAsAHint) {
    eq.bands[9]->SetValue(15);
    EXPECT_EQ(notices.last(), "Eq[2000Hz]: -15");
    eq.bands[0]->SetValue(-7);
    EXPECT_EQ(notices.last(), "Eq[31Hz]: 7");
    EXPECT_EQ(eq.bands[0]->toolTip(), "-7");
    eq.bands[1]->SetValue(1); // one step: no report
    EXPECT_EQ(notices.size(), 2);
}

TEST_F(EqualizerWindow, APresetMovingSlidersByOneStepStillReachesTheBands) {
    TempDir dir;
    Stream s(dir, "t.wav", 0.5, tone(1000, 0.02));
    stream = s;
    eq.SetEqualizerOn(true);
    eq.AttachEqualizer(s);
    sound::BandPositions p{};
    for (int b = 0; b < 18; ++b)
        p[b] = b % 2 ? 1 : -1; // every slider one step from 0
    eq.ApplyPositions(p);
    for (int b = 0; b < 18; ++b) {
        OA_FX_PEAKEQ_PARAMS params{};
        params.lBand = b;
        ASSERT_TRUE(OA_FXGetParameters(eq.chain().peakEqHandle(), &params));
        EXPECT_FLOAT_EQ(params.fGain, static_cast<float>(-p[b])) << b;
    }
    EXPECT_EQ(eq.BandPositions(), p);
}

TEST_F(EqualizerWindow, SlidesOutToTheRightFromBehindTheMainWindowAndBack) {
    main.show();
    const int ticks = slide([&] {
        EXPECT_EQ(eq.y(), 100);
        EXPECT_LE(eq.x(), 100 + 275 - 5);
    });
    EXPECT_TRUE(eq.isVisible());
    EXPECT_EQ(eq.pos(), QPoint(100 + 275 - 5, 100)) << "overlapping the main window by 5";
    EXPECT_EQ(ticks, 27); // from left + 5 by 10 pixels until past right - 10
    EXPECT_EQ(eq.DockedPosition(), eq.pos());

    slide([] {});
    EXPECT_FALSE(eq.isVisible());
    EXPECT_LT(eq.x() + eq.width(), 100 + 275);
}

TEST_F(EqualizerWindow, SlidingOutBelowMovesADockedPlaylistDownAndBackWithoutCoveringIt) {
    side = 1;
    main.show();
    playlist.show();
    slide([&] {
        EXPECT_GE(playlist.y(), eq.y() + eq.height()) << "the playlist is never covered";
        EXPECT_EQ(eq.x(), 100);
    });
    EXPECT_EQ(eq.pos(), QPoint(100, 100 + 116 - 5));
    EXPECT_EQ(playlist.y(), eq.y() + eq.height()) << "docked under the equalizer";

    // The main window moves: the equalizer is glued to it and the playlist follows.
    main.move(150, 80);
    eq.move(eq.DockedPosition());
    EXPECT_EQ(eq.pos(), QPoint(150, 80 + 116 - 5));
    EXPECT_EQ(playlist.pos(), QPoint(150, 80 + 116 - 5 + 116));

    slide([&] { EXPECT_GE(playlist.y(), eq.y() + eq.height()); });
    EXPECT_FALSE(eq.isVisible());
    EXPECT_EQ(playlist.pos(), QPoint(150, 80 + 116)) << "back under the main window";
}

TEST_F(EqualizerWindow, APlaylistElsewhereIsLeftAlone) {
    side = 1;
    main.show();
    playlist.move(600, 50);
    playlist.show();
    slide([] {});
    EXPECT_EQ(playlist.pos(), QPoint(600, 50));
    slide([] {});
    EXPECT_EQ(playlist.pos(), QPoint(600, 50));
}

TEST_F(EqualizerWindow, TheButtonReversesASlideUnderWay) {
    main.show();
    eq.ToggleSlide();
    for (int i = 0; i < 5; ++i)
        eq.SlideTimerTimer();
    const int x = eq.x();
    eq.ToggleSlide(); // back in from where it is
    EXPECT_FALSE(eq.slidingOut());
    eq.SlideTimerTimer();
    EXPECT_EQ(eq.x(), x - 10);
    while (eq.SlideTimer->isActive())
        eq.SlideTimerTimer();
    EXPECT_FALSE(eq.isVisible());
}

} // namespace
