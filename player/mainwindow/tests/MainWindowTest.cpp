// The main window's handlers on the offscreen platform: buttons, sliders and their notices, the
// time display, the menus, the messages answered by the window, the settings it saves.
#include "mainwindow/MessageRouter.h"
#include "mainwindow/WinampMessages.h"
#include "MainWindowTestSupport.h"

#include "orvel/platform/Ini.h"

#include <filesystem>
#include <QWheelEvent>

namespace orvel::mainwindowtest {
namespace {

using Test = MainWindowTest;

// Play with nothing started begins at row 0; next, next, prev then walks 0 → 1 → 2 → 1. Pause
// followed by Play keeps the same stream handle, while stop followed by Play opens a new one for
// the same row.
TEST_F(Test, TheTransportButtonsDriveTheEngine) {
    Build();
    Rows({Tone("a.wav", 30), Tone("b.wav", 30), Tone("c.wav", 30)});
    // Nothing was started yet: Play starts the first row.
    QTest::mouseClick(main_->Play, Qt::LeftButton);
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    EXPECT_EQ(engine_->CurrentIndex(), 0);
    EXPECT_TRUE(main_->bar->isVisibleTo(main_.get()));
    // The position bar appears once a track plays, and its maximum matches the 30-second tone's
    // length in whole seconds.
    EXPECT_EQ(main_->bar->Max, 30);

    QTest::mouseClick(main_->next, Qt::LeftButton);
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    // Two nexts reach row 2 and the prev brings it back to row 1, which the next check expects.
    QTest::mouseClick(main_->next, Qt::LeftButton);
    QTest::mouseClick(main_->prev, Qt::LeftButton);
    EXPECT_EQ(engine_->CurrentIndex(), 1);

    QTest::mouseClick(main_->pausebtn, Qt::LeftButton);
    EXPECT_EQ(engine_->State(), PlayState::Paused);
    // Play while paused resumes the same stream.
    const OA_CHANNEL stream = engine_->CurrentStream();
    QTest::mouseClick(main_->Play, Qt::LeftButton);
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    EXPECT_EQ(engine_->CurrentStream(), stream);

    QTest::mouseClick(main_->speedbutton1, Qt::LeftButton);
    // speedbutton1 acts as stop here: the engine stops, the time display drops to "0000" and the
    // window title goes back to the idle caption.
    EXPECT_EQ(engine_->State(), PlayState::Stopped);
    EXPECT_EQ(main_->OrvelMain1->Progress(), QStringLiteral("0000"));
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("Orvel Player"));
    // Play after a stop starts the current entry again.
    QTest::mouseClick(main_->Play, Qt::LeftButton);
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    // The restart produces a different handle than the stream kept by the earlier resume.
    EXPECT_NE(engine_->CurrentStream(), stream);
}

TEST_F(Test, PlayWithAnEmptyPlaylistAsksForFilesAndPlaysTheFirstOneAdded) {
    Build();
    // The scripted dialog is filled before the click, so Add Files returns these two paths as soon
    // as Play finds the playlist empty.
    dialogs_->mediaFiles = {QString::fromStdString(Tone("x.wav", 10)),
                            QString::fromStdString(Tone("y.wav", 10))};
    QTest::mouseClick(main_->Play, Qt::LeftButton);
    EXPECT_EQ(dialogs_->asked, 1);
    // Both files become rows, and only the first of them starts playing.
    ASSERT_EQ(set_->RowCount(), 2);
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    EXPECT_EQ(engine_->CurrentIndex(), 0);

    // Cancelled: nothing added, nothing plays.
    TearDown();
    Build();
    QTest::mouseClick(main_->Play, Qt::LeftButton);
    EXPECT_EQ(dialogs_->asked, 1);
    EXPECT_EQ(engine_->State(), PlayState::Stopped);
}

TEST_F(Test, RepeatAndShuffleFlipTheirFlagsAndTheButtons) {
    Build();
    // A fresh window advances through the list with repeat and shuffle off.
    EXPECT_EQ(main_->PlayMode(), pmAdvance);
    QTest::mouseClick(main_->Repeatbtn, Qt::LeftButton);
    EXPECT_EQ(main_->PlayMode(), pmAdvance | pmRepeat);
    // A button's State is 2 while its flag is on and 1 while it is off, as the checks after the
    // second Repeat click show.
    EXPECT_EQ(main_->Repeatbtn->State, 2);
    QTest::mouseClick(main_->Shuffle, Qt::LeftButton);
    EXPECT_EQ(main_->PlayMode(), pmAdvance | pmRepeat | pmShuffle);
    QTest::mouseClick(main_->Repeatbtn, Qt::LeftButton);
    EXPECT_EQ(main_->PlayMode(), pmAdvance | pmShuffle);
    EXPECT_EQ(main_->Repeatbtn->State, 1);
    EXPECT_EQ(main_->Shuffle->State, 2);
    // The engine sees the window's flags.
    EXPECT_EQ(main_->engineView().PlayMode(), pmAdvance | pmShuffle);
}

TEST_F(Test, TheSlidersApplyTheirValuesAndShowNotices) {
    Build();
    Rows({Tone("long.wav", 200)});
    set_->PlayFromPointer(0, true);
    ASSERT_EQ(engine_->State(), PlayState::Playing);
    // Render advances the manual device's clock and pumps events, so the attribute reads below see
    // values already applied to the stream.
    Render(3); // past the fade-in

    main_->vsslider1->SetValue(40); // as a drag does
    EXPECT_TRUE(ShowsNotice(QStringLiteral("Volume: 40")));
    // -1 lies outside the 0..1 range, so a read that leaves the variable untouched cannot pass for
    // 0.40.
    float volume = -1;
    OA_ChannelGetAttribute(engine_->CurrentStream(), OA_ATTRIB_VOL, &volume);
    // The 0..100 volume slider maps linearly onto the stream's 0..1 volume, so 40 becomes 0.40.
    EXPECT_NEAR(volume, 0.40f, 0.001f);

    // Negative balance values pan left and positive values pan right; the notice shows the
    // magnitude in brackets, and 30 becomes a pan of 0.30.
    main_->vsslider14->SetValue(-40);
    EXPECT_TRUE(ShowsNotice(QStringLiteral("Balance: Left [40]")));
    main_->vsslider14->SetValue(30);
    EXPECT_TRUE(ShowsNotice(QStringLiteral("Balance: Right [30]")));
    float pan = 0;
    OA_ChannelGetAttribute(engine_->CurrentStream(), OA_ATTRIB_PAN, &pan);
    EXPECT_NEAR(pan, 0.30f, 0.001f);
    // Close to the centre the balance snaps to it, and so does the slider.
    main_->vsslider14->SetValue(6);
    EXPECT_EQ(main_->vsslider14->Value, 0);
    EXPECT_TRUE(ShowsNotice(QStringLiteral("Balance: Left=Right")));

    // Dragging the position previews it; the release seeks.
    const QPoint start(main_->bar->thumbX(main_->bar->Value) + 2, main_->bar->height() / 2);
    // Three quarters of the width on a 200-second track is about 150 s, which is why the preview
    // must be above 100.
    const int x = main_->bar->width() * 3 / 4;
    QTest::mousePress(main_->bar, Qt::LeftButton, {}, start);
    QTest::mouseMove(main_->bar, QPoint(x, main_->bar->height() / 2));
    const int preview = main_->bar->PendingValue;
    EXPECT_GT(preview, 100);
    EXPECT_TRUE(
        ShowsNotice(QString::asprintf("Seek: %02d:%02d / 03:20", preview / 60, preview % 60)));
    QTest::mouseRelease(main_->bar, Qt::LeftButton, {}, QPoint(x, main_->bar->height() / 2));
    // On release the pending value becomes the bar's value, and the stream seeks there to within
    // half a second.
    EXPECT_EQ(main_->bar->Value, preview);
    EXPECT_NEAR(StreamSeconds(), preview, 0.5);
}

TEST_F(Test, TheTimeDisplayCountsDownOrUpAndAClickTurnsIt) {
    // Counting=0 in the settings starts the display counting down, which is why a minus sign
    // appears below.
    Build("[Settings]\nCounting=0\n");
    Rows({Tone("long.wav", 200)});
    main_->show();
    set_->PlayFromPointer(0, true);
    Render(12.2);
    // PositionTick pushes the engine's position into the bar and the time display; Render alone
    // does not update them.
    engine_->PositionTick();
    EXPECT_EQ(main_->bar->Value, 12);
    EXPECT_EQ(main_->OrvelMain1->Progress(), QStringLiteral("-0308")); // 200 - 12 = 3:08
    const QPoint time(main_->OrvelMain1->TimeLeft + 3, main_->OrvelMain1->TimeTop + 3);
    // Three pixels inside the time digits' top-left corner, so the click lands on the time and
    // flips the counting direction.
    QTest::mouseClick(main_->OrvelMain1, Qt::LeftButton, {}, time);
    EXPECT_TRUE(main_->Counting);
    EXPECT_EQ(main_->OrvelMain1->Progress(), QStringLiteral("0012"));
    Render(1);
    engine_->PositionTick();
    // One more second of rendering moves the count-up reading from 12 to 13.
    EXPECT_EQ(main_->OrvelMain1->Progress(), QStringLiteral("0013"));
    QTest::mouseClick(main_->OrvelMain1, Qt::LeftButton, {}, time);
    EXPECT_FALSE(main_->Counting);
    // Back to counting down: 200 - 13 = 187 s, shown as 3:07.
    EXPECT_EQ(main_->OrvelMain1->Progress(), QStringLiteral("-0307"));
}

TEST_F(Test, TheTitleDisplayAndTheTrayHintFollowWhatPlays) {
    Build();
    Rows({Tone("first.wav", 20), Tone("second.wav", 20)});
    // The scrolling title stays hidden until something plays and hides again on stop.
    EXPECT_FALSE(main_->scroll->isVisibleTo(main_.get()));
    set_->PlayFromPointer(1, true);
    EXPECT_TRUE(main_->scroll->isVisibleTo(main_.get()));
    // The title shows the file name without its extension; the tray hint numbers rows from 1, so
    // row index 1 appears as "2.".
    EXPECT_TRUE(main_->scroll->TitleText.startsWith(QStringLiteral(".::second")))
        << main_->scroll->TitleText.toStdString();
    EXPECT_TRUE(main_->tray->toolTip().startsWith(QStringLiteral("2. second")))
        << main_->tray->toolTip().toStdString();
    QTest::mouseClick(main_->speedbutton1, Qt::LeftButton);
    EXPECT_FALSE(main_->scroll->isVisibleTo(main_.get()));
}

TEST_F(Test, TheTaskbarTitleScrollsWhenChosen) {
    Build();
    Rows({Tone("song.wav", 60)});
    main_->show();
    set_->PlayFromPointer(0, true);
    engine_->PositionTick();
    // While playing without scrolling the caption is fixed, unlike the "Orvel Player" shown after
    // a stop.
    EXPECT_EQ(main_->windowTitle(), QStringLiteral("Orvel Media Player"));
    main_->ScrollTitleInTaskbar = true;
    engine_->PositionTick();
    const QString first = main_->windowTitle();
    engine_->PositionTick();
    const QString second = main_->windowTitle();
    // At least three characters are needed so that a one-step rotation visibly differs from the
    // original title.
    ASSERT_GT(first.size(), 2);
    // Each tick rotates the title by one character to the left, for example "abc" becomes "bca".
    EXPECT_EQ(second, first.mid(1) + first.left(1));
}

TEST_F(Test, TheMenusHoldTheirEntriesAndShortcuts) {
    Build();
    QStringList captions;
    for (QAction* a : main_->AdvPopupMenu1->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{"About", "Settings", "-", "Plugins Manager", "DSP Manager",
                                     "Skins", "Languages", "Utilities", "-", "Exit"}));
    EXPECT_EQ(main_->About1->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(main_->Setting1->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(main_->agEditor2->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    EXPECT_EQ(main_->Exit1->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    QStringList utilities;
    for (QAction* a : main_->Utilities->actions())
        utilities << a->text();
    // No recorder or converter beside this program.
    EXPECT_EQ(utilities, (QStringList{"Tag Editor", "Search for Files..."}));
    QStringList vis;
    for (QAction* a : main_->menu->actions())
        if (a->isVisible())
            vis << a->text();
    EXPECT_EQ(vis, (QStringList{"Visual Plugins", "Disable Visualizations"}));

    // Entries whose windows come later do nothing; the find window entry asks for a new one.
    for (QAction* a : {main_->Setting1, main_->PluginsManager1, main_->DSPManager1, main_->Skins1,
                       main_->Languages1})
        a->trigger();
    // The find-window entry goes through the newFindWindow hook that Build counts in findWindows_.
    main_->SearchforFiles1->trigger();
    EXPECT_EQ(findWindows_, 1);

    // "Disable Visualizations" switches them off and on again.
    main_->DisableVisualizations1->trigger();
    EXPECT_FALSE(main_->OrvelMain1->VisEnabled);
    EXPECT_TRUE(main_->DisableVisualizations1->isChecked());
    main_->DisableVisualizations1->trigger();
    EXPECT_TRUE(main_->OrvelMain1->VisEnabled);
    EXPECT_FALSE(main_->DisableVisualizations1->isChecked());
    // The visualizationsEnabled hook receives each switch in order: off on the first trigger, on
    // again on the second.
    EXPECT_EQ(visSwitches_, (std::vector<bool>{false, true}));

    main_->show();
    main_->Exit1->trigger();
    // Exit leaves the window hidden.
    EXPECT_FALSE(main_->isVisible());
}

TEST_F(Test, TheRecorderAndConverterAreOfferedWhenPresentAndStartedWithoutAShell) {
    namespace fs = std::filesystem;
    // A recorder that notes where it ran and what it was given.
    const std::string recorder = dir_.write(
        "orvelrec", "#!/bin/sh\nprintf '%s|%s' \"$(pwd)\" \"$#\" > \"$(pwd)/recorder-ran\"\n");
    // owner_all includes the execute bit, without which the script could not be started.
    fs::permissions(recorder, fs::perms::owner_all);
    Build();
    ASSERT_NE(main_->AudioRecorder1, nullptr);
    EXPECT_EQ(main_->AudioRecorder1->text(), QStringLiteral("Audio Recorder"));
    // Only orvelrec exists in the utilities folder, so the recorder entry is created and the
    // converter entry stays null.
    EXPECT_EQ(main_->AudioConverter1, nullptr);
    main_->AudioRecorder1->trigger();
    const std::string marker = dir_.file("recorder-ran");
    // The program starts asynchronously, so the test polls for the marker up to 500 × 10 ms, about
    // five seconds.
    for (int i = 0; i < 500 && !fs::exists(marker); ++i)
        QTest::qWait(10);
    // The expected text shows the recorder ran inside the utilities folder (dir_) and received no
    // arguments.
    EXPECT_EQ(testing::readFile(marker), dir_.path().string() + "|0");
}

TEST_F(Test, AboutClosesAnOpenAboutBoxFirst) {
    Build();
    QWidget about;
    // The About action finds an open about box by this object name and hides it before showing its
    // own.
    about.setObjectName(QStringLiteral("TForm4"));
    about.show();
    main_->About1->trigger();
    EXPECT_FALSE(about.isVisible());
}

// ---- messages answered by the window ----

TEST_F(Test, MessagesActThroughTheWindowsControls) {
    Build();
    Rows({Tone("a.wav", 30), Tone("b.wav", 30)});
    MessageDispatcher& m = main_->messages();
    // Every user message in this test is sent as coming from a plug-in, with `w` as the parameter
    // and `code` as the selector.
    const auto user = [&m](std::uintptr_t w, std::intptr_t code) {
        return m.Dispatch(ORVEL_WM_USER, w, code, MessageSource::PlugIn);
    };
    EXPECT_EQ(m.Dispatch(ORVEL_WM_COMMAND, 40045, 0), 1);
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    m.Dispatch(ORVEL_WM_COMMAND, 40048, 0);
    EXPECT_EQ(user(0, 125), 1);
    EXPECT_EQ(user(0, 124), 1);
    // 126 answers 8000 with w 0 and 2 with w 2, matching the tones written at 8000 Hz with two
    // channels.
    EXPECT_EQ(user(0, 126), 8000);
    EXPECT_EQ(user(2, 126), 2);
    // 211 returns a pointer to the path of the row given in w; row 1 is b.wav.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(user(1, 211))), dir_.file("b.wav"));

    // 150 lies beyond the slider's top, so the volume is clamped to 100, and 225 reads that value
    // back.
    user(150, 122); // through the slider's range
    EXPECT_EQ(main_->vsslider1->Value, 100);
    EXPECT_EQ(user(0, 225), 100);
    // The parameter arrives unsigned; the window reads it as -500 and clamps it to the balance
    // slider's -100.
    user(static_cast<std::uintptr_t>(-500), 123);
    EXPECT_EQ(main_->vsslider14->Value, -100);

    // Set shuffle: the flag and the button's state; the button keeps its pictures.
    const QImage strip = main_->Shuffle->strip();
    // 252 switches shuffle on, which the answer 1 to 250 and the button's State of 2 confirm.
    user(0, 252);
    EXPECT_EQ(user(0, 250), 1);
    EXPECT_EQ(main_->Shuffle->State, 2);
    EXPECT_EQ(main_->Shuffle->strip(), strip);
    // 253 adds repeat to the mode that shuffle already set.
    user(0, 253);
    EXPECT_EQ(main_->PlayMode(), pmAdvance | pmShuffle | pmRepeat);

    main_->OrvelMain1->VisInWindow = true;
    user(1234, 0);
    // Message 0 with a non-zero parameter clears VisInWindow.
    EXPECT_FALSE(main_->OrvelMain1->VisInWindow);

    m.Dispatch(ORVEL_WM_COMMAND, 40046, 0);
    EXPECT_EQ(engine_->State(), PlayState::Paused);
    m.Dispatch(ORVEL_WM_COMMAND, 40046, 0); // only while playing: stays paused
    EXPECT_EQ(engine_->State(), PlayState::Paused);
    m.Dispatch(ORVEL_WM_COMMAND, 40047, 0);
    EXPECT_EQ(engine_->State(), PlayState::Stopped);

    // 40040 toggles the playlist window: the first call shows it and the second hides it.
    m.Dispatch(ORVEL_WM_COMMAND, 40040, 0);
    EXPECT_TRUE(playlist_->isVisible());
    m.Dispatch(ORVEL_WM_COMMAND, 40040, 0);
    EXPECT_FALSE(playlist_->isVisible());
}

TEST_F(Test, TheRestoreRequestBringsBackAMinimisedPlayer) {
    Build();
    main_->show();
    main_->showMinimized();
    Pump();
    ASSERT_TRUE(main_->isMinimized());
    // Messages reach main_'s dispatcher through orvel_SendMessage only while it is registered, so
    // it is unregistered straight after the one send.
    messages::Register(main_.get(), &main_->messages(), main_.get());
    EXPECT_EQ(orvel_SendMessage(main_.get(), ORVEL_WM_USER, 0, ORVEL_LPARAM_RESTORE), 0);
    messages::Unregister(main_.get());
    EXPECT_FALSE(main_->isMinimized());
    EXPECT_TRUE(main_->isVisible());
}

// ---- settings ----

TEST_F(Test, TheSettingsReadAtStartAreShownAndTheLiveValuesAreSaved) {
    // These values must show up in the controls right after Build, and the live values changed
    // below must replace them on save.
    Build("[Settings]\nCounting=1\nPlayMode=repeat\nVolume=63\nMainLeft=40\nMainTop=30\n"
          "EQEnabled=-1\nTrayMode=1\n");
    EXPECT_TRUE(main_->Counting);
    EXPECT_EQ(main_->PlayMode(), pmAdvance | pmRepeat);
    EXPECT_EQ(main_->Repeatbtn->State, 2); // also after the skin was put on
    EXPECT_EQ(main_->vsslider1->Value, 63);
    EXPECT_EQ(main_->pos(), QPoint(40, 30));
    EXPECT_EQ(main_->TrayMode(), 1);
    EXPECT_FALSE(main_->tray->isVisible());
    // EQEnabled=-1 leaves the equalizer's on button in State 2.
    EXPECT_EQ(equalizer_->EkImgBtn8->State, 2);

    Rows({Tone("song.wav", 100)});
    set_->PlayFromPointer(0, true);
    // Seeking 40 s into the track is what SongPos records below.
    main_->SeekBy(40);
    // The timer click flips counting from 1 to 0.
    main_->OrvelMain1TimerClick();
    // Shuffle on and then repeat off turns "repeat" into a saved mode of "shuffle".
    main_->ShuffleClick();
    main_->RepeatbtnClick();
    main_->ChangeVolume(42);
    main_->vsslider14->SetValue(-30);
    main_->move(120, 90);
    // save writes the window's live values, not the values read at start.
    ASSERT_TRUE(settings_->save());

    const std::string ini = settings_->path();
    const auto text = [&ini](const char* key) {
        return platform::iniReadString(ini, "Settings", key);
    };
    EXPECT_EQ(text("Counting"), "0");
    EXPECT_EQ(text("PlayMode"), "shuffle");
    EXPECT_EQ(text("Volume"), "42");
    EXPECT_EQ(text("PanPos"), "30");
    EXPECT_EQ(text("SongPos"), "40");
    EXPECT_EQ(text("MainLeft"), "120");
    EXPECT_EQ(text("MainTop"), "90");
    // The saved height is whatever the window has after the skin was put on.
    EXPECT_EQ(text("MainHeight"), std::to_string(main_->height()));
    EXPECT_EQ(text("EQEnabled"), "-1");
    EXPECT_EQ(text("TrayMode"), "1");
    EXPECT_EQ(text("VisInteger"), ""); // no plug-in ticked
}

} // namespace
} // namespace orvel::mainwindowtest
