// The playback engine on the audio library's manual "No sound" device: the test moves time by
// rendering the mix, and runs the queued calls the library's callbacks post.
#include "EngineTestSupport.h"
#include "media/MediaInfo.h"
#include "playlist/Shuffle.h"

#include <gtest/gtest.h>

namespace orvel::enginetest {
namespace {

using audiotest::amplitudeAt;
using testing::TempDir;

// The rate of every test tone and of the device mix. Render moves time in steps of kRate / 20 =
// 2205 frames, which is 50 ms.
constexpr std::uint32_t kRate = 44100;

// The fixture plays on the manual "No sound" device, so no audio moves until Render is called. It
// also has a real tag reader, so that titles come from tags.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        EngineOptions options;
        options.device = OA_DEVICE_NOSOUND;
        // With the manual flag, the library's clock advances only through OA_DeviceRender, so
        // fades and end notifications depend on Render calls.
        options.initFlags = OA_DEVICE_MANUAL;
        options.tagReader = media::NewTagInfoReader();
        engine_ = std::make_unique<PlaybackEngine>(view_);
        const EngineStartResult started = engine_->StartUp(std::move(options));
        ASSERT_TRUE(started.ok);
        // The "No sound" device was asked for directly, so start-up must not report that it fell
        // back to it.
        ASSERT_FALSE(started.silentFallback);
        engine_->AttachPlaylist(&playlist_);
        engine_->SetSoundChain(&sound_);
    }
    void TearDown() override { engine_.reset(); }

    void Rows(const std::vector<std::string>& paths) { ASSERT_TRUE(playlist_.AddPaths(paths, -1)); }
    // A double click on the row.
    OA_CHANNEL Play(int row) {
        playlist_.PlayFromPointer(row, true);
        // The stream the double click made current; 0 when nothing started.
        return engine_->CurrentStream();
    }
    // Moves time on by `seconds`, 50 ms at a time, running the queued calls after each step.
    std::vector<float> Render(double seconds) {
        std::vector<float> all;
        // Seconds are rounded to whole frames: 1.25 s gives 55125 frames, which is exactly 25
        // steps of 2205.
        auto frames = static_cast<std::uint32_t>(seconds * kRate + 0.5);
        while (frames > 0) {
            const std::uint32_t n = std::min<std::uint32_t>(frames, kRate / 20);
            // Two floats per frame: the mix is stereo and interleaved.
            std::vector<float> out(static_cast<std::size_t>(n) * 2);
            EXPECT_TRUE(OA_DeviceRender(out.data(), n));
            all.insert(all.end(), out.begin(), out.end());
            frames -= n;
            // Pumping after each step runs the queued calls the library's callbacks post (end
            // notifications, fade hand-overs) close to the moment they fire.
            Pump();
        }
        return all;
    }
    static double Level(const std::vector<float>& mix, double hz) {
        return amplitudeAt(mix, 2, 0, hz, kRate, 0, 1.0);
    }
    static double Seconds(OA_CHANNEL h) {
        // The playing position in seconds, converted from its byte position.
        return OA_ChannelBytes2Seconds(h, OA_ChannelGetPosition(h, OA_POS_BYTE));
    }

    TempDir dir_;
    FakeEngineView view_;
    FakeSoundChain sound_;
    playlist::PlaylistSet playlist_;
    std::unique_ptr<PlaybackEngine> engine_;
};

