// The sound path and the clock: formats decoded through the push stream, sample formats, the
// silent channel, the end of a stream, A/V sync, seeking, rate and pause.
#include "VideoTestSupport.h"

#include "orvel/testing/Process.h"

#include <cmath>
#include <cstring>

using namespace orvel::videotest;

namespace {

class Playback : public VideoTest {};

constexpr double kPi = 3.14159265358979323846;

// Everything a decoding channel gives, as 16-bit samples.
std::vector<int16_t> readAll(OA_CHANNEL h) {
    // Reads in chunks of 8192 samples. The byte length passed is twice that because each sample is
    // two bytes, and the returned byte count is halved back, so 16384 bytes returned appends 8192
    // samples.
    std::vector<int16_t> all, buf(8192);
    // The iteration cap bounds the read at 100000 chunks even if the channel never reports its
    // end.
    for (int i = 0; i < 100000; ++i) {
        const uint32_t got =
            OA_ChannelGetData(h, buf.data(), static_cast<uint32_t>(buf.size() * 2));
        // Either the all-ones return or a zero-byte read ends the loop, so both return what was
        // read so far.
        if (got == 0xFFFFFFFFu || got == 0)
            break;
        all.insert(all.end(), buf.begin(), buf.begin() + got / 2);
    }
    return all;
}

// Amplitude of `hz` in channel 0 of interleaved samples (least squares), scale: full scale 1.
template <class T>
double amplitudeAt(const std::vector<T>& s, uint32_t chans, double hz, double rate, double scale) {
    // Projects channel 0 onto a sine and a cosine at hz. For a pure tone of amplitude A over many
    // cycles, these sums together reach A times n/2, so 2·hypot(sc, cc)/n gives back A. Example:
    // 16-bit samples scaled by 1/32768 give full scale 1, and a tone at 0.125 made stereo at -3 dB
    // gives about 0.125 × 0.707 = 0.0884.
    double sc = 0, cc = 0;
    size_t n = 0;
    // Stepping i over frames and reading s[i * chans] takes channel 0 of each interleaved frame.
    // Time is i / rate, so rate must be frames per second.
    for (size_t i = 0; i * chans < s.size(); ++i, ++n) {
        const double v = s[i * chans] * scale;
        sc += v * std::sin(2 * kPi * hz * static_cast<double>(i) / rate);
        cc += v * std::cos(2 * kPi * hz * static_cast<double>(i) / rate);
    }
    // An empty input gives 0 rather than dividing by zero.
    return n ? 2.0 * std::hypot(sc, cc) / static_cast<double>(n) : 0.0;
}

// Sync callback: the user pointer must point to a std::atomic<int>, which is incremented once per
// call.
void countEnd(OA_SYNC, OA_CHANNEL, uint32_t, void* user) {
    ++*static_cast<std::atomic<int>*>(user);
}

double positionOf(OA_CHANNEL h) {
    // Reads the position in bytes and converts it to seconds with the channel's own format.
    return OA_ChannelBytes2Seconds(h, OA_ChannelGetPosition(h, OA_POS_BYTE));
}

} // namespace

TEST_F(Playback, EachContainerPlaysItsSoundThroughThePushStream) {
    // Each name comes from a fixture recipe with a 320x240 picture and a 3 s, 440 Hz tone, which
    // the checks below rely on.
    for (const char* name : {"h264.mp4", "vp9.webm", "mpeg4.avi", "mpeg2.mpg"}) {
        const std::string file = need(name);
        // OA_STREAM_DECODE makes a channel that is pulled through OA_ChannelGetData rather than
        // played.
        const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, OA_STREAM_DECODE);
        ASSERT_NE(h, 0u) << name << " " << OA_ErrorGetCode();
        VEXOM_INFO info{};
        EXPECT_TRUE(VEXOM_ChannelGetInfo(h, &info)) << name;
        EXPECT_EQ(info.width, 320) << name;
        EXPECT_EQ(info.height, 240) << name;
        OA_CHANNELINFO ci{};
        ASSERT_TRUE(OA_ChannelGetInfo(h, &ci));
        const auto pcm = readAll(h);
        // Interleaved sample count over channels and rate: 264600 samples in stereo at 44100 Hz
        // give 3.0 s.
        const double seconds = static_cast<double>(pcm.size()) / ci.chans / ci.freq;
        EXPECT_NEAR(seconds, 3.0, 0.1) << name;
        // lavfi's sine is 1/8 of full scale, made stereo at -3 dB.
        EXPECT_NEAR(amplitudeAt(pcm, ci.chans, 440, ci.freq, 1.0 / 32768), 0.0884, 0.01) << name;
        OA_StreamFree(h);
    }
}

