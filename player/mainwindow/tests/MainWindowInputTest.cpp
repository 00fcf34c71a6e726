// The main window's keys with the active-window rules, the mouse wheel, gluing of the equalizer
// and visualization windows, the resume on the first show, minimising without a notification
// area, and the visualization plug-ins it lists.
#include "MainWindowTestSupport.h"
#include "vis/VisPluginList.h"

#include "orvel/platform/Paths.h"

#include <filesystem>
#include <QWheelEvent>

namespace orvel::mainwindowtest {
namespace {

using Test = MainWindowTest;

class Keys : public MainWindowTest {
protected:
    void SetUp() override {
        Build("[Settings]\nVolume=50\n");
        Rows({Tone("a.wav", 60), Tone("b.wav", 60), Tone("c.wav", 60), Tone("d.wav", 60)});
        set_->PlayFromPointer(1, true);
        ASSERT_EQ(engine_->CurrentIndex(), 1);
        Activate(main_.get());
    }
    void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(to, key, modifiers);
        Pump();
    }
};

TEST_F(Keys, TransportKeysActFromTheMainWindow) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int index; // the row playing afterwards, starting from row 1
    };
    const Case cases[] = {
        {Qt::Key_B, {}, 2},
        {Qt::Key_6, Qt::KeypadModifier, 2},
        {Qt::Key_Z, {}, 0},
        {Qt::Key_A, {}, 0},
        {Qt::Key_4, Qt::KeypadModifier, 0},
        {Qt::Key_4, {}, 1},                  // the digit row is not the keypad
        {Qt::Key_B, Qt::ControlModifier, 1}, // shortcuts are not ours
    };
    for (const Case& c : cases) {
        set_->PlayFromPointer(1, true);
        Key(main_.get(), c.key, c.modifiers);
        EXPECT_EQ(engine_->CurrentIndex(), c.index)
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
    }
    Key(main_.get(), Qt::Key_C);
    EXPECT_EQ(engine_->State(), PlayState::Paused);
    Key(main_.get(), Qt::Key_X); // Play while paused resumes
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    Key(main_.get(), Qt::Key_V);
    EXPECT_EQ(engine_->State(), PlayState::Stopped);
    Key(main_.get(), Qt::Key_X);
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    Key(main_.get(), Qt::Key_J);
    EXPECT_EQ(findWindows_, 1);
}

TEST_F(Keys, ArrowsSeekAndChangeTheVolumeOnlyInTheMainWindow) {
    main_->show();
    Render(3);
    engine_->PositionTick();
    ASSERT_EQ(main_->bar->Value, 3);
    Key(main_.get(), Qt::Key_Right);
    EXPECT_EQ(main_->bar->Value, 8);
    EXPECT_NEAR(StreamSeconds(), 8, 0.3);
    Key(main_.get(), Qt::Key_Left);
    Key(main_.get(), Qt::Key_Left);
    EXPECT_EQ(main_->bar->Value, 0); // never before the start
    Key(main_.get(), Qt::Key_Up);
    EXPECT_EQ(main_->vsslider1->Value, 53);
    Key(main_.get(), Qt::Key_Down);
    Key(main_.get(), Qt::Key_Down);
    EXPECT_EQ(main_->vsslider1->Value, 47);

    // In the playlist window, Up and Down move the selection and leave the volume alone, the
    // arrows left and right still seek, and the transport keys still act.
    Activate(playlist_.get());
    Key(playlist_.get(), Qt::Key_Up);
    EXPECT_EQ(main_->vsslider1->Value, 47);
    Key(playlist_.get(), Qt::Key_Right);
    EXPECT_EQ(main_->bar->Value, 5);
    Key(playlist_.get(), Qt::Key_B);
    EXPECT_EQ(engine_->CurrentIndex(), 2);
}

TEST_F(Keys, TheEqualizerAndVisualizationWindowsPassTheirKeysToTheMainWindow) {
    Activate(equalizer_.get());
    Key(equalizer_.get(), Qt::Key_B);
    EXPECT_EQ(engine_->CurrentIndex(), 2);
    EXPECT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    Activate(vis_.get());
    Key(vis_.get(), Qt::Key_Up); // acts as in the main window
    EXPECT_EQ(main_->vsslider1->Value, 53);

    // A window of another part of the program keeps its keys.
    QWidget other;
    Activate(&other);
    Key(&other, Qt::Key_B);
    EXPECT_EQ(engine_->CurrentIndex(), 2);
}