TEST_F(Engine, AStartedFileGetsItsLengthSoundProcessingPanFadeInTitleAndTimers) {
    Rows({SineWav(dir_, "a.wav", 10, 440)});
    view_.timer1 = view_.timer2 = true;
    sound_.equalizerOn = true;
    // Balance -40 must show up as a pan of -0.4 on the new stream.
    engine_->SetBalance(-40);
    const OA_CHANNEL h = Play(0);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(engine_->Kind(), MediaKind::Audio);
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    EXPECT_EQ(engine_->CurrentIndex(), 0);
    EXPECT_EQ(engine_->SampleRate(), 44100);
    EXPECT_EQ(engine_->Channels(), 2);
    EXPECT_EQ(view_.positionMax, 10);
    EXPECT_TRUE(view_.positionVisible);
    EXPECT_EQ(view_.timeText, "0000");
    EXPECT_TRUE(view_.timer1 && view_.timer2);
    EXPECT_EQ(view_.published, std::vector<OA_CHANNEL>{h});
    EXPECT_EQ(sound_.applied, std::vector<OA_CHANNEL>{h});
    EXPECT_EQ(sound_.equalized, std::vector<OA_CHANNEL>{h});
    ASSERT_EQ(sound_.rates.size(), 1u);
    // The rate limits follow from the 44100 Hz stream: 22050 is half of it, 66150 is one and a
    // half times it, and the page of 441 is 1% of it. The position starts at the normal rate.
    EXPECT_EQ(sound_.rates[0].minimum, 22050);
    EXPECT_EQ(sound_.rates[0].maximum, 66150);
    EXPECT_EQ(sound_.rates[0].pageSize, 441);
    EXPECT_EQ(sound_.rates[0].position, 44100);
    EXPECT_FLOAT_EQ(Attribute(h, OA_ATTRIB_PAN), -0.4f);
    EXPECT_TRUE(view_.titleShown);
    EXPECT_EQ(view_.titles.trayHint, "1. a - a"); // untagged: the file name twice
    // The row takes the stream's length.
    EXPECT_EQ(playlist_.Entry(0)->lengthText, "00:10");
    // A 2.5 s fade-in from silence to the volume control's value.
    Render(1.25);
    // Halfway through the 2.5 s fade, at 1.25 s, the volume is about half of 0.8.
    EXPECT_NEAR(Attribute(h, OA_ATTRIB_VOL), 0.4f, 0.03f);
    Render(1.3);
    // At 2.55 s the fade is over and the volume stays at 0.8.
    EXPECT_FLOAT_EQ(Attribute(h, OA_ATTRIB_VOL), 0.8f);
}

TEST_F(Engine, ANewEntryCrossFadesForUpTo4Point2SecondsThenTheOldStreamIsFreed) {
    Rows({SineWav(dir_, "a.wav", 12, 440), SineWav(dir_, "b.wav", 12, 1000)});
    const OA_CHANNEL a = Play(0);
    Render(3.0);
    const double full = Level(Render(0.2), 440);
    EXPECT_NEAR(full, 0.4, 0.01); // half scale at volume 80

    const OA_CHANNEL b = Play(1);
    ASSERT_NE(b, a);
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    // Starting b moves a onto the fading list; b becomes current at once.
    EXPECT_EQ(engine_->FadingStreams(), std::vector<OA_CHANNEL>{a});
    Render(0.8);
    const auto early = Render(0.2); // 0.8 .. 1.0 s into the cross-fade
    // 0.8 to 1.0 s into the cross-fade, the old tone has dropped but is still above 60% of its
    // full level, and the new tone can already be heard.
    EXPECT_GT(Level(early, 440), 0.6 * full);
    EXPECT_LT(Level(early, 440), 0.9 * full);
    EXPECT_GT(Level(early, 1000), 0.05);
    Render(2.8);
    const auto late = Render(0.2); // 3.8 .. 4.0 s: the old one still heard, faintly
    EXPECT_GT(Level(late, 440), 0.005);
    EXPECT_LT(Level(late, 440), 0.1 * full);
    EXPECT_TRUE(Alive(a));
    // This brings the cross-fade to 4.3 s, past its 4.2 s end, so the fade hand-over frees a.
    Render(0.3);
    const auto after = Render(0.2);
    EXPECT_LT(Level(after, 440), 1e-3);
    EXPECT_NEAR(Level(after, 1000), 0.4, 0.01);
    EXPECT_TRUE(engine_->FadingStreams().empty());
    EXPECT_EQ(OA_ChannelIsActive(a), static_cast<std::uint32_t>(OA_ACTIVE_STOPPED));
    // After a query on a freed handle the error code is OA_ERROR_HANDLE; this tells a freed stream
    // from one that is only stopped.
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_HANDLE); // freed
    EXPECT_EQ(engine_->CurrentStream(), b);
}

