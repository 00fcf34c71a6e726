// The DSP manager window on the offscreen platform with real streams and plug-ins: settings,
// the effects of every new stream, "Default", and the plug-in list with "Options".
#include "sound/DspManager.h"
#include "sound/LadspaOptionsDialog.h"
#include "SoundTestSupport.h"

#include <dlfcn.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>

using namespace orvel;
using namespace orvel::soundtest;
using orvel::testing::TempDir;

namespace {

// The fixture routes the manager's links to its own fields. The current stream is read from
// `stream` at each call, and the native rate is fixed at 44100. Balance changes are recorded and
// fed back through FollowBalance, and notices are collected. Plug-ins come from the test folder
// and /usr/lib/ladspa, so the LADSPA tests need amp_stereo installed there.
class DspManager : public ::testing::Test {
protected:
    void SetUp() override {
        TDspMan::Links links;
        links.currentStream = [this] { return stream; };
        links.nativeRate = [] { return 44100; };
        links.setMainBalance = [this](int b) {
            mainBalance = b;
            dsp.FollowBalance(b);
        };
        links.reapplyBalance = [this] { ++balanceRuns; };
        links.positionAboveOne = [] { return true; };
        links.showNotice = [this](const QString& t) { notices << t; };
        dsp.SetLinks(links);
        dsp.LoadPlugins({ORVEL_DSP_TEST_DIR}, {"/usr/lib/ladspa"});
    }
    // Gives -1 when the line is absent; index 0 is always "<None>", so tests expect a found
    // plug-in above 0.
    int line(const QString& text) { return dsp.listass->findText(text); }
    TDspMan dsp;
    OA_CHANNEL stream = 0;
    int mainBalance = 0, balanceRuns = 0;
    QStringList notices;
};

TEST_F(DspManager, SettingsAreReadWithoutAStreamAndGivenBack) {
    EXPECT_EQ(dsp.windowTitle(), "Orvel: DSP Manager");
    EXPECT_EQ(dsp.listass->itemText(0), "<None>");
    const int invert = line("Orvel test: invert left");
    ASSERT_GT(invert, 0);
    ASSERT_GT(line("amp_stereo (LADSPA)"), invert) << "LADSPA plug-ins follow the others";
    // The fields are, in order: rateMax, rateMin, rate, reverb, echo, winDsp, as the
    // CurrentSettings checks below confirm.
    dsp.ReadSettings({66150, 22050, 30000, 10, 30, invert});
    EXPECT_EQ(dsp.TrackBar3->value(), 30000);
    EXPECT_EQ(dsp.effects().echoHandle(), 0u) << "no stream: no effect";
    EXPECT_FALSE(dsp.host().running()) << "the saved line starts with the first stream";
    const TDspMan::Settings s = dsp.CurrentSettings();
    EXPECT_EQ(s.rateMax, 66150);
    EXPECT_EQ(s.rateMin, 22050);
    EXPECT_EQ(s.rate, 30000);
    EXPECT_EQ(s.reverb, 10);
    EXPECT_EQ(s.echo, 30);
    EXPECT_EQ(s.winDsp, invert);
    // An index past the list falls back to 0, the "<None>" line.
    dsp.ReadSettings({0, 0, 0, 0, 0, 999}); // a line that is not there
    EXPECT_EQ(dsp.CurrentSettings().winDsp, 0);
}

TEST_F(DspManager, EveryNewStreamGetsThePluginAndTheEffects) {
    TempDir dir;
    // Channel 0 holds a constant 0.3 and channel 1 holds 0.1.
    Stream a(dir, "a.wav", 1.0, [](uint32_t, uint32_t ch) { return ch ? 0.1 : 0.3; });
    Stream b(dir, "b.wav", 1.0, [](uint32_t, uint32_t ch) { return ch ? 0.1 : 0.3; });
    const int invert = line("Orvel test: invert left");
    dsp.ReadSettings({66150, 22050, 44100, 0, 30, invert});
    dsp.EkImgCheckBox2->setChecked(true);
    stream = a;
    dsp.ApplyToStream(a);
    EXPECT_TRUE(dsp.host().running());
    EXPECT_TRUE(dsp.Button1->isEnabled()) << "Options while a plug-in runs";
    EXPECT_NE(dsp.effects().echoHandle(), 0u);
    EXPECT_NE(dsp.effects().voiceHook(), 0u);
    // The echo keeps 64 % of the dry sound (its first repeat comes after 500 ms), the plug-in
    // inverts the left channel, then voice removal: (right - left) / 2.
    const auto out = a.pull(0.1);
    // Left 0.3 is inverted to -0.3. Voice removal gives (0.1 - (-0.3)) / 2 = 0.2, and the echo's
    // 0.64 dry share scales the 16-bit value to about 4194. Sample 1000 lies well before the first
    // repeat.
    EXPECT_NEAR(out[1000], 0.64 * (0.1 * 32767 + 0.3 * 32767) / 2, 3);

    stream = b;
    dsp.ApplyToStream(b);
    EXPECT_EQ(dsp.host().attachedStreams(), 2u) << "the fading stream keeps its hook";
    dsp.ResetRate(22050, 66150, 441, 44100);
    dsp.TrackBar3->setFocus();
    dsp.TrackBar3->setValue(22050);
    float rate = 0;
    ASSERT_TRUE(OA_ChannelGetAttribute(b, OA_ATTRIB_FREQ, &rate));
    EXPECT_FLOAT_EQ(rate, 22050);

    // Default: echo, reverb, voice removal off, rate and balance back; the plug-in stays.
    dsp.TrackBar4->setValue(40);
    EXPECT_EQ(mainBalance, 40);
    // Button3 is "Default".
    dsp.Button3Click();
    EXPECT_EQ(dsp.TrackBar1->value(), 0);
    EXPECT_EQ(dsp.effects().echoHandle(), 0u);
    EXPECT_EQ(dsp.effects().voiceHook(), 0u);
    EXPECT_FALSE(dsp.EkImgCheckBox2->isChecked());
    ASSERT_TRUE(OA_ChannelGetAttribute(b, OA_ATTRIB_FREQ, &rate));
    EXPECT_FLOAT_EQ(rate, 44100);
    EXPECT_EQ(mainBalance, 0);
    EXPECT_EQ(dsp.TrackBar4->value(), 0);
    EXPECT_TRUE(dsp.host().running());

    // "<None>": the hooks come off and Options is disabled.
    dsp.listass->setCurrentIndex(0);
    dsp.listassChange();
    EXPECT_FALSE(dsp.host().running());
    EXPECT_EQ(dsp.host().attachedStreams(), 0u);
    EXPECT_FALSE(dsp.Button1->isEnabled());
}

TEST_F(DspManager, NoticesShowWhileTheControlHasTheFocus) {
    dsp.show();
    // This has no focus yet, so it must not add a notice.
    dsp.TrackBar1->setValue(30); // not focused: silent
    EXPECT_TRUE(notices.isEmpty());
    QApplication::setActiveWindow(&dsp);
    dsp.TrackBar1->setFocus();
    // Focus depends on the platform, so the test is skipped rather than failed without it.
    if (!dsp.TrackBar1->hasFocus())
        GTEST_SKIP() << "the offscreen platform gave no focus";
    dsp.TrackBar1->setValue(15);
    dsp.TrackBar1->setValue(0);
    dsp.TrackBar2->setFocus();
    dsp.TrackBar2->setValue(10);
    EXPECT_EQ(notices, QStringList({"Echo: 50%", "Echo: Disabled", "Reverb: 50%"}));
}

TEST_F(DspManager, OptionsOfALadspaPluginChangeTheSoundWhilePlaying) {
    TempDir dir;
    Stream s(dir, "t.wav", 1.0, tone(440, 0.1));
    stream = s;
    dsp.listass->setCurrentIndex(line("amp_stereo (LADSPA)"));
    dsp.listassChange();
    ASSERT_TRUE(dsp.host().running());
    QWidget* opened = nullptr;
    // The options window is created by the click, so the signal is the only way to reach it.
    QObject::connect(&dsp, &TDspMan::optionsOpened, [&](QWidget* w) { opened = w; });
    dsp.Button1->click();
    auto* options = qobject_cast<LadspaOptionsDialog*>(opened);
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->rows().size(), 1u); // Gain
    EXPECT_NEAR(levelDb(s.pull(0.25), 440, 0, 0), dB(0.1), 0.05);
    const auto& gain = options->rows()[0];
    // A gain of 2.0 is 20·log10(2) ≈ 6.02 dB, which the level check expects on top of the 0.1
    // tone.
    gain.slider->setValue(gain.scale.toStep(2.0f));
    EXPECT_NEAR(dsp.host().LadspaControl(0), 2.0f, 0.02f);
    EXPECT_NEAR(levelDb(s.pull(0.25), 440, 0, 0) - dB(0.1), 6.02, 0.1);
    // Another line closes the options of the one that stopped.
    dsp.listass->setCurrentIndex(0);
    dsp.listassChange();
    // Lets queued events, such as the options window closing, run before the check.
    QApplication::processEvents();
    EXPECT_FALSE(dsp.host().running());
}