TEST_F(Test, TheWheelMovesTheVolumeByTwoWithinItsRange) {
    Build("[Settings]\nVolume=97\n");
    Rows({Tone("a.wav", 30)});
    set_->PlayFromPointer(0, true);
    Render(3); // past the fade-in
    const auto wheel = [this](int delta) {
        const QPointF at(main_->width() / 2.0, main_->height() / 2.0);
        QWheelEvent e(at, main_->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(main_.get(), &e);
    };
    wheel(120);
    EXPECT_EQ(main_->vsslider1->Value, 99);
    wheel(120);
    EXPECT_EQ(main_->vsslider1->Value, 100);
    float volume = 0;
    OA_ChannelGetAttribute(engine_->CurrentStream(), OA_ATTRIB_VOL, &volume);
    EXPECT_NEAR(volume, 1.0f, 0.001f);
    EXPECT_TRUE(ShowsNotice(QStringLiteral("Volume: 100")));
    main_->scroll->ShowNotice(QStringLiteral("-"));
    wheel(120);
    EXPECT_EQ(main_->vsslider1->Value, 100);
    EXPECT_TRUE(ShowsNotice(QStringLiteral("-"))); // nothing changed, nothing said
    wheel(-120);
    EXPECT_EQ(main_->vsslider1->Value, 98);
    // Half notches add up.
    wheel(-60);
    EXPECT_EQ(main_->vsslider1->Value, 98);
    wheel(-60);
    EXPECT_EQ(main_->vsslider1->Value, 96);
}

// ---- gluing ----

TEST(Gluing, TheEqualizerAndVisualizationWindowsSitAgainstTheMainWindow) {
    struct Case {
        QRect main;
        QSize equalizer, vis;
        int eqmove;
        QPoint equalizerAt, visAt;
    };
    const Case cases[] = {
        // Docked right, shorter windows centred on the main window (halves to even).
        {{100, 50, 275, 116}, {275, 100}, {200, 104}, 0, {370, 58}, {-90, 56}},
        {{100, 50, 275, 117}, {275, 100}, {200, 104}, 0, {370, 58}, {-90, 56}},
        {{100, 51, 275, 117}, {275, 100}, {200, 104}, 0, {370, 59}, {-90, 57}},
        // Taller windows level with the main window's top.
        {{0, 0, 182, 189}, {300, 240}, {200, 300}, 0, {177, 0}, {-190, 0}},
        // Docked below: centred horizontally.
        {{10, 20, 275, 116}, {255, 100}, {200, 104}, 1, {20, 131}, {-180, 26}},
    };
    for (const Case& c : cases) {
        const GluedPlaces p = GluedPositions(c.main, c.equalizer, c.vis, c.eqmove);
        EXPECT_EQ(p.equalizer, c.equalizerAt) << c.main.height() << " " << c.eqmove;
        EXPECT_EQ(p.vis, c.visAt) << c.main.height() << " " << c.eqmove;
    }
}

TEST_F(Test, MovingTheMainWindowTakesTheGluedWindowsAlong) {
    Build();
    main_->show();
    main_->move(400, 300);
    Pump();
    const GluedPlaces p = GluedPositions(main_->geometry(), equalizer_->size(), vis_->size(),
                                         skin::skinState().eqmove);
    EXPECT_EQ(equalizer_->pos(), p.equalizer);
    EXPECT_EQ(vis_->pos(), p.vis);
    EXPECT_EQ(equalizer_->x(), main_->x() + main_->width() - 5);
    // The equalizer button shows it there.
    QTest::mouseClick(main_->EkImgBtn3, Qt::LeftButton);
    EXPECT_TRUE(equalizer_->isVisible());
    EXPECT_EQ(equalizer_->pos(), p.equalizer);
    QTest::mouseClick(main_->EkImgBtn3, Qt::LeftButton);
    EXPECT_FALSE(equalizer_->isVisible());
    QTest::mouseClick(main_->VisBtn, Qt::LeftButton);
    EXPECT_TRUE(vis_->isVisible());
}

// ---- the first show ----

TEST_F(Test, TheFirstShowResumesTheSavedEntryAtItsPositionOnce) {
    Build("[Settings]\nSongPos=25\nPLVisible=1\n");
    Rows({Tone("a.wav", 60), Tone("b.wav", 60, 660)});
    set_->SetCurrentEntry(1);
    set_->SetStartupPending(true);
    main_->show();
    Pump();
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    EXPECT_FALSE(set_->StartupPending());
    EXPECT_EQ(main_->bar->Value, 25);
    EXPECT_NEAR(StreamSeconds(), 25, 0.3);
    EXPECT_TRUE(playlist_->isVisible());

    // Shown again later (back from a minimise or the notification area): nothing replays.
    main_->SeekBy(-20);
    const OA_CHANNEL stream = engine_->CurrentStream();
    main_->hide();
    main_->show();
    Pump();
    EXPECT_EQ(engine_->CurrentStream(), stream);
    EXPECT_NEAR(StreamSeconds(), 5, 0.3);
}

TEST_F(Test, FilesFromTheCommandLineStartAtTheirBeginning) {
    Build("[Settings]\nSongPos=25\n", /*resumePosition=*/false);
    Rows({Tone("new.wav", 60)});
    set_->SetCurrentEntry(0);
    set_->SetStartupPending(true);
    main_->show();
    Pump();
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    EXPECT_NEAR(StreamSeconds(), 0, 0.3);
    EXPECT_FALSE(playlist_->isVisible()); // PLVisible not set
}

TEST_F(Test, WithAnEmptyPlaylistTheFirstShowOnlyShowsThePlaylistWindow) {
    Build("[Settings]\nSongPos=25\nPLVisible=1\n");
    set_->SetStartupPending(true);
    main_->show();
    Pump();
    EXPECT_TRUE(playlist_->isVisible());
    EXPECT_EQ(engine_->State(), PlayState::Stopped);
}

// ---- minimising ----

TEST_F(Test, WithoutANotificationAreaTheOnlyTrayModeMinimisesNormally) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // the offscreen platform has none
    Build("[Settings]\nTrayMode=2\nPLVisible=1\n");
    main_->show();
    Pump();
    ASSERT_TRUE(playlist_->isVisible());
    QTest::mouseClick(main_->EkImgBtn4, Qt::LeftButton);
    Pump();
    EXPECT_TRUE(main_->isMinimized());
    EXPECT_FALSE(main_->TrayHidden());
    EXPECT_FALSE(playlist_->isVisible());    // goes with the main window ...
    EXPECT_TRUE(playlist_->State().visible); // ... and is still the user's choice
    // A click on the icon brings everything back.
    main_->TrayClick();
    Pump();
    EXPECT_FALSE(main_->isMinimized());
    EXPECT_TRUE(main_->isVisible());
    EXPECT_TRUE(playlist_->isVisible());
}

