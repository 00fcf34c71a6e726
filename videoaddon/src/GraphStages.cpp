// The pipeline's stages as the filter list shows them, and their options dialogs.
#include "Graph.h"
#include "GraphParts.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/opt.h>
}

namespace orvel::vexom {

namespace {

// Builds the list of pipeline stages shown to the user and the option rows behind each one.
// stages() derives the rows from the current sources, the audio decoder and the renderer mode.
// stageOptions() and showStageOptions() take an index into that same list, so both rebuild it and
// depend on its order. Picture option rows are read from temporary libavfilter eq and hue
// instances loaded with the values in force. The apply callback checks each changed option on
// another temporary filter before storing it in the presenter's overrides. codecName gives the
// codec's name, or "?" when the context or codec is missing.
std::string codecName(const AVCodecContext* ctx) {
    return ctx && ctx->codec && ctx->codec->name ? ctx->codec->name : "?";
}

// The options of the picture filter `name` as they are set now, editable where the filter
// takes changes while running.
std::vector<OptionRow> filterRows(const char* name,
                                  const std::map<std::string, std::string>& values, bool editable) {
    std::vector<OptionRow> rows;
    const AVFilter* f = avfilter_get_by_name(name);
    // The graph exists only to own a filter instance whose private options can be read. Freeing it
    // at the end also frees ctx.
    AVFilterGraph* g = f ? avfilter_graph_alloc() : nullptr;
    AVFilterContext* ctx = g ? avfilter_graph_alloc_filter(g, f, name) : nullptr;
    if (ctx && ctx->priv) {
        // Values are set one at a time and failures are ignored, so an unknown key or a bad value
        // leaves that option at its default in the returned rows.
        for (const auto& [k, v] : values)
            av_opt_set(ctx->priv, k.c_str(), v.c_str(), 0);
        // Only options flagged as filtering parameters become rows, and `editable` is passed
        // straight through.
        rows = readOptions(ctx->priv, AV_OPT_FLAG_FILTERING_PARAM, editable);
    }
    avfilter_graph_free(&g);
    return rows;
}

// True when `value` is one `option` of filter `name` takes.
bool filterAccepts(const std::string& name, const std::string& option, const std::string& value) {
    const AVFilter* f = avfilter_get_by_name(name.c_str());
    AVFilterGraph* g = f ? avfilter_graph_alloc() : nullptr;
    // Each check uses a fresh instance, so only this one option differs from the filter's
    // defaults, and values accepted earlier play no part.
    AVFilterContext* ctx = g ? avfilter_graph_alloc_filter(g, f, name.c_str()) : nullptr;
    // Expressions are checked when the filter starts, not when the option is set.
    const bool ok = ctx && ctx->priv &&
                    av_opt_set(ctx->priv, option.c_str(), value.c_str(), 0) >= 0 &&
                    avfilter_init_str(ctx, nullptr) >= 0;
    // Freeing the graph frees ctx too, whether init succeeded or not.
    avfilter_graph_free(&g);
    return ok;
}

// Formats with %g, which keeps six significant digits: 0.1 gives "0.1" and 1234567 gives
// "1.23457e+06". Any comma decimal separator is then replaced by a dot.
std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    std::string s = buf;
    for (char& c : s)
        if (c == ',')
            c = '.'; // whatever the locale says
    return s;
}

} // namespace

// Row order is one source row per slot, each followed by its video decoder row when the slot has
// video, then the audio decoder, the picture path and the audio renderer. stageOptions maps
// indices back to slots using the first part of this order.
std::vector<Graph::Stage> Graph::stages() const {
    std::vector<Stage> v;
    const MediaSource* first = sources_.empty() ? nullptr : sources_.front()->source.get();
    for (const auto& s : sources_) {
        // When dvd_ is set, every source row is named "DVD Navigator", not only the first.
        v.push_back({dvd_ ? "DVD Navigator" : "File Source", true});
        if (s->video)
            v.push_back({"Video Decoder (" + codecName(s->video->context()) + ")", true});
    }
    if (renderer_.decoder())
        v.push_back({"Audio Decoder (" + codecName(renderer_.decoder()) + ")", true});
    // The picture path appears when a picture source is set or the first source has a picture
    // stream. Without a picture source it is a single row with no options page.
    if (first && (pictureSource_ || first->pictureInfo())) {
        if (!pictureSource_) {
            v.push_back({"NULL renderer", false});
        } else if (mode_ == RendererMode::Default) {
            v.push_back({"Infinite Tee Filter", false});
            v.push_back({"Video Renderer", true});
        } else if (mode_ == RendererMode::Overlay) {
            v.push_back({"VEXOM OVERLAY", true});
            v.push_back({"Video Renderer", true});
        } else {
            v.push_back({"VEXOM VMR9", true});
        }
    }
    if (renderer_.decoder())
        v.push_back({"VEXOM AUDIO RENDERER", true});
    return v;
}

