#pragma once
// The picture options as a libavfilter chain run on each shown picture: colour controls (eq,
// hue) and the text overlay (drawtext), plus any option values set in the options dialog. The
// chain is built with each filter's options set one by one, never from a text the user wrote:
// the overlay text cannot change what the chain does.
#include "ColorMath.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
}

#include <cstdint>
#include <map>
#include <string>

namespace orvel::vexom {

struct PictureSettings {
    PictureAdjust adjust;
    bool overlayOn = false;
    std::string overlayText;
    float overlayX = 0, overlayY = 0;
    uint32_t overlayRgb = 0xFFFFFF; // 0xRRGGBB
    // From the options dialog: filter name ("eq", "hue", "drawtext") -> option -> value.
    std::map<std::string, std::map<std::string, std::string>> overrides;
    uint64_t version = 0;

    bool wantsEq() const { return !adjust.eqNeutral() || overrides.count("eq"); }
    bool wantsHue() const { return !adjust.hueNeutral() || overrides.count("hue"); }
    bool wantsText() const { return overlayOn && !overlayText.empty(); }
    bool active() const { return wantsEq() || wantsHue() || wantsText(); }
};

// The font the overlay is drawn with (fontconfig's match for a sans-serif face); empty if none.
const std::string& overlayFontFile();

class PictureFilter {
public:
    PictureFilter();
    ~PictureFilter();
    PictureFilter(const PictureFilter&) = delete;
    PictureFilter& operator=(const PictureFilter&) = delete;

    // The filtered picture (owned by this object, valid until the next call), or `in` itself
    // when nothing is to be done or the chain cannot be built.
    AVFrame* process(AVFrame* in, const PictureSettings& settings);

private:
    bool build(const AVFrame* in, const PictureSettings& settings);
    void reset();
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* src_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFrame* out_ = nullptr;
    uint64_t builtVersion_ = ~0ull;
    int width_ = 0, height_ = 0, format_ = -1;
    bool failed_ = false;
};

} // namespace orvel::vexom