// ---- visualization plug-ins ----

TEST(VisPlugins, EverySvpFileIsListedWithTheNameItsModuleGives) {
    namespace fs = std::filesystem;
    testing::TempDir dir;
    fs::copy_file(ORVEL_TEST_VIS_PLUGIN, dir.file("Scope.svp"));
    dir.write("Broken.SVP", "not a library");
    dir.write("readme.txt", "not a plug-in");
    const std::vector<VisPluginFile> found = FindVisPlugins({dir.file(""), dir.file("missing/")});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].path, dir.file("Broken.SVP"));
    EXPECT_EQ(found[0].name, "");
    EXPECT_EQ(found[1].path, dir.file("Scope.svp"));
    EXPECT_EQ(found[1].name, "Test Scope");
}

TEST_F(Test, TheVisualPluginsMenuTicksTheSavedEntryAndSavesTheTickedOne) {
    namespace fs = std::filesystem;
    fs::create_directories(dir_.file("program/plugins"));
    fs::copy_file(ORVEL_TEST_VIS_PLUGIN, dir_.file("program/plugins/A.svp"));
    fs::copy_file(ORVEL_TEST_VIS_PLUGIN, dir_.file("program/plugins/B.svp"));
    platform::setProgramFolder(dir_.file("program/"));
    Build("[Settings]\nVisInteger=1\n");
    platform::setProgramFolder("");
    ASSERT_EQ(main_->visPluginItems.size(), 2);
    EXPECT_EQ(main_->visPluginItems[0]->text(), QStringLiteral("Test Scope"));
    EXPECT_EQ(main_->TickedVisPlugin(), 1);
    int started = -1;
    main_->hooks().startVisPlugin = [&started](int index) { started = index; };
    main_->visPluginItems[0]->trigger();
    EXPECT_EQ(started, 0);
    EXPECT_EQ(main_->TickedVisPlugin(), 0);
    EXPECT_FALSE(main_->visPluginItems[1]->isChecked());
    ASSERT_TRUE(settings_->save());
    EXPECT_EQ(settings_->readInt("VisInteger"), 0);
}

} // namespace
} // namespace orvel::mainwindowtest
