// Effects, hooks and spectra on decode channels: what each does to a measured signal.
#include "Fixtures.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

using namespace orvel::audiotest;
using orvel::testing::TempDir;

namespace {

constexpr uint32_t kRate = 44100;

// Each open writes a new file into the fixture's TempDir, which outlives every channel in the
// test.
class Effects : public ::testing::Test {
protected:
    // A decode channel of a generated WAV.
    OA_CHANNEL open(uint32_t chans, uint32_t frames,
                    const std::function<double(uint32_t, uint32_t)>& gen) {
        // The counter gives f1.wav, f2.wav and so on, so several channels in one test never share
        // a file.
        const std::string path = dir_.file("f" + std::to_string(++count_) + ".wav");
        writeWav(path, kRate, chans, frames, gen);
        const OA_CHANNEL h = OA_StreamCreateFile(0, path.c_str(), 0, 0, OA_STREAM_DECODE);
        // A failure is recorded without aborting, since the helper must return a value; callers
        // then get a zero handle.
        EXPECT_NE(h, 0u);
        return h;
    }
    TempDir dir_;
    int count_ = 0;
};

// The braces fill the fields in declaration order; the test reads index, centre and gain back as
// lBand, fCenter and fGain, and every band is applied to all channels.
OA_FX_PEAKEQ_PARAMS band(int index, float centre, float gain) {
    return OA_FX_PEAKEQ_PARAMS{index, 0.341f, 0.0f, centre, gain, OA_FX_CHANALL};
}

// Gain in dB an EQ setting gives a sine of `hz`.
double eqGainAt(Effects&, std::function<OA_CHANNEL()> make, double hz) {
    const OA_CHANNEL h = make();
    const auto s = readAll(h);
    OA_StreamFree(h);
    return dB(amplitudeAt(s, 2, 0, hz, kRate, 22050, 1.0 / 32768) / 0.25);
}

TEST_F(Effects, PeakingEqualizerBandsHitTheirGainsAndLeaveOtherOctavesAlone) {
    // The 18 band centres, indexed by band number; each probe's expected centre comes from here.
    const std::vector<float> centres = {45,   63,   125,  250,  370,  500,   750,   1000,  1500,
                                        2000, 3000, 4000, 6000, 8000, 10000, 12000, 14000, 16000};
    struct Case {
        int band;
        float gain;
    };
    // Band 7 is 1000 Hz, band 3 is 250 Hz, band 13 is 8000 Hz and band 0 is 45 Hz.
    for (const Case c : {Case{7, 12.0f}, Case{3, -9.0f}, Case{13, 6.0f}, Case{0, 10.0f}}) {
        const double centre = centres[static_cast<size_t>(c.band)];
        // Probes are two octaves either side of the centre; those outside 20..20000 Hz are
        // skipped, such as 11.25 Hz for band 0 and 32000 Hz for band 13.
        for (double probe : {centre, centre * 4, centre / 4}) {
            if (probe < 20 || probe > 20000)
                continue;
            auto make = [&] {
                const OA_CHANNEL h = open(2, kRate * 2, sine(probe, 0.25, kRate));
                const OA_FX fx = OA_ChannelSetFX(h, OA_FX_PEAKEQ, 0);
                EXPECT_NE(fx, 0u);
                // All 18 bands, as the equalizer sets them, then the one under test.
                for (size_t b = 0; b < centres.size(); ++b) {
                    auto p = band(static_cast<int>(b), centres[b], 0);
                    EXPECT_TRUE(OA_FXSetParameters(fx, &p));
                }
                // Reading with only lBand set returns that band's stored settings, which proves
                // the centre frequency was kept.
                OA_FX_PEAKEQ_PARAMS p{};
                p.lBand = c.band;
                EXPECT_TRUE(OA_FXGetParameters(fx, &p));
                EXPECT_FLOAT_EQ(p.fCenter, static_cast<float>(centre));
                p.fGain = c.gain;
                EXPECT_TRUE(OA_FXSetParameters(fx, &p));
                return h;
            };
            const double got = eqGainAt(*this, make, probe);
            // At the centre, the gain must be within 0.3 dB of the setting; two octaves away,
            // within 0.5 dB of flat.
            if (probe == centre)
                EXPECT_NEAR(got, c.gain, 0.3) << "band " << c.band << " at " << probe;
            else
                EXPECT_NEAR(got, 0.0, 0.5) << "band " << c.band << " at " << probe;
        }
    }
}

TEST_F(Effects, CompressorAtRatioOneIsAPlainGainAndRemovalRestoresTheDrySound) {
    // The same generator drives both channels, so the wet and dry reads can be compared sample by
    // sample.
    const OA_CHANNEL h = open(
        2, 8192, [](uint32_t i, uint32_t c) { return ((i * 37 + c * 11) % 200) / 400.0 - 0.25; });
    const OA_CHANNEL dry = open(
        2, 8192, [](uint32_t i, uint32_t c) { return ((i * 37 + c * 11) % 200) / 400.0 - 0.25; });
    const OA_FX fx = OA_ChannelSetFX(h, OA_FX_COMPRESSOR, 0);
    OA_FX_COMPRESSOR_PARAMS p{};
    ASSERT_TRUE(OA_FXGetParameters(fx, &p));
    p.fGain = 6.0f;
    p.fThreshold = -60.0f;
    p.fRatio = 1.0f;
    ASSERT_TRUE(OA_FXSetParameters(fx, &p));
    // 2048 stereo frames, 8192 bytes.
    std::vector<int16_t> a(2 * 2048), b(2 * 2048);
    ASSERT_EQ(OA_ChannelGetData(h, a.data(), 8192), 8192u);
    ASSERT_EQ(OA_ChannelGetData(dry, b.data(), 8192), 8192u);
    // 6 dB is a factor of about 1.995: a dry sample of 8000 should come out near 15962.
    const double g = std::pow(10.0, 6.0 / 20.0);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], std::clamp(b[i] * g, -32768.0, 32767.0), 1.0) << i;
    ASSERT_TRUE(OA_ChannelRemoveFX(h, fx));
    // The removed effect's handle is no longer valid, so setting its parameters fails.
    EXPECT_FALSE(OA_FXSetParameters(fx, &p));
    ASSERT_EQ(OA_ChannelGetData(h, a.data(), 8192), 8192u);
    ASSERT_EQ(OA_ChannelGetData(dry, b.data(), 8192), 8192u);
    // Removed while sounding, the effect fades out over 5 ms (220 frames): the dry sound after.
    for (size_t i = 0; i < 220 * 2; ++i)
        ASSERT_LE(std::abs(a[i]), std::abs(b[i]) * g + 1) << i; // between the two
    // After the fade, each wet sample equals its dry sample exactly, because both channels are
    // read at the same positions.
    EXPECT_EQ(std::vector<int16_t>(a.begin() + 220 * 2, a.end()),
              std::vector<int16_t>(b.begin() + 220 * 2, b.end()));
    // A real ratio lowers loud passages.
    const OA_CHANNEL loud = open(1, kRate, sine(440, 0.9, kRate));
    const OA_FX c = OA_ChannelSetFX(loud, OA_FX_COMPRESSOR, 0);
    OA_FX_COMPRESSOR_PARAMS q{0.0f, -20.0f, 4.0f, 1.0f, 50.0f, OA_FX_CHANALL};
    ASSERT_TRUE(OA_FXSetParameters(c, &q));
    const auto s = readAll(loud);
    // A 0.9 sine is about -0.9 dB, above the -20 threshold, so with compression its level after
    // the first half second must fall below 0.5.
    EXPECT_LT(amplitudeAt(s, 1, 0, 440, kRate, 22050, 1.0 / 32768), 0.5);
    // A ratio below 1 is refused with an illegal-parameter error.
    q.fRatio = 0.5f;
    EXPECT_FALSE(OA_FXSetParameters(c, &q));
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_ILLPARAM);
    OA_StreamFree(h);
    OA_StreamFree(dry);
    OA_StreamFree(loud);
}

