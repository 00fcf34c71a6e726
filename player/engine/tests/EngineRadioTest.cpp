// Internet radio through the engine, against servers started here on 127.0.0.1: icecast2 with an
// ffmpeg source, a plain HTTP file server, a port nobody listens on, and a server that never
// answers. The engine plays on the real-time "No sound" device.
#include "engine/RadioText.h"
#include "EngineTestSupport.h"
#include "orvel/testing/Icecast.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

namespace orvel::enginetest {
namespace {

using namespace std::chrono_literals;
using testing::IcecastServer;
using testing::TempDir;

constexpr auto kConnectWait = 20s;
// icecast2 and its ffmpeg source may take a while on a machine busy with other tests.
constexpr std::chrono::milliseconds kServerWait = 45s;

class Radio : public ::testing::Test {
protected:
    void SetUp() override {
        EngineOptions options;
        options.device = OA_DEVICE_NOSOUND;
        engine_ = std::make_unique<PlaybackEngine>(view_);
        ASSERT_TRUE(engine_->StartUp(std::move(options)).ok);
        OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 3000);
        engine_->AttachPlaylist(&playlist_);
        engine_->SetSoundChain(&sound_);
    }
    void TearDown() override {
        engine_.reset();
        OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 5000);
    }

    void Rows(const std::vector<std::string>& paths) { ASSERT_TRUE(playlist_.AddPaths(paths, -1)); }
    void Play(int row) { playlist_.PlayFromPointer(row, true); }
    bool Playing() const {
        const OA_CHANNEL h = engine_->CurrentStream();
        return h && engine_->State() == PlayState::Playing &&
               OA_ChannelIsActive(h) == OA_ACTIVE_PLAYING;
    }
    bool HasCode(int code) const {
        const auto codes = view_.Codes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    std::vector<std::string> Lines(int code) const {
        std::vector<std::string> out;
        for (const auto& s : view_.statuses)
            if (s.code == code)
                out.push_back(s.text);
        return out;
    }

    FakeEngineView view_;
    FakeSoundChain sound_;
    playlist::PlaylistSet playlist_;
    std::unique_ptr<PlaybackEngine> engine_;
};

// The order the station's ICY header lines name the station and the bit rate.
std::vector<int> HeaderOrder(OA_CHANNEL stream) {
    std::vector<int> order;
    for (const StationHeader& h :
         StationHeaders(HeaderBlock(OA_ChannelGetTags(stream, OA_TAG_ICY))))
        order.push_back(h.code);
    return order;
}

TEST_F(Radio, AStationReportsConnectingHeadersAndTitleThenPlaysAndFollowsTitleChanges) {
    IcecastServer radio;
    ASSERT_TRUE(radio.start(kServerWait)) << radio.log();
    ASSERT_TRUE(radio.setTitle("Artist - Song")) << radio.log();
    Rows({radio.url()});
    view_.timer1 = view_.timer2 = false;
    Play(0);
    EXPECT_EQ(engine_->Kind(), MediaKind::Stream);
    EXPECT_TRUE(view_.timer1 && view_.timer2);
    EXPECT_FALSE(view_.positionVisible);
    EXPECT_EQ(view_.position, 0);
    ASSERT_TRUE(PumpUntil([&] { return Playing() && HasCode(kRadioTitle); }, kConnectWait))
        << radio.log();
    const OA_CHANNEL h = engine_->CurrentStream();

    // 0, buffering reports (none for a live stream without a length), the header reports in
    // the order of the lines, then the title.
    std::vector<int> codes = view_.Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), kRadioConnecting);
    codes.erase(codes.begin());
    while (!codes.empty() && codes.front() == kRadioBuffering)
        codes.erase(codes.begin());
    std::vector<int> expected = HeaderOrder(h);
    expected.push_back(kRadioTitle);
    EXPECT_EQ(codes, expected);
    ASSERT_EQ(expected.size(), 3u); // one name and one bit rate
    const auto lines = Lines(kRadioStatusLine);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "icy-br:128"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "icy-name:Orvel Test Radio"), lines.end());

    EXPECT_EQ(engine_->Radio().streamTitle, "Artist - Song");
    EXPECT_EQ(engine_->Radio().stationText, "Orvel Test Radio");
    EXPECT_EQ(engine_->Radio().bitRateText, "bitrate: 128");
    EXPECT_EQ(view_.titles.scrollingTitle,
              ".::Artist - Song  Orvel Test Radio :: bitrate: 128 Kbps :: 44 kHz ::. ");
    EXPECT_EQ(view_.titles.trayHint, "1. Artist - Song  Orvel Test Radio");
    EXPECT_EQ(view_.notices.front(), "connecting...");
    EXPECT_EQ(playlist_.Entry(0)->title, "Artist - Song");
    EXPECT_EQ(playlist_.Entry(0)->lengthText, "Radio");
    // What a new stream gets: the analyser, the Winamp hook, the pan; no effects re-applied and
    // no rate reset (those are for files), no end notification.
    EXPECT_EQ(view_.published, std::vector<OA_CHANNEL>{h});
    EXPECT_EQ(sound_.winampHooked, std::vector<OA_CHANNEL>{h});
    EXPECT_TRUE(sound_.applied.empty());
    EXPECT_TRUE(sound_.rates.empty());
    EXPECT_EQ(engine_->SampleRate(), 44100);
    EXPECT_TRUE(view_.errors.empty());

    // Another tab is shown now; the next title still goes to the row that started the stream.
    ASSERT_TRUE(playlist_.NewPlaylist("Elsewhere"));
    ASSERT_TRUE(playlist_.AddPath(radio.url(), -1));
    const std::string otherTitle = playlist_.Slot(1).entries[0].title;
    ASSERT_TRUE(radio.setTitle("Other Artist - Next Song")) << radio.log();
    ASSERT_TRUE(PumpUntil(
        [&] { return playlist_.Slot(0).entries[0].title == "Other Artist - Next Song"; }, 15s))
        << radio.log();
    EXPECT_EQ(view_.statuses.back().code, kRadioTitle);
    EXPECT_EQ(engine_->Radio().streamTitle, "Other Artist - Next Song");
    EXPECT_EQ(playlist_.Slot(1).entries[0].title, otherTitle); // untouched
    EXPECT_EQ(engine_->CurrentStream(), h);
    // The time display counts the elapsed time.
    engine_->PositionTick();
    EXPECT_EQ(view_.timeText.size(), 4u);
    EXPECT_EQ(view_.position, 0);
}

