// The DSP manager's effects on real streams: parameters, notices, voice removal and how the
// effects follow the current stream.
#include "sound/SoundEffects.h"
#include "sound/SampleHooks.h"
#include "SoundTestSupport.h"

using namespace orvel::sound;
using namespace orvel::soundtest;
using orvel::testing::TempDir;

namespace {

// The echo's wet/dry mix is 1.2 times the track-bar position: 30 gives 36 and 5 gives 6.
TEST(SoundEffects, EchoAndReverbParametersFollowTheTrackBars) {
    TempDir dir;
    Stream s(dir, "t.wav", 0.5, tone(440, 0.1));
    SoundEffects fx;
    fx.SetStream(s);
    fx.SetEcho(30);
    ASSERT_NE(fx.echoHandle(), 0u);
    OA_FX_ECHO_PARAMS e{};
    ASSERT_TRUE(OA_FXGetParameters(fx.echoHandle(), &e));
    EXPECT_FLOAT_EQ(e.fWetDryMix, 36.0f);
    EXPECT_FLOAT_EQ(e.fFeedback, 30.0f);
    // SetEcho leaves the delay at the library's value.
    EXPECT_FLOAT_EQ(e.fLeftDelay, 500.0f); // the library's own, kept
    const OA_FX echo = fx.echoHandle();
    fx.SetEcho(5);
    EXPECT_EQ(fx.echoHandle(), echo) << "a change reuses the stream's echo";
    ASSERT_TRUE(OA_FXGetParameters(echo, &e));
    EXPECT_FLOAT_EQ(e.fWetDryMix, 6.0f);

    // Reverb 10 of 20 gives a −12 dB mix and 20 gives 0 dB; the reverb time and the high-frequency
    // ratio stay fixed.
    fx.SetReverb(10);
    OA_FX_REVERB_PARAMS r{};
    ASSERT_TRUE(OA_FXGetParameters(fx.reverbHandle(), &r));
    EXPECT_FLOAT_EQ(r.fReverbMix, -12.0f);
    EXPECT_FLOAT_EQ(r.fReverbTime, 1200.0f);
    EXPECT_FLOAT_EQ(r.fHighFreqRTRatio, 0.1f);
    fx.SetReverb(20);
    ASSERT_TRUE(OA_FXGetParameters(fx.reverbHandle(), &r));
    EXPECT_FLOAT_EQ(r.fReverbMix, 0.0f);

    // Position 0 removes the effect: the handle reads 0 and the old handle is no longer valid.
    fx.SetEcho(0);
    fx.SetReverb(0);
    EXPECT_EQ(fx.echoHandle(), 0u);
    EXPECT_FALSE(OA_FXGetParameters(echo, &e)) << "the echo is off the stream";
}

TEST(SoundEffects, NoticesAndTheReverbCurve) {
    // Echo is shown as a share of 30 and reverb as a share of 20: 5/30 = 16.7 % rounds to 17 %.
    EXPECT_EQ(EchoNotice(30), "Echo: 100%");
    EXPECT_EQ(EchoNotice(5), "Echo: 17%");
    EXPECT_EQ(EchoNotice(0), "Echo: Disabled");
    EXPECT_EQ(ReverbNotice(10), "Reverb: 50%");
    EXPECT_EQ(ReverbNotice(0), "Reverb: Disabled");
    // Rate over base: 44100/441 = 100 %, and the two .5 cases round to the even neighbour, 100 and
    // 102.
    EXPECT_EQ(RateNotice(44100, 441), "Frequency: 100%");
    EXPECT_EQ(RateNotice(22050, 441), "Frequency: 50%");
    EXPECT_EQ(RateNotice(44220, 440), "Frequency: 100%"); // 100.5: halves to the even one
    EXPECT_EQ(RateNotice(44660, 440), "Frequency: 102%"); // 101.5
    EXPECT_FLOAT_EQ(ReverbMixDb(0), -96.0f);
    EXPECT_FLOAT_EQ(ReverbMixDb(20), 0.0f);
    EXPECT_FLOAT_EQ(EchoWetDryMix(30), 36.0f);
}

TEST(SoundEffects, VoiceRemovalCancelsWhatBothChannelsShare) {
    TempDir dir;
    // A voice-like sound in the middle (a 220 Hz tone with harmonics) over an instrument on the
    // right only.
    auto mix = [](uint32_t i, uint32_t ch) {
        const double t = static_cast<double>(i) / kRate;
        const double voice = 0.2 * std::sin(2 * orvel::audiotest::kPi * 220 * t) +
                             0.1 * std::sin(2 * orvel::audiotest::kPi * 440 * t) +
                             0.05 * std::sin(2 * orvel::audiotest::kPi * 660 * t);
        return voice + (ch == 1 ? 0.2 * std::sin(2 * orvel::audiotest::kPi * 1500 * t) : 0.0);
    };
    Stream s(dir, "t.wav", 1.0, mix);
    SoundEffects fx;
    fx.SetStream(s);
    fx.SetVoiceRemoval(true);
    // A second call on the same stream must not add a second hook.
    fx.SetVoiceRemoval(true); // once per stream: the second would cancel the first's result
    const auto out = s.rest();
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        ASSERT_EQ(out[i], out[i + 1]) << "the result is mono";
    EXPECT_LT(levelDb(out, 220), dB(0.2) - 60);
    // The right-only 1500 Hz tone of 0.2 survives as (0.2 − 0) / 2 = 0.1 in both channels.
    EXPECT_NEAR(levelDb(out, 1500), dB(0.1), 0.2); // (right - left) / 2
}

TEST(SoundEffects, VoiceRemovalTruncatesTowardZero) {
    // Each left/right pair becomes (right − left) / 2 in both samples, truncated: (3, 0) gives
    // −1.5 → −1, (−32768, 32767) gives 32767.5 → 32767, and (5, 5) gives 0. The length is passed
    // in bytes.
    int16_t block[] = {3, 0, 0, 3, -32768, 32767, 32767, -32768, 5, 5};
    VoiceRemovalHook(0, 0, block, sizeof block, nullptr);
    const int16_t want[] = {-1, -1, 1, 1, 32767, 32767, -32767, -32767, 0, 0};
    for (size_t i = 0; i < std::size(block); ++i)
        EXPECT_EQ(block[i], want[i]) << i;
}

TEST(SoundEffects, EffectsFollowTheCurrentStreamAndLeaveTheFadingOneItsOwn) {
    TempDir dir;
    Stream a(dir, "a.wav", 1.0, tone(440, 0.1));
    Stream b(dir, "b.wav", 1.0, tone(440, 0.1));
    SoundEffects fx;
    fx.SetStream(a);
    // The flag is voice removal, which stream a still shows after the switch below.
    fx.ApplyEffects(true, 30, 10, 44100);
    const OA_FX echoA = fx.echoHandle(), reverbA = fx.reverbHandle();
    ASSERT_NE(echoA, 0u);

    fx.SetStream(b);
    // On the new stream, new effects are built and stream a's stay on it.
    fx.ApplyEffects(true, 30, 10, 22050);
    EXPECT_NE(fx.echoHandle(), echoA);
    EXPECT_NE(fx.reverbHandle(), reverbA);
    OA_FX_ECHO_PARAMS e{};
    EXPECT_TRUE(OA_FXGetParameters(echoA, &e)) << "stream a keeps its echo";
    float rate = 0;
    // The rate is set on stream b only.
    ASSERT_TRUE(OA_ChannelGetAttribute(b, OA_ATTRIB_FREQ, &rate));
    EXPECT_FLOAT_EQ(rate, 22050);
    ASSERT_TRUE(OA_ChannelGetAttribute(a, OA_ATTRIB_FREQ, &rate));
    EXPECT_FLOAT_EQ(rate, 44100);

    // Switching off acts on the current stream only.
    fx.ApplyEffects(false, 0, 0, 44100);
    EXPECT_TRUE(OA_FXGetParameters(echoA, &e));
    // Stream a still has voice removal (last in its chain): its output is mono.
    const auto outA = a.rest();
    ASSERT_FALSE(outA.empty());
    for (size_t i = 0; i + 1 < outA.size(); i += 2)
        ASSERT_EQ(outA[i], outA[i + 1]);
    EXPECT_NEAR(levelDb(b.rest(), 440), dB(0.1), 0.2);
}

// With no stream, each setter does nothing and each handle stays 0.
TEST(SoundEffects, WithoutAStreamNothingHappens) {
    SoundEffects fx;
    fx.SetEcho(10);
    fx.SetReverb(10);
    fx.SetVoiceRemoval(true);
    fx.SetRate(44100);
    EXPECT_EQ(fx.echoHandle(), 0u);
    EXPECT_EQ(fx.reverbHandle(), 0u);
    EXPECT_EQ(fx.voiceHook(), 0u);
}

} // namespace