TEST_F(Effects, EchoRepeatsAtTheSetDelayWithTheSetFeedback) {
    // A single click at frame 100.
    const OA_CHANNEL h = open(2, kRate, [](uint32_t i, uint32_t) { return i == 100 ? 0.8 : 0.0; });
    // Priority 1 is passed when adding the echo.
    const OA_FX fx = OA_ChannelSetFX(h, OA_FX_ECHO, 1);
    OA_FX_ECHO_PARAMS p{};
    ASSERT_TRUE(OA_FXGetParameters(fx, &p));
    // The unchanged default left delay is 500 ms.
    EXPECT_FLOAT_EQ(p.fLeftDelay, 500.0f);
    // A 36% mix leaves the dry signal at 0.64 and the echo at 0.36, and 30% feedback scales each
    // later repeat by 0.3.
    p.fWetDryMix = 36.0f;
    p.fFeedback = 30.0f;
    p.fLeftDelay = 250.0f;
    p.fRightDelay = 100.0f;
    ASSERT_TRUE(OA_FXSetParameters(fx, &p));
    const auto s = readAll(h);
    auto peakAfter = [&](uint32_t chan, size_t from) {
        size_t best = from;
        for (size_t i = from; i * 2 + chan < s.size(); ++i)
            if (std::abs(s[i * 2 + chan]) > std::abs(s[best * 2 + chan]))
                best = i;
        return best;
    };
    // 250 ms is 11025 frames and 100 ms is 4410, so the peaks should be at frames 11125 and 4510.
    const size_t leftDelay = kRate / 4, rightDelay = kRate / 10;
    // The search starts at frame 200, past the click at 100, so the dry click itself is never the
    // peak.
    EXPECT_EQ(peakAfter(0, 200), 100 + leftDelay);
    EXPECT_EQ(peakAfter(1, 200), 100 + rightDelay);
    const double click = 0.8 * 32767;
    // s[200] is the left sample of frame 100: 0.8 × 32767 ≈ 26214, times 0.64 ≈ 16777.
    EXPECT_NEAR(s[200], click * 0.64, 2);                             // dry part
    EXPECT_NEAR(s[(100 + leftDelay) * 2], click * 0.36, 2);           // first repeat
    // The second left repeat lies at frame 100 + 22050 and is about 26214 × 0.36 × 0.3 ≈ 2831.
    EXPECT_NEAR(s[(100 + 2 * leftDelay) * 2], click * 0.36 * 0.3, 2); // second, after feedback
    OA_StreamFree(h);
}

