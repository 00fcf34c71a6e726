// The main window's message interface: each code's effect and result against a recording player,
// the texts handed out by address, and the way messages reach the user-interface thread from
// plug-in threads.
#include "mainwindow/MessageRouter.h"
#include "mainwindow/WinampMessages.h"
#include "playlist/PlaylistSet.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThread>
#include <string>
#include <thread>
#include <vector>

namespace orvel {
namespace {

// Records what the messages ask of the window, with the window's slider rules.
class RecordingPlayer final : public MessagePlayer {
public:
    // Each action method appends one text here in call order; the tests compare the whole vector,
    // so an extra or missing call fails.
    std::vector<std::string> calls;
    bool playing = true;
    // The command table resets volume to 50 and position to 30 before each case, and length 200 is
    // the upper bound of SetPosition's clamp.
    int volume = 50, position = 30, length = 200;
    bool shuffle = false, repeat = false;
    // Null until SetUp points it at the fixture's playlist; a test sets it back to null to answer
    // as a window without a playlist.
    playlist::PlaylistSet* list = nullptr;
    int index = 4;
    // The thread of the most recent recorded call, atomic so that it can be written and read from
    // different threads.
    std::atomic<QThread*> lastThread{nullptr};

    // Records the thread before the text, so lastThread belongs to the newest entry in calls.
    void Call(std::string what) {
        lastThread = QThread::currentThread();
        calls.push_back(std::move(what));
    }
    void Previous() override { Call("previous"); }
    void Play() override { Call("play"); }
    void PauseToggle() override { Call("pause"); }
    void Stop() override { Call("stop"); }
    void Next() override { Call("next"); }
    bool Playing() const override { return playing; }
    void ToggleEqualizer() override { Call("equalizer"); }
    void TogglePlaylist() override { Call("playlist"); }
    int Volume() const override { return volume; }
    void SetVolume(int v) override {
        // The clamp comes before recording, so the text shows the stored value: 150 records
        // "volume 100".
        volume = std::clamp(v, 0, 100);
        Call("volume " + std::to_string(volume));
    }
    void SetBalanceSlider(int b) override { Call("balance " + std::to_string(b)); }
    int Position() const override { return position; }
    int Length() const override { return length; }
    // Stores the clamped position and records nothing; the effect shows only through
    // SeekToPosition's "seek N", and 250 with length 200 stores 200.
    void SetPosition(int s) override { position = std::clamp(s, 0, length); }
    void SeekToPosition() override { Call("seek " + std::to_string(position)); }
    int CurrentIndex() const override { return index; }
    int SampleRate() const override { return 44100; }
    int Channels() const override { return 2; }
    const playlist::PlaylistSet* Playlist() const override { return list; }
    void RepaintPlaylist() override { Call("repaint"); }
    bool ShuffleOn() const override { return shuffle; }
    bool RepeatOn() const override { return repeat; }
    void SetShuffleOn() override {
        shuffle = true;
        Call("shuffle on");
    }
    void SetRepeatOn() override {
        repeat = true;
        Call("repeat on");
    }
    void ClearVisInWindow() override { Call("vis in panel"); }
    void Restore() override { Call("restore"); }
    void FreeStream(std::uint32_t s) override { Call("free " + std::to_string(s)); }
};

constexpr std::uint32_t kCommand = ORVEL_WM_COMMAND;
constexpr std::uint32_t kUser = ORVEL_WM_USER;

class Messages : public ::testing::Test {
protected:
    // Ten rows, "/music/track0.mp3" to "/music/track9.mp3", appended at -1, so the row counts and
    // row texts below are known.
    void SetUp() override {
        std::vector<std::string> paths;
        for (int i = 0; i < 10; ++i)
            paths.push_back("/music/track" + std::to_string(i) + ".mp3");
        ASSERT_TRUE(list_.AddPaths(paths, -1));
        player_.list = &list_;
    }
    // Messages count as coming from a plug-in unless a test passes MessageSource::Program.
    std::intptr_t Send(std::uint32_t message, std::uintptr_t w, std::intptr_t l,
                       MessageSource source = MessageSource::PlugIn) {
        return dispatcher_.Dispatch(message, w, l, source);
    }
    // A zero address becomes "<null>", so a null answer fails a text comparison with a readable
    // value instead of being read as a C string.
    std::string Text(std::intptr_t address) {
        return address ? std::string(reinterpret_cast<const char*>(address)) : "<null>";
    }