// Returns an empty StageOptions, with no title and no rows, for an index outside the list.
StageOptions Graph::stageOptions(int index) {
    const auto list = stages();
    StageOptions o;
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return o;
    const std::string& name = list[static_cast<size_t>(index)].name;
    o.title = name;
    // Which source a "File Source" or "Video Decoder" row belongs to.
    int k = -1;
    const Slot* slot = nullptr;
    for (const auto& s : sources_) {
        if (++k == index) {
            slot = s.get();
            break;
        }
        if (s->video && ++k == index) {
            slot = s.get();
            break;
        }
    }
    if (name == "File Source" || name == "DVD Navigator") {
        // The first source shows the stored sourceRows_. Other sources read their format context's
        // decoding options as read-only rows.
        o.rows = slot == sources_.front().get()
                     ? sourceRows_
                     : readOptions(slot->source->format(), AV_OPT_FLAG_DECODING_PARAM, false);
    } else if (name.rfind("Video Decoder", 0) == 0) {
        // The decoder feeding the picture shows the stored videoRows_. Other decoders read their
        // codec context's options as read-only rows.
        o.rows = slot == pictureSource_
                     ? videoRows_
                     : readOptions(slot->video->context(), AV_OPT_FLAG_DECODING_PARAM, false);
    } else if (name.rfind("Audio Decoder", 0) == 0) {
        o.rows = audioRows_;
    } else if (name == "VEXOM AUDIO RENDERER") {
        o.rows = resamplerRows_;
    } else if (name == "Video Renderer") {
        o.rows = scalerRows_;
    } else if (name == "VEXOM OVERLAY" || name == "VEXOM VMR9") {
        // Without a presenter, the rows show the default PictureSettings values.
        const PictureSettings s = presenter_ ? presenter_->picture() : PictureSettings{};
        // Starts from the adjust values, then lets any stored overrides for that filter replace or
        // add keys, so the dialog shows what the filter is given.
        auto values = [&](const char* filter, std::map<std::string, std::string> v) {
            if (auto it = s.overrides.find(filter); it != s.overrides.end())
                for (const auto& [a, b] : it->second)
                    v[a] = b;
            return v;
        };
        auto eq = filterRows("eq",
                             values("eq", {{"brightness", number(s.adjust.brightness)},
                                           {"contrast", number(s.adjust.contrast)},
                                           {"saturation", number(s.adjust.saturation)}}),
                             true);
        auto hue = filterRows("hue", values("hue", {{"h", number(s.adjust.hue)}}), true);
        o.rows.insert(o.rows.end(), eq.begin(), eq.end());
        o.rows.insert(o.rows.end(), hue.begin(), hue.end());
        // Held weakly so the callback does nothing once the presenter is gone. In that case it
        // returns an empty refused list.
        std::weak_ptr<Presenter> p = presenter_;
        o.apply = [p](const std::map<std::string, std::string>& changed) {
            std::vector<std::string> refused;
            auto pr = p.lock();
            if (!pr)
                return refused;
            PictureSettings s = pr->picture();
            for (const auto& [key, value] : changed) {
                // Keys have the form "filter.option". A key without a dot is used whole, both as
                // the filter name and as the option name.
                const auto dot = key.find('.');
                const std::string filter = key.substr(0, dot);
                const std::string option = dot == std::string::npos ? key : key.substr(dot + 1);
                // Each change is checked on its own temporary filter, and accepted changes go into
                // the local copy of the settings.
                if (filterAccepts(filter, option, value))
                    s.overrides[filter][option] = value;
                else
                    refused.push_back(option + " = " + value);
            }
            // All or nothing: one refused value keeps every change away from the presenter. The
            // caller receives the refused entries as "option = value" strings.
            if (refused.empty())
                pr->setPicture(s);
            return refused;
        };
    }
    return o;
}

// Returns false without opening anything when the index is outside the list or the stage has no
// pages.
bool Graph::showStageOptions(int index, void* parent) {
    const auto list = stages();
    if (index < 0 || static_cast<size_t>(index) >= list.size() ||
        !list[static_cast<size_t>(index)].hasPages)
        return false;
    showOptionsDialog(parent, stageOptions(index));
    return true;
}

} // namespace orvel::vexom
