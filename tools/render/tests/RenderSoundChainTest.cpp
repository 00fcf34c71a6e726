// orvel-render's presets, DSP plug-in and LADSPA options, run as a user runs the tool.
#include "Fixtures.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

using namespace orvel::audiotest;
using orvel::testing::readFile;
using orvel::testing::run;
using orvel::testing::TempDir;

namespace {

// The built tool, run as a separate process.
const std::string kTool = std::string(ORVEL_DIST) + "/tools/orvel-render";

// Skips a 44-byte header and reads the rest as 16-bit samples. An odd trailing byte is dropped,
// and a file of 44 bytes or fewer gives no samples.
std::vector<int16_t> samples(const std::string& path) {
    const std::string bytes = readFile(path);
    std::vector<int16_t> out(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!out.empty())
        std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
    return out;
}

// Level in dB of the tone at hz in channel ch of the interleaved stereo samples. The factor
// 1/32768 scales 16-bit values to full scale.
double levelDb(const std::vector<int16_t>& s, double hz, uint32_t ch) {
    return dB(amplitudeAt(s, 2, ch, hz, 44100, 4410, 1.0 / 32768));
}

class RenderTool : public ::testing::Test {
protected:
    // One second of stereo at 44100 Hz with 1 kHz and 6 kHz tones, each of amplitude 0.05. The
    // tests measure gains relative to dB(0.05).
    void SetUp() override {
        in = dir.file("tone.wav");
        writeWav(in, 44100, 2, 44100, [](uint32_t i, uint32_t) {
            return 0.05 * std::sin(2 * kPi * 1000 * i / 44100.0) +
                   0.05 * std::sin(2 * kPi * 6000 * i / 44100.0);
        });
    }
    TempDir dir;
    std::string in;
};

// "vocal" finding "[Vocal]" shows the preset name matches without regard to case. eq8=-12 giving
// +12 dB shows the slider negation.
TEST_F(RenderTool, APresetSetsTheBandsAndExplicitBandsChangeThem) {
    const std::string presets = dir.write("pressets.ini", "[Vocal]\neq8=-12\neq13=3\n"
                                                          "[Other]\neq1=5\n");
    const std::string out = dir.file("out.wav");
    auto r = run({kTool, "--presets", presets, "--preset", "vocal", in, out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto s = samples(out);
    EXPECT_NEAR(levelDb(s, 1000, 0) - dB(0.05), 12, 0.3); // eq8 is band 7, 1 kHz
    EXPECT_NEAR(levelDb(s, 6000, 1) - dB(0.05), -3, 0.3); // eq13 is band 12, 6 kHz

    // --band overrides the preset's band 7 even though it is given after --preset and before
    // --presets.
    r = run({kTool, "--preset", "Vocal", "--band", "7=-3", "--presets", presets, in, out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NEAR(levelDb(samples(out), 1000, 0) - dB(0.05), -3, 0.3);

    // A missing preset and an unreadable presets file both exit with 2 and name the cause.
    r = run({kTool, "--presets", presets, "--preset", "Missing", in, out});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("no preset \"Missing\" in " + presets), std::string::npos) << r.output;
    r = run({kTool, "--presets", dir.file("none.ini"), "--preset", "Vocal", in, out});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.output.find("cannot read the presets file"), std::string::npos) << r.output;
}

// The plug-in negates every left sample and leaves the right ones unchanged, with the length kept.
// A text file named like a plug-in fails with exit 1 and the loader's message.
TEST_F(RenderTool, ADspPluginEditsTheSound) {
    const std::string out = dir.file("out.wav");
    auto r = run({kTool, "--dsp", ORVEL_DSP_INVERT, in, out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto plain = samples(in), inverted = samples(out);
    ASSERT_EQ(plain.size(), inverted.size());
    for (size_t i = 0; i < plain.size(); i += 2) {
        ASSERT_EQ(inverted[i], static_cast<int16_t>(-plain[i])) << i;
        ASSERT_EQ(inverted[i + 1], plain[i + 1]) << i;
    }
    const std::string text = dir.write("dsp_text.so", "This is a text file, not a plug-in.\n");
    r = run({kTool, "--dsp", text, in, out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("no ELF header"), std::string::npos) << r.output;
}

// Two gains of 2 multiply to 4, which is 20·log10(4) ≈ 12.04 dB. The second spec, without a
// library, shows that the library part is optional.
TEST_F(RenderTool, LadspaPluginsChainAndTakeSettingsByPortNameOrNumber) {
    const std::string out = dir.file("out.wav");
    // Gain 2 twice: +12 dB.
    auto r =
        run({kTool, "--ladspa", "cmt:amp_mono:Gain=2", "--ladspa", "amp_stereo:Gain=2", in, out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto s = samples(out);
    EXPECT_NEAR(levelDb(s, 1000, 0) - dB(0.05), 12.04, 0.05);
    EXPECT_NEAR(levelDb(s, 6000, 1) - dB(0.05), 12.04, 0.05);

    // A delay line fully wet by port number: everything 441 frames later.
    r = run({kTool, "--ladspa", "cmt:delay_5s:0=0.01,1=1", in, out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    s = samples(out);
    const auto plain = samples(in);
    for (size_t f = 441; f < 1000; ++f)
        ASSERT_NEAR(s[2 * f], plain[2 * (f - 441)], 1) << f;

    struct Bad {
        const char* spec;
        const char* says;
    };
    // Each bad spec must fail with a nonzero exit and the expected message text.
    for (const Bad b :
         {Bad{"no_such_label", "no usable LADSPA plug-in \"no_such_label\""},
          Bad{"cmt:amp_mono:Volume=2", "has no input control \"Volume\""},
          Bad{"amp_mono:Gain=loud", "bad setting"}, Bad{"a:b:c:d", "is not [LIBRARY:]LABEL"}}) {
        SCOPED_TRACE(b.spec);
        r = run({kTool, "--ladspa", b.spec, in, out});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.output.find(b.says), std::string::npos) << r.output;
    }
}

} // namespace