// While the window is visible, the position tick starts the next entry once playback is within 6 s
// of the end. A 5 s file is inside that window from the start, so a cross-fade begins on the first
// tick.
TEST_F(Engine, AFiveSecondFileAdvancesAtTheFirstPositionTickWhileTheWindowIsVisible) {
    Rows({SineWav(dir_, "a.wav", 5, 440), SineWav(dir_, "b.wav", 5, 1000)});
    const OA_CHANNEL a = Play(0);
    EXPECT_EQ(view_.positionMax, 5);
    engine_->PositionTick(); // position 0 is already within 6 s of the end
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    EXPECT_NE(engine_->CurrentStream(), a);
    EXPECT_EQ(engine_->FadingStreams(), std::vector<OA_CHANNEL>{a});
}

TEST_F(Engine, AFiveSecondFilePlaysToItsEndWhileTheWindowIsHiddenThenAdvances) {
    Rows({SineWav(dir_, "a.wav", 5, 440), SineWav(dir_, "b.wav", 5, 1000)});
    // With the window hidden, the tick does nothing, so only the library's end notification can
    // move on to the next entry.
    view_.visible = false;
    const OA_CHANNEL a = Play(0);
    view_.timeText = "unchanged";
    engine_->PositionTick();
    EXPECT_EQ(view_.timeText, "unchanged"); // the hidden window's timer does nothing
    Render(4.8);
    EXPECT_EQ(engine_->CurrentStream(), a);
    // 4.8 s in, a still plays: without the tick there is no early cross-fade.
    EXPECT_NEAR(Seconds(a), 4.8, 0.05);
    Render(0.5); // the end notification: Advance
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    EXPECT_NE(engine_->CurrentStream(), a);
}

TEST_F(Engine, PauseAndResumeContinueAtTheSamePositionWithA1Point4SecondFadeIn) {
    Rows({SineWav(dir_, "a.wav", 10, 440)});
    const OA_CHANNEL h = Play(0);
    Render(3.0);
    // The position to compare with after the pause.
    const double at = Seconds(h);
    view_.timer1 = false;
    engine_->PauseToggle();
    EXPECT_EQ(engine_->State(), PlayState::Paused);
    EXPECT_TRUE(engine_->Paused());
    // The test clears timer1 first; pausing must turn it back on.
    EXPECT_TRUE(view_.timer1);
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<std::uint32_t>(OA_ACTIVE_PAUSED));
    EXPECT_LT(Level(Render(1.5), 440), 1e-4);
    // 1.5 s of rendering while paused neither makes sound nor moves the position.
    EXPECT_NEAR(Seconds(h), at, 0.01);

    engine_->PauseToggle();
    EXPECT_EQ(engine_->State(), PlayState::Playing);
    EXPECT_FALSE(engine_->Paused());
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<std::uint32_t>(OA_ACTIVE_PLAYING));
    Render(0.7);
    // Resuming fades in over 1.4 s: at 0.7 s the volume is about half of 0.8, and the position has
    // moved on from where it stopped.
    EXPECT_NEAR(Attribute(h, OA_ATTRIB_VOL), 0.4f, 0.03f);
    EXPECT_NEAR(Seconds(h), at + 0.7, 0.02);
    Render(0.75);
    // At 1.45 s the fade-in is over.
    EXPECT_FLOAT_EQ(Attribute(h, OA_ATTRIB_VOL), 0.8f);
}