TEST_F(Effects, ReverbAddsATailAndRemovalStopsIt) {
    const OA_CHANNEL h = open(
        2, kRate, [](uint32_t i, uint32_t) { return i < 2000 ? 0.5 * std::sin(i * 0.1) : 0.0; });
    const OA_FX fx = OA_ChannelSetFX(h, OA_FX_REVERB, 1);
    OA_FX_REVERB_PARAMS p{};
    ASSERT_TRUE(OA_FXGetParameters(fx, &p));
    p.fReverbMix = -12.0f;
    p.fReverbTime = 1200.0f;
    p.fHighFreqRTRatio = 0.1f;
    ASSERT_TRUE(OA_FXSetParameters(fx, &p));
    // 8000 stereo frames, 32000 bytes.
    std::vector<int16_t> buf(2 * 8000);
    ASSERT_EQ(OA_ChannelGetData(h, buf.data(), 32000), 32000u);
    double tail = 0;
    // The input falls silent after frame 2000, so any level across frames 4000..7999 comes from
    // the reverb; the mean is taken over those 8000 samples.
    for (size_t i = 2 * 4000; i < buf.size(); ++i)
        tail += std::abs(buf[i]);
    EXPECT_GT(tail / 8000, 20.0) << "no reverb tail";
    ASSERT_TRUE(OA_ChannelRemoveFX(h, fx));
    // Frames 8000..15999 are still silent input, so past the fade only silence may remain.
    ASSERT_EQ(OA_ChannelGetData(h, buf.data(), 32000), 32000u);
    // The tail fades out over 5 ms (220 frames), then silence.
    for (size_t i = 220 * 2; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], 0) << i;
    p.fReverbMix = 3.0f;
    EXPECT_FALSE(OA_FXSetParameters(fx, &p));
    OA_StreamFree(h);
}

