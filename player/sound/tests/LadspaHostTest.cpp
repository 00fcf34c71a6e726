// LADSPA plug-ins of Debian's cmt package (installed by scripts/setup), run by the host on real
// streams: amplifiers and a delay line change a tone by the expected amount.
#include "sound/DspPluginHost.h"
#include "SoundTestSupport.h"

#include <filesystem>

using namespace orvel::sound;
using namespace orvel::soundtest;
using orvel::testing::TempDir;

namespace {

// The cmt library the fixture needs; SetUp stops each test early if it is not installed.
const std::string kCmt = "/usr/lib/ladspa/cmt.so";

// Each test gets its own host and temporary folder; SetUp scans only the LADSPA folder, with no
// Winamp folders.
class LadspaHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kCmt))
            << "cmt (Debian package) is missing: run scripts/setup";
        host.Scan({}, {"/usr/lib/ladspa"});
    }
    int line(const std::string& spec) {
        const int l = host.FindLadspa(spec);
        EXPECT_GT(l, 0) << spec;
        return l;
    }
    // Index of a control of the running LADSPA plug-in by its name; with nothing running or no
    // such name it records a failure and returns 0, so the test goes on against the first control.
    std::size_t control(const std::string& name) {
        const LadspaPlugin* p = host.runningLadspa();
        for (std::size_t i = 0; p && i < p->controls.size(); ++i)
            if (p->controls[i].name == name)
                return i;
        ADD_FAILURE() << "no control " << name;
        return 0;
    }
    TempDir dir;
    DspPluginHost host;
};

TEST_F(LadspaHost, ListsUsablePluginsByLabelAndLeavesTheOthersOut) {
    std::vector<SkippedLadspa> skipped;
    const auto plugins = LadspaPluginsOf(kCmt, &skipped);
    auto has = [&](const std::string& label) {
        return std::any_of(plugins.begin(), plugins.end(),
                           [&](const LadspaPlugin& p) { return p.label == label; });
    };
    EXPECT_TRUE(has("amp_mono"));
    EXPECT_TRUE(has("amp_stereo"));
    EXPECT_TRUE(has("delay_5s"));
    EXPECT_FALSE(has("bf2cube"));      // four inputs, eight outputs
    EXPECT_FALSE(has("analogue"));     // no audio input
    EXPECT_FALSE(has("sledgehammer")); // two inputs, one output
    // A skipped plug-in is reported as the library path followed by ":label".
    const auto why = std::find_if(skipped.begin(), skipped.end(), [](const SkippedLadspa& s) {
        return s.path == kCmt + ":bf2cube";
    });
    ASSERT_NE(why, skipped.end());
    EXPECT_EQ(why->reason, "4 audio inputs and 8 outputs (wants 1 and 1, or 2 and 2)");
    // Each usable plug-in is listed as its label plus " (LADSPA)", after the "<None>" line.
    EXPECT_NE(std::find(host.lines().begin(), host.lines().end(), "amp_mono (LADSPA)"),
              host.lines().end());
    EXPECT_EQ(host.lines().front(), "<None>");
}

TEST_F(LadspaHost, AFolderWithBrokenFilesHarmsNoOtherLibrary) {
    dir.write("ladspa/broken.so", "not a library");
    dir.write("ladspa/empty.so", "");
    std::filesystem::copy_file(kCmt, dir.file("ladspa/zz_cmt.so"));
    std::vector<SkippedLadspa> skipped;
    // The missing "nothing" folder must not stop the scan of the real one.
    const auto plugins = FindLadspaPlugins({dir.file("ladspa"), dir.file("nothing")}, &skipped);
    EXPECT_FALSE(plugins.empty());
    EXPECT_TRUE(std::all_of(plugins.begin(), plugins.end(), [&](const LadspaPlugin& p) {
        return p.library == dir.file("ladspa/zz_cmt.so");
    }));
    // Whole-file skips have no ":label" after ".so"; exactly two are expected here.
    EXPECT_EQ(std::count_if(
                  skipped.begin(), skipped.end(),
                  [](const SkippedLadspa& s) { return s.path.find(".so:") == std::string::npos; }),
              2);
}