TEST_F(Engine, BalanceSnapsSmallValuesToTheCentreAndSwapNegatesThePan) {
    Rows({SineWav(dir_, "a.wav", 4, 440)});
    const OA_CHANNEL h = Play(0);
    struct Case {
        int balance;
        bool swap;
        int applied;
        float pan;
    };
    // Values between -9 and 9 snap to 0, and values beyond ±100 are clamped. The pan is the
    // applied value divided by 100, so 150 gives 100 and a pan of 1.0. Swap negates only the pan:
    // -30 is still reported as -30, but the pan is 0.3.
    for (const Case c :
         {Case{5, false, 0, 0.0f}, Case{-10, false, -10, -0.1f}, Case{9, false, 0, 0.0f},
          Case{-9, false, 0, 0.0f}, Case{10, false, 10, 0.1f}, Case{-100, false, -100, -1.0f},
          Case{150, false, 100, 1.0f}, Case{-30, true, -30, 0.3f}}) {
        sound_.swap = c.swap;
        EXPECT_EQ(engine_->SetBalance(c.balance), c.applied) << c.balance;
        EXPECT_FLOAT_EQ(Attribute(h, OA_ATTRIB_PAN), c.pan) << c.balance;
        EXPECT_EQ(sound_.balances.back(), c.applied) << c.balance;
    }
    // The next stream takes the balance applied, swapped as the box says.
    sound_.swap = false;
    engine_->SetBalance(5);
    // 5 snaps to 0, so the new stream starts centred.
    EXPECT_FLOAT_EQ(Attribute(Play(0), OA_ATTRIB_PAN), 0.0f);
    engine_->SetBalance(-10);
    sound_.swap = true;
    // The applied -10 is swapped on the new stream, giving a pan of 0.1.
    EXPECT_FLOAT_EQ(Attribute(Play(0), OA_ATTRIB_PAN), 0.1f);
}

TEST_F(Engine, ShuffleWithRepeatTakesTheShuffleOrderAtTheEndOfATrack) {
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back(SineWav(dir_, "t" + std::to_string(i) + ".wav", 2, 300 + 100 * i));
    Rows(paths);
    // A seed whose first two draws are not row 0, so neither Repeat nor Advance could give them.
    std::uint32_t seed = 0;
    std::vector<int> order;
    for (;; ++seed) {
        playlist::TUSShuffle expected(5, seed);
        order = {expected.Next(5), expected.Next(5)};
        // The check > 1 also leaves out row 1, the row that plain Advance would give after row 0,
        // so each draw can only come from the shuffle order.
        if (order[0] > 1 && order[1] > 1)
            break;
    }
    // The test expects the playlist, given the same seed, to draw the same order as the TUSShuffle
    // above.
    playlist_.RenewShuffleOrder(seed);
    view_.playMode = playlist::kAdvance | playlist::kShuffle | playlist::kRepeat;
    Play(0);
    engine_->Advance();
    EXPECT_EQ(engine_->CurrentIndex(), order[0]);
    EXPECT_EQ(playlist_.CurrentPath(), paths[static_cast<std::size_t>(order[0])]);
    // The 2 s track ends within these 2.2 s, and its end notification takes the next shuffle draw.
    Render(2.2); // its end notification
    EXPECT_EQ(engine_->CurrentIndex(), order[1]);
    // Repeat alone plays the same row again.
    view_.playMode = playlist::kAdvance | playlist::kRepeat;
    const OA_CHANNEL before = engine_->CurrentStream();
    engine_->Advance();
    EXPECT_EQ(engine_->CurrentIndex(), order[1]);
    // Repeat restarts the same row with a new stream, not the old handle.
    EXPECT_NE(engine_->CurrentStream(), before);
}