// The length is in bytes, so it holds length/2 samples; the loop steps one stereo pair at a time
// and stops before an incomplete pair.
void voiceRemoval(OA_DSP, OA_CHANNEL, void* buffer, uint32_t length, void*) {
    auto* s = static_cast<int16_t*>(buffer);
    for (uint32_t i = 0; i + 1 < length / 2; i += 2) {
        // Integer division truncates toward zero: left 3277 and right 16384 give 6553.
        const int v = (s[i + 1] - s[i]) / 2;
        s[i] = s[i + 1] = static_cast<int16_t>(v);
    }
}

TEST_F(Effects, VoiceRemovalHookSilencesIdenticalChannelsAndKeepsTheDifference) {
    const OA_CHANNEL same = open(2, 10000, sine(300, 0.6, kRate));
    ASSERT_NE(OA_ChannelSetDSP(same, voiceRemoval, nullptr, 0), 0u);
    for (int16_t v : readAll(same))
        ASSERT_EQ(v, 0);
    // 0.1 and 0.5 are stored as 3277 and 16384, so both channels should become 6553.
    const OA_CHANNEL differ = open(2, 100, [](uint32_t, uint32_t c) { return c ? 0.5 : 0.1; });
    ASSERT_NE(OA_ChannelSetDSP(differ, voiceRemoval, nullptr, 0), 0u);
    const auto s = readAll(differ);
    const int expected = (16384 - 3277) / 2; // (right - left) / 2, truncated
    EXPECT_NEAR(s[0], expected, 1);
    EXPECT_EQ(s[0], s[1]);
    OA_StreamFree(same);
    OA_StreamFree(differ);
}

TEST_F(Effects, HooksRunByPriorityAndCanBeRemovedFromInsideThemselves) {
    // 4096 frames of silent mono; only the order of the hook calls matters.
    const OA_CHANNEL h = open(1, 4096, [](uint32_t, uint32_t) { return 0.0; });
    struct Log {
        std::string order;
        OA_DSP self = 0;
        int calls = 0;
    } log;
    auto a = [](OA_DSP, OA_CHANNEL, void*, uint32_t, void* u) {
        static_cast<Log*>(u)->order += "a";
    };
    auto b = [](OA_DSP, OA_CHANNEL, void*, uint32_t, void* u) {
        static_cast<Log*>(u)->order += "b";
    };
    // Removes itself from inside its own call, so `calls` must stay at 1 however many reads
    // follow.
    auto once = [](OA_DSP d, OA_CHANNEL ch, void*, uint32_t, void* u) {
        auto* l = static_cast<Log*>(u);
        ++l->calls;
        EXPECT_TRUE(OA_ChannelRemoveDSP(ch, d));
    };
    // Priorities 0, 5 and -1: higher runs first, so each read runs b, then a, then once, giving
    // "ba" per read.
    ASSERT_NE(OA_ChannelSetDSP(h, a, &log, 0), 0u);
    ASSERT_NE(OA_ChannelSetDSP(h, b, &log, 5), 0u);
    ASSERT_NE(OA_ChannelSetDSP(h, once, &log, -1), 0u);
    int16_t buf[1024];
    // 1024 samples are 2048 bytes of mono; two reads give "baba", while once runs only during the
    // first.
    ASSERT_EQ(OA_ChannelGetData(h, buf, sizeof buf), sizeof buf);
    ASSERT_EQ(OA_ChannelGetData(h, buf, sizeof buf), sizeof buf);
    EXPECT_EQ(log.order, "baba");
    EXPECT_EQ(log.calls, 1);
    OA_StreamFree(h);
}