TEST_F(Radio, AnUnreachableStationGivesCode1AndTheErrorMessage) {
    Rows({"http://127.0.0.1:" + std::to_string(testing::freeLoopbackPort()) + "/none"});
    Play(0);
    ASSERT_TRUE(PumpUntil([&] { return !view_.errors.empty(); }, kConnectWait));
    EXPECT_EQ(view_.Codes(), (std::vector<int>{kRadioConnecting, kRadioFailed}));
    EXPECT_EQ(view_.errors, std::vector<std::string>{"Error: this radio stream can not be played"});
    EXPECT_EQ(engine_->Radio().stationText, "not playing");
    EXPECT_EQ(engine_->CurrentStream(), 0u);
    EXPECT_TRUE(PumpUntil([&] { return !engine_->RadioConnecting(); }, 5s));
}

TEST_F(Radio, AStationStartedWhileAFilePlaysStopsTheFileAtOnce) {
    TempDir dir;
    Rows({SineWav(dir, "a.wav", 10, 440),
          "http://127.0.0.1:" + std::to_string(testing::freeLoopbackPort()) + "/none"});
    Play(0);
    const OA_CHANNEL file = engine_->CurrentStream();
    ASSERT_TRUE(PumpUntil([&] { return Playing(); }, 5s));
    Play(1);
    EXPECT_EQ(OA_ChannelIsActive(file), static_cast<std::uint32_t>(OA_ACTIVE_STOPPED));
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_HANDLE); // freed, not fading
    EXPECT_TRUE(engine_->FadingStreams().empty());
    EXPECT_EQ(engine_->CurrentStream(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return !view_.errors.empty(); }, kConnectWait));
}

TEST_F(Radio, ASecondStationStartedWhileTheFirstConnectsEndsTheFirstCleanly) {
    IcecastServer radio;
    ASSERT_TRUE(radio.start(kServerWait)) << radio.log();
    const std::string second = radio.url() + "?second";
    Rows({radio.url(), second});
    const std::string firstTitle = playlist_.Entry(0)->title;
    const int freeBefore = FreeStreams();
    Play(0);
    Play(1); // the first connection's reports have not run yet
    ASSERT_TRUE(PumpUntil([&] { return Playing() && HasCode(kRadioBitRate); }, kConnectWait))
        << radio.log();
    // The first connection ends by itself and leaves nothing behind.
    ASSERT_TRUE(PumpUntil([&] { return FreeStreams() == freeBefore - 1; }, 10s));
    const std::vector<int> codes = view_.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kRadioConnecting), 1);
    EXPECT_EQ(playlist_.Entry(0)->title, firstTitle);
    EXPECT_NE(playlist_.Entry(0)->lengthText, "Radio");
    EXPECT_EQ(playlist_.Entry(1)->lengthText, "Radio");
    EXPECT_EQ(engine_->CurrentIndex(), 1);
    EXPECT_TRUE(PumpUntil([&] { return !engine_->RadioConnecting(); }, 5s));
}