TEST_F(Engine, NoSoundShowsItsMessageAndPlaysNothing) {
    Rows({SineWav(dir_, "a.wav", 4, 440)});
    // With the view set to no sound, playing must be refused before any stream is made, as the
    // unchanged free count shows.
    view_.noSound = true;
    view_.timer1 = view_.timer2 = true;
    const int freeBefore = FreeStreams();
    // The expression is false whether the double click fails or it succeeds without a current
    // stream.
    EXPECT_FALSE(playlist_.PlayFromPointer(0, true) && engine_->CurrentStream() != 0);
    EXPECT_EQ(view_.errors, std::vector<std::string>{"The device is set to 'No Sound'"});
    EXPECT_EQ(engine_->CurrentStream(), 0u);
    EXPECT_EQ(FreeStreams(), freeBefore);
    // Both timers are turned off, although the test turned them on first.
    EXPECT_FALSE(view_.timer1 || view_.timer2);
    EXPECT_EQ(engine_->State(), PlayState::Stopped);
}

TEST_F(Engine, ANonMediaFileCannotBeCreatedAndAnUnknownExtensionIsSkippedSilently) {
    const std::string bad = dir_.write("not-really.mp3", "this is text, not sound\n");
    const std::string text = dir_.write("notes.txt", "hello\n");
    Rows({bad, text, SineWav(dir_, "a.wav", 4, 440)});
    // Row 2 plays first, so that there is a current stream before the failing attempts.
    ASSERT_NE(Play(2), 0u);
    playlist_.SetCurrentEntry(0);
    // Content that is not sound makes stream creation fail: PlayCurrent returns nothing, shows the
    // resample error and leaves no current stream.
    EXPECT_FALSE(engine_->PlayCurrent().has_value());
    EXPECT_EQ(view_.errors, std::vector<std::string>{"Couldn't create a resampled stream!"});
    EXPECT_EQ(engine_->CurrentStream(), 0u);
    EXPECT_FALSE(view_.timer1);

    view_.errors.clear();
    view_.timer1 = true;
    playlist_.SetCurrentEntry(1);
    // An unknown extension is skipped without any message, but it still turns timer1 off.
    EXPECT_FALSE(engine_->PlayCurrent().has_value());
    EXPECT_TRUE(view_.errors.empty());
    EXPECT_FALSE(view_.timer1);
    EXPECT_EQ(engine_->CurrentStream(), 0u);
}

// With only kAdvance set, Advance at the last row starts the same row again with a new stream,
// cross-fading from the old one.
TEST_F(Engine, AdvanceWithOnlyTheAdvanceFlagRepeatsTheLastEntry) {
    Rows({SineWav(dir_, "a.wav", 3, 440), SineWav(dir_, "b.wav", 3, 1000)});
    view_.playMode = playlist::kAdvance;
    const OA_CHANNEL first = Play(1);
    engine_->Advance();
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    const OA_CHANNEL again = engine_->CurrentStream();
    EXPECT_NE(again, first);
    EXPECT_EQ(engine_->FadingStreams(), std::vector<OA_CHANNEL>{first});
    // The 3 s file ends within 3.2 s, and the end notification repeats the row once more.
    Render(3.2); // and again at its end
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    EXPECT_NE(engine_->CurrentStream(), again);
}

TEST_F(Engine, PreviousAtRowZeroStartsNothingAndNextMovesOn) {
    Rows({SineWav(dir_, "a.wav", 3, 440), SineWav(dir_, "b.wav", 3, 1000)});
    const OA_CHANNEL h = Play(0);
    // An unchanged request number shows that Previous at row 0 made no play request at all.
    const std::uint64_t request = engine_->RequestNumber();
    engine_->Previous();
    EXPECT_EQ(engine_->CurrentStream(), h);
    EXPECT_EQ(engine_->RequestNumber(), request);
    EXPECT_TRUE(engine_->FadingStreams().empty());
    engine_->Next();
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    engine_->Previous();
    EXPECT_EQ(engine_->CurrentIndex(), 0);
}

