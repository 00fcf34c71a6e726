/*
 * Converts colour controls between renderer scales and places mixed pictures, as pure integer or
 * double arithmetic with clamping and no shared state.
 */
#include "ColorMath.h"

#include <algorithm>

namespace orvel::vexom {

OverlayColors overlayColors(const VEXOM_COLORCONTROLS& c) {
    // Brightness -128..128 maps to 0..10000, e.g. 0 gives 128*10000/256 = 5000 (neutral); contrast
    // 64 gives 64*20000/128 = 10000 (neutral).
    return OverlayColors{(c.brightness + 128) * 10000 / 256, c.contrast * 20000 / 128, c.hue,
                         c.saturation * 20000 / 128};
}

PictureAdjust adjustFromOverlay(const OverlayColors& o) {
    PictureAdjust a;
    // Example: overlay brightness 7500 gives (7500-5000)/5000 = 0.5.
    a.brightness = std::clamp((o.brightness - 5000) / 5000.0, -1.0, 1.0);
    a.contrast = std::clamp(o.contrast / 10000.0, 0.0, 2.0);
    a.saturation = std::clamp(o.saturation / 10000.0, 0.0, 2.0);
    a.hue = std::clamp(o.hue, -180, 180);
    return a;
}

PictureAdjust adjustFromVmr9(int brightness, int hue) {
    PictureAdjust a;
    a.brightness = std::clamp(brightness / 100.0, -1.0, 1.0);
    a.hue = std::clamp(hue, -180, 180);
    return a;
}

MixRect mixRect(int left, int top, int right, int bottom, int width, int height) {
    auto edge = [](int v, int size) {
        // The multiplication is done in long long so v*100 cannot overflow int; e.g. 320 of 640
        // gives 32000/640 = 50, then 0.5.
        return size == 0 ? 0.0f
                         : static_cast<float>(static_cast<long long>(v) * 100 / size) / 100.0f;
    };
    return MixRect{edge(left, width), edge(top, height), edge(right, width), edge(bottom, height)};
}

} // namespace orvel::vexom
