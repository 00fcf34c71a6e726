// orvel-render: the command-line renderer of the sound chain.
#include "Fixtures.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

using namespace orvel::audiotest;
using orvel::testing::TempDir;

namespace {

const std::string kTool = std::string(ORVEL_DIST) + "/tools/orvel-render";

// Samples of a 16-bit WAV file written by the tool (after its 44-byte header).
std::vector<int16_t> samples(const std::string& path) {
    const std::string bytes = orvel::testing::readFile(path);
    std::vector<int16_t> out(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!out.empty())
        std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
    return out;
}

TEST(RenderTool, RendersTheChainIntoAWavFileAndReportsTheSpeed) {
    TempDir dir;
    const std::string in = dir.file("tone.wav");
    writeWav(in, 44100, 2, 44100 * 2, sine(1000, 0.25, 44100));
    const std::string plain = dir.file("plain.wav");
    auto r = orvel::testing::run({kTool, in, plain});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("rendered 2.000 s in "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("x realtime)"), std::string::npos) << r.output;
    EXPECT_EQ(orvel::testing::readFile(plain).substr(44), orvel::testing::readFile(in).substr(44));

    // Band 7 (1000 Hz) at +12 dB with the preamp at -6 dB: +6 dB at the tone.
    const std::string eq = dir.file("eq.wav");
    r = orvel::testing::run({kTool, "--band", "7=12", "--preamp", "-6", in, eq});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NEAR(dB(amplitudeAt(samples(eq), 2, 0, 1000, 44100, 22050, 1.0 / 32768) / 0.25), 6.0,
                0.3);

    // Identical channels with voice removal: silence.
    const std::string voice = dir.file("voice.wav");
    r = orvel::testing::run({kTool, "--voice", in, voice});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (int16_t v : samples(voice))
        ASSERT_EQ(v, 0);

    // Start, length, volume and pan.
    const std::string part = dir.file("part.wav");
    r = orvel::testing::run(
        {kTool, "--start", "0.5", "--length", "1", "--volume", "0.5", "--pan", "-1", in, part});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("rendered 1.000 s"), std::string::npos) << r.output;
    const auto p = samples(part);
    ASSERT_EQ(p.size(), 44100u * 2);
    EXPECT_NEAR(amplitudeAt(p, 2, 0, 1000, 44100, 0, 1.0 / 32768), 0.125, 0.005);
    EXPECT_LT(amplitudeAt(p, 2, 1, 1000, 44100, 0, 1.0 / 32768), 0.001);

    // Twice the rate: two seconds of source in one second of output, at twice the pitch.
    const std::string fast = dir.file("fast.wav");
    r = orvel::testing::run({kTool, "--freq", "88200", "--echo", "10", "--reverb", "5", in, fast});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NEAR(samples(fast).size() / 2 / 44100.0, 1.0, 0.01);

    // Bad arguments and inputs.
    EXPECT_EQ(orvel::testing::run({kTool, "--band", "19=3", in, eq}).exitCode, 2);
    EXPECT_EQ(orvel::testing::run({kTool, "--volume", "loud", in, eq}).exitCode, 2);
    EXPECT_EQ(orvel::testing::run({kTool, dir.file("missing.mp3"), eq}).exitCode, 1);
    EXPECT_EQ(orvel::testing::run({kTool, in}).exitCode, 2);
}

} // namespace