TEST_F(Engine, AStreamThatStartedItsFadeOutOrWasStoppedLosesItsEndNotification) {
    Rows({SineWav(dir_, "a.wav", 2, 440), SineWav(dir_, "b.wav", 8, 1000),
          SineWav(dir_, "c.wav", 8, 600)});
    view_.visible = false;
    Play(0);
    Render(1.5);
    // a is 2 s long, so its end comes 0.5 s into the cross-fade. Because its fade has begun, that
    // end must not advance the playlist.
    const OA_CHANNEL b = Play(1); // a's end passes during the cross-fade
    Render(1.5);
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    EXPECT_EQ(engine_->CurrentStream(), b);

    engine_->Stop();
    EXPECT_EQ(engine_->State(), PlayState::Stopped);
    // Stop puts back the default caption and title, hides the title and position and zeroes the
    // time display.
    EXPECT_EQ(view_.caption, "Orvel Player");
    EXPECT_EQ(view_.applicationTitle, "Orvel Player");
    EXPECT_FALSE(view_.titleShown);
    EXPECT_FALSE(view_.positionVisible);
    EXPECT_EQ(view_.timeText, "0000");
    Render(0.4);
    EXPECT_EQ(OA_ChannelIsActive(b), static_cast<std::uint32_t>(OA_ACTIVE_STOPPED));
    EXPECT_EQ(engine_->CurrentStream(), b); // stays current until the next start
    engine_->PauseToggle();                 // nothing to pause
    EXPECT_EQ(engine_->State(), PlayState::Stopped);
    // b is stopped and never reaches its end, so no end notification moves playback on to row 2.
    Render(7.0);
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    // The next start retires the stopped stream too.
    Play(2);
    // 4.4 s is past the 4.2 s cross-fade, so the stopped b, now fading, is freed.
    Render(4.4);
    EXPECT_TRUE(engine_->FadingStreams().empty());
    EXPECT_EQ(OA_ChannelIsActive(b), static_cast<std::uint32_t>(OA_ACTIVE_STOPPED));
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_HANDLE);
}

TEST_F(Engine, ThePositionTickMovesTheSliderAndWritesTheTimeDisplay) {
    // 65 s is just over one minute, so the remaining time shows the minute digit: at 2 s, 63 s
    // left reads "-0103".
    Rows({SineWav(dir_, "a.wav", 65, 440)});
    const OA_CHANNEL h = Play(0);
    Render(2.0);
    engine_->PositionTick();
    EXPECT_EQ(view_.position, 2);
    EXPECT_EQ(view_.timeText, "-0103");
    // Without scrolling, the application title is the fixed name.
    EXPECT_EQ(view_.applicationTitle, "Orvel Media Player");
    view_.counting = true;
    engine_->PositionTick();
    // Counting shows the elapsed 2 s instead.
    EXPECT_EQ(view_.timeText, "0002");
    // Seeking: a 500 ms fade-in from silence at the new place.
    engine_->Seek(40);
    EXPECT_NEAR(Seconds(h), 40.0, 0.01);
    Render(0.25);
    // Halfway through the 500 ms seek fade, the volume is about half of 0.8.
    EXPECT_NEAR(Attribute(h, OA_ATTRIB_VOL), 0.4f, 0.04f);
    engine_->PositionTick();
    EXPECT_EQ(view_.position, 40);
    EXPECT_EQ(view_.timeText, "0040");
    // The taskbar title scrolls by one character per tick when asked to.
    view_.scrollTaskbar = true;
    const std::string title = engine_->Titles().titleText;
    engine_->PositionTick();
    // Each tick moves one character to the end; the title here is ASCII, so substr gives the same
    // result as RotateTitle.
    EXPECT_EQ(view_.applicationTitle, title.substr(1) + title.substr(0, 1));
    engine_->Stop();
    engine_->PositionTick();
    // After Stop the tick writes "0000", not the old position.
    EXPECT_EQ(view_.timeText, "0000");
}