TEST_F(LadspaHost, DefaultsAndBoundsComeFromThePortHints) {
    ASSERT_TRUE(host.Select(line("cmt:delay_5s"), 0));
    const LadspaPlugin* p = host.runningLadspa();
    ASSERT_NE(p, nullptr);
    // With no value set, the controls read their hinted defaults: 1 second of delay and an even
    // dry/wet balance.
    EXPECT_FLOAT_EQ(host.LadspaControl(control("Delay (Seconds)")), 1.0f);
    EXPECT_FLOAT_EQ(host.LadspaControl(control("Dry/Wet Balance")), 0.5f);
    host.SetLadspaControl(control("Delay (Seconds)"), 9.0f);
    // Values are clamped to the hinted range: 9 seconds becomes the 5-second maximum.
    EXPECT_FLOAT_EQ(host.LadspaControl(control("Delay (Seconds)")), 5.0f); // upper bound
    // A bare label works as a spec as well as "library:label".
    ASSERT_TRUE(host.Select(line("amp_mono"), 0));
    host.SetLadspaControl(control("Gain"), -3.0f);
    EXPECT_FLOAT_EQ(host.LadspaControl(control("Gain")), 0.0f); // bounded below by 0
}

TEST_F(LadspaHost, AmplifiersChangeTheToneByTheirGainAndFollowChangesWhilePlaying) {
    struct Case {
        const char* spec;
        float gain;
        double expectDb;
    };
    // Gain 2 is 20·log10(2) ≈ +6.02 dB and gain 0.5 is −6.02 dB.
    for (const Case c : {Case{"cmt:amp_mono", 2.0f, 6.02}, Case{"cmt:amp_stereo", 0.5f, -6.02}}) {
        SCOPED_TRACE(c.spec);
        Stream s(dir, "t.wav", 2.0, tones(440, 3000, 0.1));
        ASSERT_TRUE(host.Select(line(c.spec), s));
        // Channel 1 is measured even for the mono amplifier, and both channels are checked below,
        // so the mono plug-in is expected to act on each channel.
        EXPECT_NEAR(levelDb(s.pull(0.5), 440, 1, 0), dB(0.1), 0.05); // default gain 1
        host.SetLadspaControl(control("Gain"), c.gain);
        const auto out = s.pull(0.5);
        for (uint32_t ch : {0u, 1u}) {
            EXPECT_NEAR(levelDb(out, 440, ch, 0) - dB(0.1), c.expectDb, 0.05);
            EXPECT_NEAR(levelDb(out, 3000, ch, 0) - dB(0.1), c.expectDb, 0.05);
        }
        ASSERT_TRUE(host.Select(0, s));
        EXPECT_NEAR(levelDb(s.pull(0.5), 440, 0, 0), dB(0.1), 0.05);
    }
}

TEST_F(LadspaHost, ADelayLineDelaysEachChannelByItsSetting) {
    // One click per channel, the right one a little later.
    Stream s(dir, "click.wav", 0.5,
             [](uint32_t i, uint32_t ch) { return i == (ch ? 300u : 100u) ? 0.5 : 0.0; });
    ASSERT_TRUE(host.Select(line("cmt:delay_5s"), s));
    // 0.01 s × 44100 Hz = 441 frames.
    host.SetLadspaControl(control("Delay (Seconds)"), 0.01f); // 441 frames
    host.SetLadspaControl(control("Dry/Wet Balance"), 1.0f);  // only the delayed sound
    const auto out = s.rest();
    for (uint32_t ch : {0u, 1u}) {
        size_t peak = 0;
        // Interleaved stereo: frame f of channel ch is sample 2f + ch.
        for (size_t f = 0; f < out.size() / 2; ++f)
            if (std::abs(out[2 * f + ch]) > std::abs(out[2 * peak + ch]))
                peak = f;
        EXPECT_EQ(peak, (ch ? 300u : 100u) + 441u) << "channel " << ch;
        // 0.5 of full scale in 16-bit samples is 16384.
        EXPECT_NEAR(out[2 * peak + ch], 16384, 2);
    }
}

} // namespace