TEST_F(Playback, SixteenBitSoundComesThroughUnchangedAndWiderSoundAsFloat) {
    const std::string file = need("pcm16.avi");
    const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    OA_CHANNELINFO ci{};
    ASSERT_TRUE(OA_ChannelGetInfo(h, &ci));
    // Sixteen-bit source sound must arrive as integer samples, not converted to float.
    EXPECT_EQ(ci.flags & OA_SAMPLE_FLOAT, 0u);
    const auto ours = readAll(h);
    // FFmpeg's own decode of the audio stream to raw 16-bit little-endian is the reference,
    // compared sample for sample.
    const auto r = orvel::testing::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", file,
                                        "-map", "0:a", "-f", "s16le", "-"});
    ASSERT_EQ(r.exitCode, 0);
    // An odd trailing byte would be dropped by the integer halving.
    std::vector<int16_t> theirs(r.output.size() / 2);
    std::memcpy(theirs.data(), r.output.data(), theirs.size() * 2);
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs);

    const std::string wide = need("pcm24.mkv");
    const OA_CHANNEL f = OA_StreamCreateFile(0, wide.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(f, 0u);
    ASSERT_TRUE(OA_ChannelGetInfo(f, &ci));
    // 24-bit source sound is delivered as float samples.
    EXPECT_NE(ci.flags & OA_SAMPLE_FLOAT, 0u);
    // One second of stereo at 44100 Hz: 88200 floats, asked for as 352800 bytes, all of which must
    // be returned.
    std::vector<float> floats(44100 * 2);
    const uint32_t got =
        OA_ChannelGetData(f, floats.data(), static_cast<uint32_t>(floats.size() * 4));
    ASSERT_EQ(got, floats.size() * 4);
    EXPECT_NEAR(amplitudeAt(floats, 2, 440, 44100, 1.0), 0.0884, 0.005);

    const std::string mono = need("mono.mp4");
    const OA_CHANNEL m = OA_StreamCreateFile(0, mono.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(m, 0u);
    ASSERT_TRUE(OA_ChannelGetInfo(m, &ci));
    // A mono source keeps one channel.
    EXPECT_EQ(ci.chans, 1u);
}

TEST_F(Playback, APictureWithoutSoundGetsASilentChannelThatEndsWithThePicture) {
    const std::string file = need("picture.mp4");
    const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    OA_CHANNELINFO ci{};
    ASSERT_TRUE(OA_ChannelGetInfo(h, &ci));
    // The silent channel is made at 44100 Hz stereo, the format the length and all-zero checks
    // below assume.
    EXPECT_EQ(ci.freq, 44100u);
    EXPECT_EQ(ci.chans, 2u);
    const auto pcm = readAll(h);
    // Its length follows the 2 s picture: samples / 2 / 44100 ≈ 2.0.
    EXPECT_NEAR(static_cast<double>(pcm.size()) / 2 / 44100, 2.0, 0.1);
    EXPECT_TRUE(std::all_of(pcm.begin(), pcm.end(), [](int16_t s) { return s == 0; }));
}

TEST_F(Playback, ATruncatedFileEndsEarlyInsteadOfHanging) {
    const std::string file = need("truncated.mp4");
    const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    // Wall-clock bound: reading must end within 30 s even though the file stops partway.
    const auto start = std::chrono::steady_clock::now();
    const auto pcm = readAll(h);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The file holds only part of the 3 s source, so less than 3 s of sound must come out.
    EXPECT_LT(static_cast<double>(pcm.size()) / 2 / 44100, 3.0);
}

TEST_F(Playback, PlayingToTheEndGivesOneEndNotification) {
    const std::string file = need("h264.mp4");
    // Flags 0 open a channel for playback, driven by render below, not a decoding one.
    const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    std::atomic<int> ends{0};
    OA_ChannelSetSync(h, OA_SYNC_END, 0, countEnd, &ends);
    ASSERT_TRUE(VEXOM_ChannelPlay(h));
    // Up to 1500 steps of 10 ms, 15 s of rendering, stopping as soon as the first end notification
    // arrives.
    for (int i = 0; i < 1500 && ends.load() == 0; ++i)
        render(0.01, nullptr, true);
    EXPECT_EQ(ends.load(), 1);
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    EXPECT_NEAR(positionOf(h), 3.0, 0.05);
    // Example: a position of 2.99 s reads back as 2 from the whole-second call.
    EXPECT_EQ(VEXOM_ChannelGetPosition(h), static_cast<int64_t>(positionOf(h))); // truncated
    // Rendering further after the end must not raise a second notification.
    render(0.5);
    EXPECT_EQ(ends.load(), 1);
}

TEST_F(Playback, TheFlashIsShownWithin40msOfTheClickBeingHeard) {
    const std::string file = need("sync.mp4");
    const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(VEXOM_ChannelPlay(h));
    // Paced in real time, as the presenting thread expects; the mix is what is heard.
    std::vector<double> clicks, flashes;
    std::vector<float> mix;
    // Starting as inside a flash keeps the opening white frame from counting as a flash edge.
    bool inFlash = true; // the first frame is white too
    double lastClick = -1;
    // 380 steps of 10 ms render 3.8 s, enough to pass the clicks at 1, 2 and 3 s of the 4 s file.
    for (int step = 0; step < 380; ++step) {
        // Index of the first stereo frame this step adds, so only new samples are scanned.
        const size_t before = mix.size() / 2;
        render(0.01, &mix, true);
        for (size_t i = before; i < mix.size() / 2; ++i) {
            const double t = static_cast<double>(i) / 44100;
            // A left-channel sample above 0.2 counts as a click. Requiring 0.5 s since the last
            // click makes one 10 ms burst count once.
            if (std::abs(mix[2 * i]) > 0.2 && t - lastClick > 0.5) {
                clicks.push_back(t);
                lastClick = t;
            }
        }
        VEXOM_STATS s{};
        ASSERT_TRUE(VEXOM_ChannelGetStats(h, &s));
        // Fraction of the shown time past its whole second. The 1e-6 keeps 1.9999995 from flooring
        // to 1: it floors to 2, giving f = -0.0000005, which counts as white.
        const double f = s.shownTime - std::floor(s.shownTime + 1e-6);
        // White matches the recipe's box, drawn during the first 20 ms of each second. A negative
        // shownTime never counts as white.
        const bool white = s.shownTime >= 0 && f < 0.02;
        // Only the change from dark to white is recorded, timed by how much sound has been mixed
        // so far.
        if (white && !inFlash)
            flashes.push_back(static_cast<double>(mix.size() / 2) / 44100);
        inFlash = white;
    }
    // Clicks at 1, 2 and 3 s of the stream (the one at 0 s may precede the first data).
    ASSERT_GE(clicks.size(), 3u);
    ASSERT_GE(flashes.size(), 3u);
    int matched = 0;
    for (double c : clicks) {
        for (double f : flashes) {
            // Pairs more than 0.5 s apart belong to different seconds and are not compared.
            if (std::abs(f - c) < 0.5) {
                std::printf("click heard at %.3f s, flash shown at %.3f s\n", c, f);
                EXPECT_LE(std::abs(f - c), 0.040) << "click at " << c << ", flash at " << f;
                ++matched;
            }
        }
    }
    EXPECT_GE(matched, 3);
}

TEST_F(Playback, SeekLandsOnTheNearestKeyFrameAndShowsIt) {
    const std::string file = need("seek.mp4");
    const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    // Key frames at 0 and 2.96 s only: asking for 3 s lands on 2.96 s, which reads as 2.
    ASSERT_TRUE(VEXOM_ChannelSetPosition(h, 3));
    EXPECT_EQ(VEXOM_ChannelGetPosition(h), 2);
    // The clock reflects the key frame reached, not the 3 s asked for.
    EXPECT_NEAR(positionOf(h), 2.96, 0.001);
    // The stats are polled until the shown time reaches the key frame's, rather than being read
    // once.
    ASSERT_TRUE(waitFor([&] {
        VEXOM_STATS s{};
        return VEXOM_ChannelGetStats(h, &s) && std::abs(s.shownTime - 2.96) < 0.001;
    }));
    const QImage shown = shownPicture(h);
    const QImage at = referenceFrame(file, 2.96), next = referenceFrame(file, 3.0);
    ASSERT_FALSE(at.isNull());
    // Threshold 48 per channel; 0.002 of the 76800 pixels is about 154 pixels.
    EXPECT_LT(differingShare(shown, at, 48), 0.002);
    EXPECT_GT(differingShare(shown, next, 48), 0.002); // the burned-in time differs

    // Playing on from there, and seeking back through the audio library (as the player does).
    ASSERT_TRUE(VEXOM_ChannelPlay(h));
    render(0.5, nullptr, true);
    // 0.5 s of play from 2.96 s gives about 3.46 s.
    EXPECT_NEAR(positionOf(h), 3.46, 0.06);
    // A byte position converted from seconds, the route through the audio library's own call.
    ASSERT_TRUE(OA_ChannelSetPosition(h, OA_ChannelSeconds2Bytes(h, 0.5), OA_POS_BYTE));
    render(0.3, nullptr, true);
    EXPECT_LT(positionOf(h), 1.0); // the nearest key frame to 0.5 s is 0 s
    VEXOM_STATS s{};
    ASSERT_TRUE(waitFor([&] { return VEXOM_ChannelGetStats(h, &s) && s.shownTime < 1.0; }));
    // Past the end: refused, position unchanged.
    EXPECT_FALSE(OA_ChannelSetPosition(h, OA_ChannelSeconds2Bytes(h, 9), OA_POS_BYTE));
    EXPECT_FALSE(VEXOM_ChannelSetPosition(h, 9));
}

TEST_F(Playback, DoubleFrequencyRunsTheStreamAtDoubleSpeedAndTempoKeepsThePitch) {
    const std::string file = need("h264.mp4");
    // The same file is run once with the sample-rate attribute raised and once through the tempo
    // option.
    for (bool tempo : {false, true}) {
        const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, 0);
        ASSERT_NE(h, 0u);
        if (tempo) {
            EXPECT_TRUE(VEXOM_ChannelSetOption(h, VEXOM_OPTION_TEMPO, 1, nullptr));
            EXPECT_TRUE(
                VEXOM_ChannelSetOption(h, VEXOM_OPTION_RATE, 88200, nullptr)); // also plays it
        } else {
            // Doubling 44100 to 88200 Hz makes each mixed second consume two seconds of stream.
            ASSERT_TRUE(OA_ChannelSetAttribute(h, OA_ATTRIB_FREQ, 88200));
            ASSERT_TRUE(VEXOM_ChannelPlay(h));
        }
        std::vector<float> mix;
        // The first 0.2 s is not measured, so `from` is read only after the rate change has taken
        // hold.
        render(0.2, nullptr, true); // the pipeline fills
        const double from = positionOf(h);
        render(0.6, &mix, true);
        // 0.6 s of mixing at double speed should move the stream by 1.2 s.
        EXPECT_NEAR(positionOf(h) - from, 1.2, 0.1) << (tempo ? "tempo" : "frequency");
        // Sped up by resampling, the tone is an octave up; through the tempo path it is not.
        const double at440 = amplitudeAt(mix, 2, 440, 44100, 1.0);
        const double at880 = amplitudeAt(mix, 2, 880, 44100, 1.0);
        if (tempo) {
            EXPECT_GT(at440, 0.05);
            EXPECT_LT(at880, 0.02);
        } else {
            EXPECT_GT(at880, 0.05);
            EXPECT_LT(at440, 0.02);
        }
        // The picture keeps up with the sound.
        VEXOM_STATS s{};
        ASSERT_TRUE(
            waitFor([&] { return VEXOM_ChannelGetStats(h, &s) && s.shownTime > from + 0.9; }));
        OA_StreamFree(h);
    }
}