TEST_F(Engine, TheTitleDisplayIsBuiltFromTheTags) {
    if (!orvel::testing::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is missing";
    const std::string wav = SineWav(dir_, "tone.wav", 3, 440);
    const std::string mp3 = dir_.file("My_Song.mp3");
    ASSERT_TRUE(audiotest::encode(wav, mp3,
                                  {"-metadata", "artist=The_Artist", "-metadata", "title=A_Song",
                                   "-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "3"}));
    Rows({mp3});
    Play(0);
    ASSERT_TRUE(view_.titleShown);
    // Underscores in the tags come out as spaces, in both the title text and the tray hint.
    EXPECT_EQ(view_.titles.titleText, "The Artist - A Song");
    EXPECT_EQ(view_.titles.trayHint, "1. The Artist - A Song");
    EXPECT_EQ(view_.titles.scrollingTitle.rfind(".::The Artist - A Song :: ", 0), 0u)
        << view_.titles.scrollingTitle;
    EXPECT_NE(view_.titles.scrollingTitle.find(" Kbps :: 44 kHz :: "), std::string::npos)
        << view_.titles.scrollingTitle;
    // The scrolling title also carries the bit rate, 44 kHz, the size in KB and the tag reader's
    // length of 00:03.
    EXPECT_NE(view_.titles.scrollingTitle.find(" KB :: 00:03 ::. "), std::string::npos)
        << view_.titles.scrollingTitle;
}

// Shutdown frees the current stream and the fading one at once, without rendering. Afterwards
// PlayCurrent starts nothing and Next makes no stream.
TEST_F(Engine, ShutdownFadesOutFreesEveryStreamAndEndsOperations) {
    Rows({SineWav(dir_, "a.wav", 8, 440), SineWav(dir_, "b.wav", 8, 1000)});
    const int freeBefore = FreeStreams();
    const OA_CHANNEL a = Play(0);
    const OA_CHANNEL b = Play(1);
    // Each start holds a stream: b is current and a is fading.
    EXPECT_EQ(FreeStreams(), freeBefore - 2);
    engine_->Shutdown();
    EXPECT_EQ(FreeStreams(), freeBefore);
    EXPECT_FALSE(Alive(a));
    EXPECT_FALSE(Alive(b));
    EXPECT_FALSE(engine_->PlayCurrent().has_value());
    engine_->Next();
    EXPECT_EQ(FreeStreams(), freeBefore);
}

TEST_F(Engine, TheFadeHandOverFreesOnlyStreamsWhoseFadeHasEnded) {
    // A hand-over frees a stream only when it is on the fading list and its fade has ended; any
    // other handle is ignored.
    Rows({SineWav(dir_, "a.wav", 8, 440), SineWav(dir_, "b.wav", 8, 1000)});
    const OA_CHANNEL a = Play(0);
    const OA_CHANNEL b = Play(1);
    // A hand-over that comes while the fade still runs (a slide that ended just before the fade
    // began sends one) waits for the fade's own end.
    engine_->FreeStreamMessage(a);
    EXPECT_TRUE(Alive(a));
    EXPECT_EQ(engine_->FadingStreams(), std::vector<OA_CHANNEL>{a});
    // Handles the engine is not fading out are ignored: the current stream, a made-up one.
    engine_->FreeStreamMessage(b);
    engine_->FreeStreamMessage(0x7fffffff);
    EXPECT_TRUE(Alive(b));
    // 4.3 s passes the 4.2 s fade, so a is freed by its own hand-over while b plays on.
    Render(4.3);
    EXPECT_FALSE(Alive(a));
    EXPECT_TRUE(engine_->FadingStreams().empty());
    EXPECT_TRUE(Alive(b));
}

// A video file calls the video hooks in the order reset, prepare, show, and restores from the tray
// once. Its titles come from the playlist row, not from tags.
TEST_F(Engine, AVideoFileOpensWithTheVideoWindowAndItsRowTitle) {
    if (!orvel::testing::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is missing";
    const std::string clip = dir_.file("clip.avi");
    ASSERT_EQ(orvel::testing::run({"ffmpeg",
                                   "-nostdin",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc=size=32x32:rate=5",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=44100",
                                   "-t",
                                   "3",
                                   "-c:v",
                                   "mpeg4",
                                   "-c:a",
                                   "pcm_s16le",
                                   clip})
                  .exitCode,
              0);
    // Records each hook call, so that the order can be checked.
    struct Video final : VideoHooks {
        std::vector<std::string> calls;
        void ResetOption() override { calls.push_back("reset"); }
        void Prepare() override { calls.push_back("prepare"); }
        void Show(OA_CHANNEL) override { calls.push_back("show"); }
        void Hide() override { calls.push_back("hide"); }
    } video;
    engine_->SetVideoHooks(&video);
    Rows({clip, SineWav(dir_, "a.wav", 3, 440)});
    ASSERT_NE(Play(0), 0u);
    EXPECT_EQ(engine_->Kind(), MediaKind::Video);
    EXPECT_EQ(video.calls, (std::vector<std::string>{"reset", "prepare", "show"}));
    EXPECT_EQ(view_.trayRestores, 1);
    EXPECT_EQ(view_.positionMax, 3);
    EXPECT_EQ(view_.titles.titleText, "clip.avi"); // the row's title
    EXPECT_EQ(view_.titles.scrollingTitle.rfind(".::clip.avi :: ", 0), 0u)
        << view_.titles.scrollingTitle;
    // An audio entry after the video hides the video window; the last hook call must be "hide".
    Play(1); // the video window hides when the next entry starts
    EXPECT_EQ(video.calls.back(), "hide");
    EXPECT_EQ(engine_->Kind(), MediaKind::Audio);
    // The hooks are detached before the local object goes out of scope.
    engine_->SetVideoHooks(nullptr);
}

TEST(EngineStartUp, WithoutAnOutputDeviceItPlaysOnTheNoSoundDeviceAndSaysSoOnce) {
    TempDir dir;
    FakeEngineView view;
    playlist::PlaylistSet playlist;
    PlaybackEngine engine(view);
    EngineOptions options;
    // No device has this number, so start-up has to fall back.
    options.device = 4242; // no such device
    options.initFlags = OA_DEVICE_MANUAL;
    // Start-up still succeeds, on the "No sound" device, and says that it fell back.
    const EngineStartResult started = engine.StartUp(std::move(options));
    EXPECT_TRUE(started.ok);
    EXPECT_TRUE(started.silentFallback);
    OA_DEVICEINFO info{};
    // Device 0 is the one that was initialised.
    ASSERT_TRUE(OA_GetDeviceInfo(0, &info));
    EXPECT_TRUE(info.flags & OA_DEVICE_INIT);
    engine.AttachPlaylist(&playlist);
    playlist.AddPaths({SineWav(dir, "a.wav", 3, 440)}, -1);
    playlist.PlayFromPointer(0, true);
    // Two starts show the no-device notice only once.
    playlist.PlayFromPointer(0, true);
    EXPECT_NE(engine.CurrentStream(), 0u);
    EXPECT_EQ(std::count(view.notices.begin(), view.notices.end(),
                         std::string("No sound device: playing without sound")),
              1);
    // The library is set up as the engine needs it.
    EXPECT_EQ(OA_GetConfig(OA_CONFIG_NET_BUFFER), 300u);
    // StartUp sets these library settings: a network buffer of 300, a playback buffer of 700 and
    // no network pre-buffer.
    EXPECT_EQ(OA_GetConfig(OA_CONFIG_BUFFER), 700u);
    EXPECT_EQ(OA_GetConfig(OA_CONFIG_NET_PREBUF), 0u);
}

} // namespace
} // namespace orvel::enginetest
