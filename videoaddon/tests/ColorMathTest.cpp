// What the colour controls become in each renderer mode, and where mixed pictures go.
#include "ColorMath.h"

#include <gtest/gtest.h>

using namespace orvel::vexom;

// Each row pairs a VEXOM_COLORCONTROLS value with the OverlayColors it must become, field by
// field. The expected values follow the rows themselves: a third input of -128, 0 and 128 gives a
// brightness of 0, 5000 and 10000, and a second input of 64 and 128 gives a contrast of 10000 and
// 20000. So one step above the bottom gives 39, where 1 * 10000 / 256 is 39.06.
TEST(ColorMath, OverlayMixerRecordFromThePlayersValues) {
    struct Row {
        VEXOM_COLORCONTROLS in;
        OverlayColors out;
    };
    const Row rows[] = {
        {{0, 64, 0, 64}, {5000, 10000, 0, 10000}},      // the player's start values
        {{90, 128, -128, 0}, {0, 20000, 90, 0}},        // the extremes
        {{-180, 0, 128, 128}, {10000, 0, -180, 20000}}, // the other ends
        {{1, 1, -127, 1}, {39, 156, 1, 156}},           // divisions truncate
    };
    for (const auto& r : rows) {
        const OverlayColors o = overlayColors(r.in);
        EXPECT_EQ(o.brightness, r.out.brightness);
        EXPECT_EQ(o.contrast, r.out.contrast);
        EXPECT_EQ(o.hue, r.out.hue);
        EXPECT_EQ(o.saturation, r.out.saturation);
    }
}

// At the player's start values adjustFromOverlay must leave both the eq and the hue parameters
// neutral; a saturation input of 0 must give exactly 0.0, and the top brightness input of 128 must
// give 1.0.
TEST(ColorMath, FilterParametersAreNeutralAtTheStartValues) {
    const PictureAdjust start = adjustFromOverlay(overlayColors({0, 64, 0, 64}));
    EXPECT_TRUE(start.eqNeutral());
    EXPECT_TRUE(start.hueNeutral());
    const PictureAdjust grey = adjustFromOverlay(overlayColors({0, 64, 0, 0}));
    EXPECT_DOUBLE_EQ(grey.saturation, 0.0);
    const PictureAdjust bright = adjustFromOverlay(overlayColors({0, 64, 128, 64}));
    EXPECT_DOUBLE_EQ(bright.brightness, 1.0);
    // VMR9: brightness and hue only.
    const PictureAdjust vmr = adjustFromVmr9(-50, 90);
    EXPECT_DOUBLE_EQ(vmr.brightness, -0.5);
    EXPECT_DOUBLE_EQ(vmr.hue, 90);
    EXPECT_DOUBLE_EQ(vmr.contrast, 1.0);
    EXPECT_DOUBLE_EQ(vmr.saturation, 1.0);
    EXPECT_DOUBLE_EQ(adjustFromVmr9(128, 0).brightness, 1.0);
}

// mixRect turns a pixel rectangle into fractions of the picture size by integer arithmetic,
// keeping two decimals: a right edge of 639 on 640 gives 63900 / 640 = 99, so 0.99. A picture size
// of 0 must give 0.0, not a division.
TEST(ColorMath, MixRectanglesKeepTwoDecimals) {
    const MixRect half = mixRect(0, 0, 320, 240, 640, 480);
    EXPECT_FLOAT_EQ(half.left, 0.0f);
    EXPECT_FLOAT_EQ(half.right, 0.5f);
    EXPECT_FLOAT_EQ(half.bottom, 0.5f);
    const MixRect odd = mixRect(1, 1, 639, 479, 640, 480);
    EXPECT_FLOAT_EQ(odd.left, 0.0f);   // 100 / 640 = 0
    EXPECT_FLOAT_EQ(odd.right, 0.99f); // 63900 / 640 = 99
    EXPECT_FLOAT_EQ(odd.bottom, 0.99f);
    const MixRect none = mixRect(10, 10, 20, 20, 0, 0); // no picture size: no division by 0
    EXPECT_FLOAT_EQ(none.right, 0.0f);
}
