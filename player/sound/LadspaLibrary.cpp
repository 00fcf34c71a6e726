/*
 * Finds LADSPA plugins and describes them. FindLadspaPlugins walks each folder's .so files.
 * LadspaPluginsOf opens one library through a process-wide handle cache and asks its
 * ladspa_descriptor function for descriptors by index. describe sorts each descriptor's ports into
 * audio in/out and control in/out. A plugin that cannot be used goes into `skipped` with a reason,
 * and the search carries on. defaultAt and clampAt give a control's start value and keep values
 * within its hints at a sample rate.
 */
#include "sound/LadspaLibrary.h"

#include "sound/PluginFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <unordered_map>

namespace orvel::sound {

namespace {

// One dlopen per library for the process, however often the folders are searched.
void* openLibrary(const std::string& path, std::string* why) {
    static std::mutex mutex;
    static std::unordered_map<std::string, void*> open;
    std::lock_guard<std::mutex> lock(mutex);
    // A cached path returns its handle without fresh checks. A failed load is not stored, so it is
    // tried again on the next search.
    if (auto it = open.find(path); it != open.end())
        return it->second;
    if (!IsLoadableObject(path, why))
        return nullptr;
    // RTLD_NOW resolves every symbol now, so a library with unresolved symbols fails here rather
    // than on its first call. RTLD_LOCAL keeps its symbols out of later lookups by other
    // libraries.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        if (why)
            *why = std::string("cannot be loaded: ") + (e ? e : "unknown error");
        return nullptr;
    }
    open.emplace(path, handle);
    return handle;
}

// Describes a descriptor; false (with the reason) when its ports cannot be used here.
bool describe(const LADSPA_Descriptor* d, LadspaPlugin& p, std::string* why) {
    // Without these members the plugin cannot be instantiated, wired or run.
    if (!d->Label || !d->instantiate || !d->connect_port || !d->run || !d->PortDescriptors ||
        !d->PortRangeHints) {
        *why = "incomplete descriptor";
        return false;
    }
    p.descriptor = d;
    p.label = d->Label;
    p.name = d->Name ? d->Name : d->Label;
    for (unsigned long i = 0; i < d->PortCount; ++i) {
        const LADSPA_PortDescriptor pd = d->PortDescriptors[i];
        const bool in = LADSPA_IS_PORT_INPUT(pd), out = LADSPA_IS_PORT_OUTPUT(pd);
        // Each port must be exactly one of input or output, and exactly one of audio or control. A
        // port flagged both input and output fails.
        if (in == out || LADSPA_IS_PORT_AUDIO(pd) == LADSPA_IS_PORT_CONTROL(pd)) {
            *why = "port " + std::to_string(i) + " is neither input nor output, audio nor control";
            return false;
        }
        if (LADSPA_IS_PORT_AUDIO(pd)) {
            (in ? p.audioIn : p.audioOut).push_back(i);
            continue;
        }
        if (out) {
            p.controlOut.push_back(i);
            continue;
        }
        const LADSPA_PortRangeHint& h = d->PortRangeHints[i];
        const LADSPA_PortRangeHintDescriptor hd = h.HintDescriptor;
        LadspaControl c;
        c.port = i;
        c.name = d->PortNames && d->PortNames[i] ? d->PortNames[i] : "Port " + std::to_string(i);
        c.hasLower = LADSPA_IS_HINT_BOUNDED_BELOW(hd);
        c.hasUpper = LADSPA_IS_HINT_BOUNDED_ABOVE(hd);
        // A non-finite bound is stored as 0.
        c.lower = std::isfinite(h.LowerBound) ? h.LowerBound : 0.0f;
        c.upper = std::isfinite(h.UpperBound) ? h.UpperBound : 0.0f;
        c.toggled = LADSPA_IS_HINT_TOGGLED(hd);
        c.integer = LADSPA_IS_HINT_INTEGER(hd);
        c.logarithmic = LADSPA_IS_HINT_LOGARITHMIC(hd);
        c.sampleRate = LADSPA_IS_HINT_SAMPLE_RATE(hd);
        if (c.hasLower && c.hasUpper && c.upper < c.lower)
            std::swap(c.lower, c.upper);
        // Only the default bits of the hint are kept, so the switch in defaultAt can match them.
        c.defaultHint = static_cast<int>(hd & LADSPA_HINT_DEFAULT_MASK);
        p.controls.push_back(c);
    }
    const std::size_t ins = p.audioIn.size(), outs = p.audioOut.size();
    // Mono (1 in, 1 out) and stereo (2 in, 2 out) are accepted. A plugin mixing 2 inputs into 1
    // output is rejected.
    if (ins != outs || (ins != 1 && ins != 2)) {
        *why = std::to_string(ins) + " audio inputs and " + std::to_string(outs) +
               " outputs (wants 1 and 1, or 2 and 2)";
        return false;
    }
    return true;
}

} // namespace