TEST_F(Playback, PausingTheChannelHoldsThePictureAndTheClock) {
    const std::string file = need("h264.mp4");
    const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(VEXOM_ChannelPlay(h));
    render(0.5, nullptr, true);
    ASSERT_TRUE(VEXOM_ChannelPause(h));
    // Pausing an already paused channel is accepted, not reported as a failure.
    EXPECT_TRUE(VEXOM_ChannelPause(h)); // already paused
    const double held = positionOf(h);
    VEXOM_STATS s{};
    // The stats are polled until playing reads 0, and only then is framesShown sampled as the
    // baseline.
    ASSERT_TRUE(waitFor([&] { return VEXOM_ChannelGetStats(h, &s) && s.playing == 0; }));
    const uint64_t shown = s.framesShown;
    render(0.5, nullptr, true);
    // Exact equality: the clock must not move at all while paused.
    EXPECT_DOUBLE_EQ(positionOf(h), held);
    ASSERT_TRUE(VEXOM_ChannelGetStats(h, &s));
    EXPECT_EQ(s.framesShown, shown);
    ASSERT_TRUE(VEXOM_ChannelPlay(h));
    render(0.5, nullptr, true);
    // After resuming, 0.5 s of render moves the clock about 0.5 s from where it was held.
    EXPECT_NEAR(positionOf(h) - held, 0.5, 0.06);
    EXPECT_TRUE(VEXOM_ChannelStop(h));
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
}