TEST_F(Radio, AServerKilledMidStreamEndsTheStreamWithoutBlockingTheUserInterface) {
    auto radio = std::make_unique<IcecastServer>();
    ASSERT_TRUE(radio->start(kServerWait)) << radio->log();
    Rows({radio->url()});
    Play(0);
    ASSERT_TRUE(PumpUntil([&] { return Playing(); }, kConnectWait)) << radio->log();
    const OA_CHANNEL h = engine_->CurrentStream();

    // A heartbeat on the user-interface thread: the longest gap between its ticks.
    QTimer heartbeat;
    auto last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{};
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    heartbeat.start(20);
    radio.reset(); // source and server killed
    last = std::chrono::steady_clock::now();
    EXPECT_TRUE(PumpUntil([&] { return OA_ChannelIsActive(h) != OA_ACTIVE_PLAYING; }, 20s));
    engine_->PositionTick();
    Pump();
    EXPECT_LT(longest, 500ms);
    EXPECT_EQ(engine_->CurrentStream(), h); // no end notification for streams: it stays current
    engine_->Stop();
    EXPECT_EQ(engine_->State(), PlayState::Stopped);
}

TEST_F(Radio, AFileServedOverHttpReportsItsBufferingPercentage) {
    if (!testing::haveProgram("python3") || !testing::haveProgram("ffmpeg"))
        GTEST_SKIP() << "python3 or ffmpeg missing";
    TempDir dir;
    const std::string wav = SineWav(dir, "tone.wav", 6, 440);
    std::filesystem::create_directories(dir.path() / "www");
    ASSERT_TRUE(
        audiotest::encode(wav, dir.file("www/song.mp3"), {"-c:a", "libmp3lame", "-b:a", "128k"}));
    const int port = testing::freeLoopbackPort();
    testing::BackgroundProcess server({"python3", "-m", "http.server", std::to_string(port),
                                       "--bind", "127.0.0.1", "--directory", dir.file("www")},
                                      dir.file("server.log"));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/song.mp3";
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            return testing::run({"curl", "-s", "-o", "/dev/null", "-m", "1", url}, 3s).exitCode ==
                   0;
        },
        10s))
        << testing::readFile(dir.file("server.log"));
    Rows({url});
    Play(0);
    ASSERT_TRUE(PumpUntil([&] { return Playing(); }, kConnectWait));
    std::vector<int> codes = view_.Codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], kRadioConnecting);
    EXPECT_EQ(codes[1], kRadioBuffering);
    for (std::size_t i = 1; i < codes.size(); ++i)
        EXPECT_EQ(codes[i], kRadioBuffering) << i; // no icy headers, no title
    const int percent = view_.statuses.back().number;
    EXPECT_GT(percent, 0);
    EXPECT_LE(percent, 100);
    const std::string text = "buffering... " + std::to_string(percent) + "%";
    EXPECT_EQ(engine_->Radio().stationText, text);
    EXPECT_EQ(view_.notices.back(), text);
}

// A TCP port that accepts connections (into the kernel's backlog) and never answers.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::listen(fd_, 8) == 0 && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/silent"; }
    bool ok() const { return port_ > 0; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(Radio, StopAndShutdownNeverWaitForAConnectionThatHangs) {
    SilentServer silent;
    ASSERT_TRUE(silent.ok());
    Rows({silent.url()});
    Play(0);
    ASSERT_TRUE(PumpUntil([&] { return HasCode(kRadioConnecting); }, 5s));
    ASSERT_TRUE(engine_->RadioConnecting());
    auto started = std::chrono::steady_clock::now();
    engine_->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 200ms);
    EXPECT_FALSE(engine_->RadioConnecting());
    // The cancelled connection's failure is never shown.
    PumpUntil([] { return false; }, 3500ms);
    EXPECT_TRUE(view_.errors.empty());
    EXPECT_EQ(view_.Codes(), std::vector<int>{kRadioConnecting});

    // Shutdown while a connection hangs: bounded by the network timeout (3 s here).
    Play(0);
    ASSERT_TRUE(PumpUntil([&] { return view_.Codes().size() == 2; }, 5s));
    started = std::chrono::steady_clock::now();
    engine_->Shutdown();
    engine_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

TEST_F(Radio, AnErrorBoxRunningTheEventLoopWhileTheNextStationConnectsDeadlocksNothing) {
    Rows({"http://127.0.0.1:" + std::to_string(testing::freeLoopbackPort()) + "/a",
          "http://127.0.0.1:" + std::to_string(testing::freeLoopbackPort()) + "/b"});
    // The first error box is modal: while it is open (the first connection waiting for it), the
    // user starts the second row, whose reports run inside the box's event loop.
    int boxes = 0;
    view_.onError = [&](const std::string&) {
        if (boxes++ > 0)
            return;
        Play(1);
        EXPECT_TRUE(PumpUntil([&] { return boxes == 2; }, kConnectWait));
    };
    Play(0);
    ASSERT_TRUE(PumpUntil([&] { return boxes == 2; }, kConnectWait));
    EXPECT_EQ(view_.Codes(),
              (std::vector<int>{kRadioConnecting, kRadioFailed, kRadioConnecting, kRadioFailed}));
    EXPECT_TRUE(PumpUntil([&] { return !engine_->RadioConnecting(); }, 5s));
    const auto started = std::chrono::steady_clock::now();
    engine_.reset(); // joins whatever connection is left
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
}

} // namespace
} // namespace orvel::enginetest
