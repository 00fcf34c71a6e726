/*
 * Runs decoded pictures through a libavfilter chain built from PictureSettings: a buffer source,
 * then eq, hue and drawtext as the settings ask, then a buffer sink. process() rebuilds the graph
 * when the settings version or the frame's size or pixel format changes. It returns the input
 * frame untouched when filtering is off or any step fails. The filtered result lands in out_,
 * which is reused, so it is valid only until the next call. The overlay font path is looked up
 * once through fontconfig.
 */
#include "PictureFilter.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

#include <charconv>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <mutex>

namespace orvel::vexom {

namespace {

// Numbers for filter expressions, the same under every locale.
std::string number(double v) {
    // to_chars without a format gives the shortest text that reads back as the same double, always
    // with a dot: 0.1 gives "0.1".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Returns nullptr when the filter is unknown, a base option is refused or init fails. A half-made
// instance stays in the graph until the graph is freed.
AVFilterContext*
addFilter(AVFilterGraph* g, const char* name, const std::map<std::string, std::string>& options,
          const std::map<std::string, std::map<std::string, std::string>>& overrides) {
    const AVFilter* f = avfilter_get_by_name(name);
    if (!f)
        return nullptr;
    AVFilterContext* ctx = avfilter_graph_alloc_filter(g, f, name);
    if (!ctx)
        return nullptr;
    for (const auto& [k, v] : options) {
        if (av_opt_set(ctx, k.c_str(), v.c_str(), AV_OPT_SEARCH_CHILDREN) < 0)
            return nullptr;
    }
    // Overrides for this filter name are applied after the base options and may replace them.
    // Failures here are ignored, unlike failures on the base options.
    if (auto it = overrides.find(name); it != overrides.end()) {
        for (const auto& [k, v] : it->second)
            av_opt_set(ctx, k.c_str(), v.c_str(), AV_OPT_SEARCH_CHILDREN);
    }
    return avfilter_init_str(ctx, nullptr) < 0 ? nullptr : ctx;
}

} // namespace

const std::string& overlayFontFile() {
    static std::string path;
    static std::once_flag once;
    // Resolved once per process. The path stays empty when fontconfig finds no match, and drawtext
    // then gets no fontfile.
    std::call_once(once, [] {
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config)
            return;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        if (pattern) {
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
                FcChar8* file = nullptr;
                // Copied into the string before the match is destroyed, because `file` points into
                // the match.
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
                    path = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        FcConfigDestroy(config);
    });
    return path;
}

PictureFilter::PictureFilter() : out_(av_frame_alloc()) {}

PictureFilter::~PictureFilter() {
    reset();
    av_frame_free(&out_);
}

void PictureFilter::reset() {
    avfilter_graph_free(&graph_);
    src_ = sink_ = nullptr;
}

bool PictureFilter::build(const AVFrame* in, const PictureSettings& s) {
    // The version and frame shape are recorded first, so process() can tell when the graph no
    // longer fits the input.
    reset();
    builtVersion_ = s.version;
    width_ = in->width;
    height_ = in->height;
    format_ = in->format;
    graph_ = avfilter_graph_alloc();
    if (!graph_)
        return false;
    graph_->nb_threads = 1;
    // A missing pixel aspect, with numerator 0, is passed as 1/1.
    const AVRational sar =
        in->sample_aspect_ratio.num > 0 ? in->sample_aspect_ratio : AVRational{1, 1};
    // The source is described from the first frame, so a frame of another size or format needs a
    // rebuild.
    src_ = addFilter(graph_, "buffer",
                     {{"width", std::to_string(in->width)},
                      {"height", std::to_string(in->height)},
                      {"pix_fmt", std::to_string(in->format)},
                      {"time_base", "1/90000"},
                      {"pixel_aspect", std::to_string(sar.num) + "/" + std::to_string(sar.den)}},
                     {});
    sink_ = addFilter(graph_, "buffersink", {}, {});
    if (!src_ || !sink_)
        return false;
    AVFilterContext* last = src_;
    // Links the previous filter's output 0 to next's input 0 and advances. A nullptr from
    // addFilter fails the build.
    auto link = [&](AVFilterContext* next) {
        if (!next || avfilter_link(last, 0, next, 0) < 0)
            return false;
        last = next;
        return true;
    };
    if (s.wantsEq() && !link(addFilter(graph_, "eq",
                                       {{"brightness", number(s.adjust.brightness)},
                                        {"contrast", number(s.adjust.contrast)},
                                        {"saturation", number(s.adjust.saturation)}},
                                       s.overrides)))
        return false;
    if (s.wantsHue() && !link(addFilter(graph_, "hue", {{"h", number(s.adjust.hue)}}, s.overrides)))
        return false;
    if (s.wantsText()) {
        char colour[32];
        std::snprintf(colour, sizeof colour, "0x%06X@0.8", s.overlayRgb & 0xFFFFFFu);
        // Setting expansion to none makes drawtext print the text literally.
        std::map<std::string, std::string> o = {
            {"text", s.overlayText},   {"expansion", "none"}, {"x", number(s.overlayX)},
            {"y", number(s.overlayY)}, {"fontsize", "16"},    {"fontcolor", colour}};
        if (!overlayFontFile().empty())
            o["fontfile"] = overlayFontFile();
        if (!link(addFilter(graph_, "drawtext", o, s.overrides)))
            return false;
    }
    if (!link(sink_))
        return false;
    // Checks the links and negotiates formats; a failure here fails the whole build.
    return avfilter_graph_config(graph_, nullptr) >= 0;
}

AVFrame* PictureFilter::process(AVFrame* in, const PictureSettings& s) {
    // With nothing active, the graph is dropped and frames pass through unchanged.
    if (!s.active()) {
        if (graph_)
            reset();
        return in;
    }
    if (!graph_ || s.version != builtVersion_ || in->width != width_ || in->height != height_ ||
        in->format != format_) {
        failed_ = !build(in, s);
        if (failed_)
            reset();
    }
    if (failed_ || !graph_)
        return in;
    // KEEP_REF leaves the caller's frame intact, so it can still be returned when the sink yields
    // nothing.
    if (av_buffersrc_add_frame_flags(src_, in, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
        return in;
    // The previous output is released before the next one is taken into out_.
    av_frame_unref(out_);
    // If the sink has no frame ready, the unfiltered input is returned instead.
    if (av_buffersink_get_frame(sink_, out_) < 0)
        return in;
    return out_;
}

} // namespace orvel::vexom