TEST_F(Playback, EffectsOnTheChannelActOnTheVideosSound) {
    // The player's equalizer is a peaking EQ effect on the stream's channel: on a video's
    // channel it shapes the sound as on any song.
    const std::string file = need("h264.mp4");
    const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(VEXOM_ChannelPlay(h));
    std::vector<float> plain, cut;
    // The first 0.3 s is skipped so the measured mix starts with steady sound.
    render(0.3, nullptr, true);
    render(0.5, &plain, true);
    const OA_FX fx = OA_ChannelSetFX(h, OA_FX_PEAKEQ, 0);
    ASSERT_NE(fx, 0u);
    OA_FX_PEAKEQ_PARAMS band{0, 1.0f, 0.0f, 440.0f, -15.0f, OA_FX_CHANALL};
    ASSERT_TRUE(OA_FXSetParameters(fx, &band));
    // 0.1 s is discarded so that the measured mix lies after the change.
    render(0.1, nullptr, true);
    render(0.5, &cut, true);
    const double before = amplitudeAt(plain, 2, 440, 44100, 1.0);
    const double after = amplitudeAt(cut, 2, 440, 44100, 1.0);
    ASSERT_GT(before, 0.05);
    // Ratio in decibels: an amplitude falling from 0.0884 to 0.0157 gives 20·log10(0.178) ≈ -15
    // dB.
    EXPECT_NEAR(20 * std::log10(after / before), -15.0, 2.0);
}