TEST_F(Effects, SpectrumPeaksAtTheSineBinWithUnitMagnitude) {
    struct Case {
        uint32_t flag;
        size_t points;
        size_t bin;
    };
    for (const Case c : {Case{OA_DATA_FFT256, 256, 10}, Case{OA_DATA_FFT512, 512, 37},
                         Case{OA_DATA_FFT1024, 1024, 100}}) {
        // The frequency sits exactly on the bin: with 256 points, bin 10 is 10 × 44100 / 256 ≈
        // 1722.7 Hz.
        const double hz = static_cast<double>(c.bin) * kRate / static_cast<double>(c.points);
        const OA_CHANNEL h = open(2, 4096, [&](uint32_t i, uint32_t) {
            return 32767.0 / 32768.0 * std::sin(2 * kPi * hz * i / kRate);
        });
        std::vector<float> mag(c.points / 2);
        // Passing an FFT flag as the length returns points/2 magnitudes and consumes `points`
        // stereo 16-bit frames, hence points × 4 bytes.
        ASSERT_EQ(OA_ChannelGetData(h, mag.data(), c.flag), c.points * 4);
        const size_t peak =
            static_cast<size_t>(std::max_element(mag.begin(), mag.end()) - mag.begin());
        EXPECT_EQ(peak, c.bin);
        // A near-full-scale sine gives a magnitude of about 1 in its bin, and 5 bins away it is
        // below 0.01.
        EXPECT_NEAR(mag[c.bin], 1.0f, 0.01f);
        EXPECT_LT(mag[c.bin + 5], 0.01f);
        OA_StreamFree(h);
    }
}

TEST_F(Effects, AttributesApplyToDecodedData) {
    // 0.5 on both channels is stored as 16384.
    const OA_CHANNEL h = open(2, kRate, [](uint32_t, uint32_t) { return 0.5; });
    ASSERT_TRUE(OA_ChannelSetAttribute(h, OA_ATTRIB_VOL, 0.5f));
    ASSERT_TRUE(OA_ChannelSetAttribute(h, OA_ATTRIB_PAN, 1.0f));
    int16_t buf[2 * 256];
    ASSERT_EQ(OA_ChannelGetData(h, buf, sizeof buf), sizeof buf);
    // Volume 0.5 and a full right pan leave the left at 0 and the right at 16384 × 0.5 = 8192.
    EXPECT_EQ(buf[2 * 100], 0);
    EXPECT_NEAR(buf[2 * 100 + 1], 8192, 1);
    // Twice the rate: half a second of source per quarter second of output.
    const OA_CHANNEL fast = open(1, kRate, [](uint32_t, uint32_t) { return 0.1; });
    ASSERT_TRUE(OA_ChannelSetAttribute(fast, OA_ATTRIB_FREQ, 2.0f * kRate));
    // 11025 mono output samples are a quarter second at 44100 Hz, so at double speed they consume
    // 22050 source frames; the length argument is 22050 bytes.
    std::vector<int16_t> out(kRate / 4);
    ASSERT_EQ(OA_ChannelGetData(fast, out.data(), static_cast<uint32_t>(out.size() * 2)),
              out.size() * 2);
    // The position tracks the source consumed, half a second, not the output produced.
    EXPECT_NEAR(OA_ChannelBytes2Seconds(fast, OA_ChannelGetPosition(fast, OA_POS_BYTE)), 0.5, 0.01);
    float rate = 0;
    ASSERT_TRUE(OA_ChannelGetAttribute(fast, OA_ATTRIB_FREQ, &rate));
    EXPECT_FLOAT_EQ(rate, 2.0f * kRate);
    OA_StreamFree(h);
    OA_StreamFree(fast);
}

} // namespace
