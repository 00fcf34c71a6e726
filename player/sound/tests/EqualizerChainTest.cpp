// The equalizer chain on real streams of the audio library: gains, preamp, changes and removal.
#include "sound/EqualizerChain.h"
#include "SoundTestSupport.h"

using namespace orvel::sound;
using namespace orvel::soundtest;
using orvel::testing::TempDir;

namespace {

BandPositions flat() {
    return BandPositions{};
}

TEST(EqualizerChain, BandGainIsTheNegatedSliderAndOtherFrequenciesStay) {
    TempDir dir;
    struct Case {
        int band, slider, preamp;
        double hz, expectDb; // change at hz
        double otherHz, otherDb;
    };
    const Case cases[] = {
        {7, -15, 0, 1000, 15, 5000, 0},   // band 7 at the top: +15 dB at 1 kHz
        {9, 15, 0, 2000, -15, 500, 0},    // tenth slider at the bottom: -15 dB at 2 kHz
        {0, -10, 0, 45, 10, 1000, 0},     // the lowest band is centred at 45 Hz
        {17, 0, -12, 16000, 12, 300, 12}, // preamp at -12: +12 dB everywhere
        {3, -6, 6, 250, 0, 3000, -6},     // band and preamp add
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "band " << c.band << " slider " << c.slider);
        Stream s(dir, "t.wav", 1.0, tones(c.hz, c.otherHz, 0.02));
        ASSERT_TRUE(s.handle());
        BandPositions bands = flat();
        bands[c.band] = c.slider;
        EqualizerChain eq;
        ASSERT_TRUE(eq.Attach(s, bands, c.preamp));
        const auto out = s.rest();
        const double in = dB(0.02);
        EXPECT_NEAR(levelDb(out, c.hz) - in, c.expectDb, 0.3);
        EXPECT_NEAR(levelDb(out, c.otherHz) - in, c.otherDb, 0.3);
    }
}

TEST(EqualizerChain, ChangesAfterAttachAndRemovalReachTheStream) {
    TempDir dir;
    Stream s(dir, "t.wav", 3.0, tone(1000, 0.02));
    EqualizerChain eq;
    ASSERT_TRUE(eq.Attach(s, flat(), 0));
    EXPECT_NEAR(levelDb(s.pull(0.5), 1000, 0, 2205), dB(0.02), 0.2);

    eq.SetBand(7, -15);
    EXPECT_NEAR(levelDb(s.pull(0.5), 1000, 0, 2205) - dB(0.02), 15, 0.3);
    eq.SetPreamp(6); // -6 dB
    EXPECT_NEAR(levelDb(s.pull(0.5), 1000, 1, 2205) - dB(0.02), 9, 0.3);
    // Positions outside the sliders' ranges are clamped.
    eq.SetBand(7, -40);
    eq.SetPreamp(-40);
    EXPECT_NEAR(levelDb(s.pull(0.5), 1000, 0, 2205) - dB(0.02), 27, 0.3);

    eq.Remove();
    EXPECT_FALSE(eq.attached());
    EXPECT_NEAR(levelDb(s.pull(0.5), 1000, 0, 2205), dB(0.02), 0.2);
    // Nothing attached: changes go nowhere.
    eq.SetBand(7, -15);
    EXPECT_NEAR(levelDb(s.pull(0.5), 1000, 0, 2205), dB(0.02), 0.2);
}

TEST(EqualizerChain, AttachingTwiceToOneStreamRebuildsInsteadOfDoubling) {
    TempDir dir;
    Stream s(dir, "t.wav", 1.0, tone(1000, 0.01));
    BandPositions bands = flat();
    bands[7] = -10;
    EqualizerChain eq;
    ASSERT_TRUE(eq.Attach(s, bands, 0));
    const OA_FX first = eq.peakEqHandle();
    ASSERT_TRUE(eq.Attach(s, bands, 0));
    OA_FX_PEAKEQ_PARAMS p{};
    p.lBand = 7;
    EXPECT_FALSE(OA_FXGetParameters(first, &p)) << "the first chain must be gone";
    EXPECT_NEAR(levelDb(s.rest(), 1000) - dB(0.01), 10, 0.3);
}

TEST(EqualizerChain, ANewStreamLeavesTheOldOnesChainInPlace) {
    TempDir dir;
    Stream a(dir, "a.wav", 1.0, tone(1000, 0.02));
    Stream b(dir, "b.wav", 1.0, tone(1000, 0.02));
    BandPositions bands = flat();
    bands[7] = -12;
    EqualizerChain eq;
    ASSERT_TRUE(eq.Attach(a, bands, 0));
    ASSERT_TRUE(eq.Attach(b, flat(), 0));
    EXPECT_EQ(eq.stream(), b.handle());
    // The stream fading out keeps its own chain until it is freed.
    EXPECT_NEAR(levelDb(a.rest(), 1000) - dB(0.02), 12, 0.3);
    EXPECT_NEAR(levelDb(b.rest(), 1000) - dB(0.02), 0, 0.3);
}

TEST(EqualizerChain, RefusesAStreamThatDoesNotExist) {
    EqualizerChain eq;
    EXPECT_FALSE(eq.Attach(0x7fff1234u, flat(), 0));
    EXPECT_FALSE(eq.attached());
    eq.SetBand(3, 5); // harmless
    eq.Remove();
}

TEST(EqualizerChain, NoticesNameTheBandAndShowTheGain) {
    EXPECT_EQ(BandNotice(9, 15), "Eq[2000Hz]: -15");
    EXPECT_EQ(BandNotice(2, -6), "Eq[125Hz]: 6");
    EXPECT_EQ(BandNotice(0, 0), "Eq[31Hz]: 0");
    EXPECT_EQ(BandLabel(17), "Eq[16000Hz]: ");
    EXPECT_EQ(BandLabel(18), "");
}

} // namespace