float LadspaControl::defaultAt(unsigned long rate) const {
    const float lo = lowerAt(rate), hi = upperAt(rate);
    // Between the bounds: linear, or geometric for logarithmic ports with positive bounds.
    auto between = [&](float share) {
        // A logarithmic port from 20 to 20000 at "middle" gives exp((ln 20 + ln 20000)/2) ≈ 632.5,
        // where a linear port would give 10010.
        if (logarithmic && lo > 0 && hi > 0)
            return std::exp(std::log(lo) * (1 - share) + std::log(hi) * share);
        return lo * (1 - share) + hi * share;
    };
    float v;
    switch (defaultHint) {
    case LADSPA_HINT_DEFAULT_MINIMUM:
        v = lo;
        break;
    case LADSPA_HINT_DEFAULT_LOW:
        v = between(0.25f);
        break;
    case LADSPA_HINT_DEFAULT_MIDDLE:
        v = between(0.5f);
        break;
    case LADSPA_HINT_DEFAULT_HIGH:
        v = between(0.75f);
        break;
    case LADSPA_HINT_DEFAULT_MAXIMUM:
        v = hi;
        break;
    case LADSPA_HINT_DEFAULT_0:
        v = 0;
        break;
    case LADSPA_HINT_DEFAULT_1:
        v = 1;
        break;
    case LADSPA_HINT_DEFAULT_100:
        v = 100;
        break;
    case LADSPA_HINT_DEFAULT_440:
        v = 440;
        break;
    default: // no default: the lower bound, else the upper, else 0
        v = hasLower ? lo : hasUpper ? hi : 0.0f;
        break;
    }
    // Every default passes through clampAt, so a 440 default on a port bounded 0..100 becomes 100.
    return clampAt(v, rate);
}

float LadspaControl::clampAt(float value, unsigned long rate) const {
    // NaN or infinity becomes 0 before the bounds apply.
    if (!std::isfinite(value))
        value = 0;
    if (hasLower)
        value = std::max(value, lowerAt(rate));
    if (hasUpper)
        value = std::min(value, upperAt(rate));
    if (toggled)
        return value > 0 ? 1.0f : 0.0f;
    if (integer)
        value = std::nearbyint(value);
    return value;
}

std::vector<std::string> LadspaSearchPath() {
    std::vector<std::string> out;
    const char* env = std::getenv("LADSPA_PATH");
    // An unset or empty LADSPA_PATH gives the two usual folders.
    if (!env || !*env)
        return {"/usr/lib/ladspa", "/usr/local/lib/ladspa"};
    std::string all = env;
    std::size_t at = 0;
    // Empty segments are skipped: "/a::/b:" gives {"/a", "/b"}. A value made only of colons gives
    // an empty list, not the defaults.
    while (at <= all.size()) {
        const std::size_t colon = std::min(all.find(':', at), all.size());
        if (colon > at)
            out.push_back(all.substr(at, colon - at));
        at = colon + 1;
    }
    return out;
}

std::vector<LadspaPlugin> LadspaPluginsOf(const std::string& library,
                                          std::vector<SkippedLadspa>* skipped) {
    std::vector<LadspaPlugin> out;
    std::string why;
    void* handle = openLibrary(library, &why);
    if (!handle) {
        if (skipped)
            skipped->push_back({library, why});
        return out;
    }
    auto query = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(handle, "ladspa_descriptor"));
    if (!query) {
        if (skipped)
            skipped->push_back({library, "does not export ladspa_descriptor"});
        return out;
    }
    // A library that never ends its list is cut off rather than walked forever.
    for (unsigned long i = 0; i < 4096; ++i) {
        const LADSPA_Descriptor* d = query(i);
        if (!d)
            break;
        LadspaPlugin p;
        p.library = library;
        p.index = i;
        // A rejected descriptor is reported as "library:Label", or "library:?" when it has no
        // label.
        if (describe(d, p, &why))
            out.push_back(std::move(p));
        else if (skipped)
            skipped->push_back({library + ":" + (d->Label ? d->Label : "?"), why});
    }
    return out;
}

std::vector<LadspaPlugin> FindLadspaPlugins(const std::vector<std::string>& folders,
                                            std::vector<SkippedLadspa>* skipped) {
    std::vector<LadspaPlugin> out;
    for (const std::string& folder : folders)
        for (const std::string& path : FilesIn(folder, "", ".so")) {
            auto found = LadspaPluginsOf(path, skipped);
            std::move(found.begin(), found.end(), std::back_inserter(out));
        }
    return out;
}

} // namespace orvel::sound
