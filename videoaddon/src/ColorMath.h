#pragma once
// The arithmetic of the picture options, kept apart so it can be checked on its own: what the
// colour controls become in each renderer mode, and where mixed pictures go.
#include "orvel/vexom.h"

namespace orvel::vexom {

// The overlay mixer's colour-control record: brightness 0..10000 (5000 neutral), contrast and
// saturation 0..20000 (10000 neutral), hue in degrees. Integer divisions truncate toward zero.
struct OverlayColors {
    int brightness;
    int contrast;
    int hue;
    int saturation;
};
OverlayColors overlayColors(const VEXOM_COLORCONTROLS& c);

// Parameters of libavfilter's eq and hue filters. Neutral values leave the filters out.
struct PictureAdjust {
    double brightness = 0; // eq: -1..1
    double contrast = 1;   // eq: 0..2 here
    double saturation = 1; // eq: 0..2 here
    double hue = 0;        // hue: degrees
    bool eqNeutral() const { return brightness == 0 && contrast == 1 && saturation == 1; }
    bool hueNeutral() const { return hue == 0; }
};
PictureAdjust adjustFromOverlay(const OverlayColors& o);
// VMR9 mode: brightness (-128..128, shown as -100..100 on the renderer's scale, then clamped) and
// hue only; contrast and saturation keep their neutral values.
PictureAdjust adjustFromVmr9(int brightness, int hue);

// A mixed picture's rectangle as fractions of the first picture (W x H): each edge is
// edge * 100 / size with integer division, then / 100 (two decimals). A size of 0 gives 0.
struct MixRect {
    float left, top, right, bottom;
};
MixRect mixRect(int left, int top, int right, int bottom, int width, int height);

} // namespace orvel::vexom