TEST_F(DspManager, OptionsOfAWinampPluginCallItsConfiguration) {
    TempDir dir;
    Stream s(dir, "t.wav", 0.2, tone(440, 0.1));
    stream = s;
    dsp.listass->setCurrentIndex(line("Orvel test: invert left"));
    dsp.listassChange();
    // RTLD_NOLOAD returns a handle only if the manager already loaded the library. dlclose below
    // drops only this extra reference.
    void* lib = dlopen(ORVEL_DSP_TEST_DIR "/dsp_invert.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    // dspTestConfig is a counter in the test plug-in, and its configuration call raises it by one.
    const int before = *static_cast<int*>(dlsym(lib, "dspTestConfig"));
    dsp.Button1->click();
    EXPECT_EQ(*static_cast<int*>(dlsym(lib, "dspTestConfig")), before + 1);
    dlclose(lib);
}

TEST_F(DspManager, LadspaScalesFollowThePortHints) {
    sound::LadspaControl c;
    c.hasLower = c.hasUpper = true;
    c.lower = 20;
    c.upper = 20000;
    c.logarithmic = true;
    const auto s = LadspaOptionsDialog::ScaleFor(c, 44100, 1000);
    EXPECT_TRUE(s.logarithmic);
    EXPECT_EQ(s.toStep(20), 0);
    EXPECT_EQ(s.toStep(20000), LadspaOptionsDialog::kSteps);
    // On a log scale 20..20000 the midpoint is sqrt(20 · 20000) ≈ 632.5, so it maps to half the
    // steps.
    EXPECT_NEAR(s.toValue(s.toStep(632.5f)), 632.5f, 5.0f); // the middle of 20..20000
    EXPECT_EQ(s.toStep(632.5f), LadspaOptionsDialog::kSteps / 2);
    sound::LadspaControl open; // no bounds: a range around the value
    // Without bounds the range is built around the current value 3.
    const auto o = LadspaOptionsDialog::ScaleFor(open, 44100, 3);
    EXPECT_LT(o.low, 3.0f);
    EXPECT_GT(o.high, 3.0f);
    sound::LadspaControl rate;
    rate.hasLower = rate.hasUpper = rate.sampleRate = true;
    rate.upper = 0.5f;
    // A sample-rate hint multiplies the bound by the rate: 0.5 · 48000 = 24000.
    EXPECT_FLOAT_EQ(LadspaOptionsDialog::ScaleFor(rate, 48000, 100).high, 24000.0f);
}

} // namespace