    playlist::PlaylistSet list_;
    RecordingPlayer player_;
    // Declared after player_, so the player exists before the dispatcher that is given it.
    MessageDispatcher dispatcher_{player_};
};

TEST_F(Messages, CommandsRunTheirHandlersAndAnswerTheirResults) {
    // One command: its identifier, the playing state it runs in, the expected answer and the
    // expected recorded calls.
    struct Case {
        unsigned id;
        bool playing;
        std::intptr_t result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {40036, true, 0, {"equalizer"}},
        {40040, true, 0, {"playlist"}},
        {40044, true, 0, {"previous"}},
        {40045, true, 1, {"play"}},
        {40046, true, 3, {"pause"}},
        {40046, false, 3, {}}, // pauses only while playing
        {40047, true, 0, {"stop"}},
        {40048, true, 0, {"next"}},
        {40058, true, 0, {"volume 52"}},
        {40059, true, 0, {"volume 48"}},
        {40060, true, 0, {"seek 35"}},
        {40061, true, 0, {"seek 25"}},
        {40049, true, 0, {}}, // not a command of the player
    };
    // State is reset per case so results don't carry over: 40058 starts at volume 50 and expects
    // 52, and 40061 starts at position 30 and expects "seek 25".
    for (const Case& c : cases) {
        player_.calls.clear();
        player_.playing = c.playing;
        player_.volume = 50;
        player_.position = 30;
        // The identifier is the low word; the high word (a notification code) is ignored.
        EXPECT_EQ(Send(kCommand, c.id | (1u << 16), 0), c.result) << c.id;
        EXPECT_EQ(player_.calls, c.calls) << c.id;
    }
}

TEST_F(Messages, QueriesAnswerFromThePlayerAndThePlaylist) {
    // Distinct values let the queries be told apart: 105 must answer the position 83 and 225 the
    // volume 64.
    player_.position = 83;
    player_.volume = 64;
    EXPECT_EQ(Send(kUser, 0, 105), 83);
    EXPECT_EQ(Send(kUser, 0, 124), 9); // ten rows
    EXPECT_EQ(Send(kUser, 0, 125), 4);
    EXPECT_EQ(Send(kUser, 0, 126), 44100);
    // Code 126 answers by the selector in w: 0 the sample rate 44100, 2 the channel count, 3 zero;
    // selector 1 expects 128, which no member of the recording player supplies.
    EXPECT_EQ(Send(kUser, 1, 126), 128);
    EXPECT_EQ(Send(kUser, 2, 126), 2);
    EXPECT_EQ(Send(kUser, 3, 126), 0);
    EXPECT_EQ(Send(kUser, 0, 225), 64);
    EXPECT_EQ(Send(kUser, 0, 250), 0);
    EXPECT_EQ(Send(kUser, 0, 251), 0);
    EXPECT_EQ(Send(kUser, 0, 999), 0); // unknown code
    EXPECT_TRUE(player_.calls.empty());

    // Code 124 answers -1 both for an empty playlist and for no playlist, where ten rows gave 9.
    list_.ClearPlaylist();
    EXPECT_EQ(Send(kUser, 0, 124), -1);
    player_.list = nullptr; // before the playlist window exists
    EXPECT_EQ(Send(kUser, 0, 124), -1);
    EXPECT_EQ(Send(kUser, 0, 211), 0);
}

TEST_F(Messages, SettersGoThroughTheSlidersAndFlagsAreOnlySet) {
    // For 122 and 123 the value travels in w; -30 goes in as an unsigned word and comes back as
    // "balance -30", so 123 reads w as signed.
    Send(kUser, 150, 122); // clamped by the slider
    Send(kUser, static_cast<std::uintptr_t>(-30), 123);
    // The player offers SetShuffleOn and SetRepeatOn but no way to clear either flag.
    Send(kUser, 0, 243);
    Send(kUser, 0, 252);
    Send(kUser, 0, 253);
    EXPECT_EQ(player_.calls, (std::vector<std::string>{"volume 100", "balance -30", "repaint",
                                                       "shuffle on", "repeat on"}));
    EXPECT_EQ(Send(kUser, 0, 250), 1);
    EXPECT_EQ(Send(kUser, 0, 251), 1);
    // Setting again never clears.
    Send(kUser, 0, 252);
    EXPECT_EQ(Send(kUser, 0, 250), 1);
}

TEST_F(Messages, JumpingTakesOnlyPositionsWithinTheTrackButAlwaysSeeks) {
    player_.position = 30;
    // Code 106 takes the target in w; a seek follows each message, and past length 200 the
    // position stays 200.
    Send(kUser, 120, 106);
    Send(kUser, 200, 106); // the length itself is taken
    Send(kUser, 201, 106); // past the end: the thumb stays, the seek goes to where it is
    EXPECT_EQ(player_.calls, (std::vector<std::string>{"seek 120", "seek 200", "seek 200"}));
}

TEST_F(Messages, RowTextsAreAnsweredByAddressAndStayValidUntilTheRowChanges) {
    // 211 answers the row's path and 212 its title, which is the file name while no title has been
    // set, both as addresses the caller reads in place.
    const std::intptr_t path3 = Send(kUser, 3, 211);
    const std::intptr_t title3 = Send(kUser, 3, 212);
    EXPECT_EQ(Text(path3), "/music/track3.mp3");
    EXPECT_EQ(Text(title3), "track3.mp3");
    static_assert(sizeof(std::intptr_t) == sizeof(void*), "addresses are pointer-sized");

    // Asking again, and asking for other rows, leaves the first texts where they are.
    for (int row = 0; row < 10; ++row) {
        // Every row is asked for, row 3 again included, before row 3's addresses and contents are
        // checked.
        Send(kUser, static_cast<std::uintptr_t>(row), 211);
        Send(kUser, static_cast<std::uintptr_t>(row), 212);
    }
    EXPECT_EQ(Send(kUser, 3, 211), path3);
    EXPECT_EQ(Send(kUser, 3, 212), title3);
    EXPECT_EQ(Text(path3), "/music/track3.mp3");
    EXPECT_EQ(Text(title3), "track3.mp3");

    // Other rows come and go (the playlist's own storage moves): row 3 is the same row.
    std::vector<std::string> more(200, "/music/more.mp3");
    ASSERT_TRUE(list_.AddPaths(more, -1));
    list_.RemoveRows({12, 13, 14});
    EXPECT_EQ(Text(path3), "/music/track3.mp3");
    EXPECT_EQ(Text(title3), "track3.mp3");
    EXPECT_EQ(Send(kUser, 3, 211), path3);
    // Removes each row from 10 up, leaving the ten original rows for the title change below.
    std::vector<int> extra;
    for (int row = 10; row < list_.RowCount(); ++row)
        extra.push_back(row);
    list_.RemoveRows(extra);
    ASSERT_EQ(list_.RowCount(), 10);

    // The row changes: the answer follows it.
    ASSERT_TRUE(list_.SetEntryTitle(3, "A much longer title than the file name had before"));
    EXPECT_EQ(Text(Send(kUser, 3, 212)), "A much longer title than the file name had before");
    EXPECT_EQ(Text(Send(kUser, 3, 211)), "/music/track3.mp3");

    // Rows outside the playlist answer 0.
    for (const std::intptr_t row : {std::intptr_t{10}, std::intptr_t{-1}, std::intptr_t{1} << 40})
        for (const std::intptr_t code : {211, 212})
            EXPECT_EQ(Send(kUser, static_cast<std::uintptr_t>(row), code), 0) << row << " " << code;
}

TEST_F(Messages, TheCurrentTitleIsTheOneOfTheRowLastStarted) {
    // Before any row has started, 3034 answers the address of an empty text, not a null address,
    // which Text would show as "<null>".
    EXPECT_EQ(Text(Send(kUser, 0, 3034)), "");
    list_.PlayFromPointer(6, true); // a double click (no player attached: nothing plays)
    const std::intptr_t title = Send(kUser, 0, 3034);
    EXPECT_EQ(Text(title), "track6.mp3");
    // Asking again without another start gives the same address.
    EXPECT_EQ(Send(kUser, 0, 3034), title);
}

TEST_F(Messages, TheVisualizationAndRestoreRulesHoldForAnyUserMessage) {
    // With w 1234 the dispatcher records "vis in panel" and with l 5000 "restore"; neither changes
    // the answer, which stays 0 for these unknown codes.
    EXPECT_EQ(Send(kUser, 1234, 0), 0);
    EXPECT_EQ(Send(kUser, 0, 5000), 0);
    // Together with a query: both rules act and the query is still answered.
    EXPECT_EQ(Send(kUser, 1234, 225), 50);
    EXPECT_EQ(player_.calls, (std::vector<std::string>{"vis in panel", "restore", "vis in panel"}));
    player_.calls.clear();
    // The same values under the command message trigger neither rule.
    Send(kCommand, 1234, 5000); // not a user message
    EXPECT_TRUE(player_.calls.empty());
}

TEST_F(Messages, StreamHandlesAreTakenOnlyFromInsideTheProgram) {
    // From a plug-in both stream messages answer 0 and call nothing; only MessageSource::Program
    // reaches FreeStream with the handle from w.
    EXPECT_EQ(Send(ORVEL_MSG_FREE_STREAM, 77, 0, MessageSource::PlugIn), 0);
    EXPECT_EQ(Send(ORVEL_MSG_RADIO_STATUS, 7, 0x1234, MessageSource::PlugIn), 0);
    EXPECT_TRUE(player_.calls.empty());
    Send(ORVEL_MSG_FREE_STREAM, 77, 0, MessageSource::Program);
    EXPECT_EQ(player_.calls, std::vector<std::string>{"free 77"});
}

// ---- the router: messages from plug-in threads ----

void Pump() {
    // Five passes of this thread's event loop, so queued messages are handled here on the test
    // thread.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST_F(Messages, ASendFromAnotherThreadIsAnsweredOnTheUserInterfaceThread) {
    QObject context;
    int window = 0;
    messages::Register(&window, &dispatcher_, &context);
    // orvel_SendMessage blocks the async thread until this thread handles the message, so the loop
    // below must keep pumping or the future never becomes ready.
    auto answer = std::async(std::launch::async, [&window] {
        return orvel_SendMessage(&window, ORVEL_WM_USER, 0, 124);
    });
    // The sender waits until this thread handles the message.
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        Pump();
    EXPECT_EQ(answer.get(), 9);

    auto next = std::async(std::launch::async, [&window] {
        return orvel_SendMessage(&window, ORVEL_WM_COMMAND, 40048, 0);
    });
    while (next.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        Pump();
    EXPECT_EQ(next.get(), 0);
    EXPECT_EQ(player_.calls, std::vector<std::string>{"next"});
    // The handler ran on the test thread, not on the sender's thread.
    EXPECT_EQ(player_.lastThread.load(), QThread::currentThread());

    // Plug-ins cannot free streams.
    std::thread([&window] { orvel_PostMessage(&window, ORVEL_MSG_FREE_STREAM, 5, 0); }).join();
    Pump();
    EXPECT_EQ(player_.calls, std::vector<std::string>{"next"});
    messages::Unregister(&window);
}

TEST_F(Messages, APostIsQueuedAndASendOnTheUserInterfaceThreadIsDirect) {
    QObject context;
    int window = 0;
    messages::Register(&window, &dispatcher_, &context);
    // A post answers 1 at once and runs nothing until the event loop turns.
    EXPECT_EQ(orvel_PostMessage(&window, ORVEL_WM_COMMAND, 40047, 0), 1);
    EXPECT_TRUE(player_.calls.empty());
    Pump();
    EXPECT_EQ(player_.calls, std::vector<std::string>{"stop"});
    // A send from the thread that handles messages is answered directly, without pumping.
    EXPECT_EQ(orvel_SendMessage(&window, ORVEL_WM_USER, 0, 124), 9);
    messages::Unregister(&window);
}

TEST_F(Messages, UnknownWindowsAnswerZeroAndAWaitingSenderIsReleasedWhenTheWindowGoes) {
    int other = 0;
    // An address never registered, and null, answer 0 for both send and post.
    EXPECT_EQ(orvel_SendMessage(&other, ORVEL_WM_USER, 0, 124), 0);
    EXPECT_EQ(orvel_PostMessage(&other, ORVEL_WM_USER, 0, 124), 0);
    EXPECT_EQ(orvel_SendMessage(nullptr, ORVEL_WM_USER, 0, 124), 0);

    QObject context;
    int window = 0;
    messages::Register(&window, &dispatcher_, &context);
    std::atomic<bool> sending{false};
    auto answer = std::async(std::launch::async, [&] {
        sending = true;
        return orvel_SendMessage(&window, ORVEL_WM_USER, 0, 124);
    });
    // Waits until the sender has started; the sleep below gives it time to block inside
    // orvel_SendMessage, which this thread never pumps.
    while (!sending)
        std::this_thread::yield();
    // The user-interface thread goes away without handling it: the sender answers 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Unregistering must release the blocked sender with 0; the ten-second wait bounds the test.
    messages::Unregister(&window);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    // Pumping afterwards delivers the queued send, which finds the window gone and records
    // nothing.
    Pump(); // the queued call finds no window any more
    EXPECT_TRUE(player_.calls.empty());
}

} // namespace
} // namespace orvel
