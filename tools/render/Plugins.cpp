/*
 * Turns plug-in text from the command line into LADSPA plug-ins attached to an audio stream, and
 * loads equalizer presets. `ParseLadspaSpec` splits text into an optional library, a label and
 * PORT=VALUE settings. `LadspaChain::Add` then finds a matching plug-in, applies the settings to a
 * shared set of control values and attaches a run to the stream. The chain keeps both the values
 * and the run alive for as long as it exists. `LoadPreset` reads one named preset's band positions
 * from a presets file, and `DefaultPresetsFile` works out that file's usual location.
 */
#include "Plugins.h"

#include "sound/EqPresets.h"

#include "orvel/platform/Paths.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace orvel::render {

using namespace orvel::sound;

namespace {

// Keeps empty fields; e.g. "a::b" gives {"a", "", "b"}, and empty text gives {""}.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = text.find(by, at);
        out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            return out;
        at = next + 1;
    }
}

// A wanted name containing '/' must equal the whole path, compared element by element without
// resolving links. Otherwise the file name must match, with or without ".so"; e.g. "amp" matches
// "/usr/lib/ladspa/amp.so".
bool sameLibrary(const std::string& path, const std::string& wanted) {
    if (wanted.find('/') != std::string::npos)
        return std::filesystem::path(path) == std::filesystem::path(wanted);
    const std::string name = std::filesystem::path(path).filename().string();
    return name == wanted || name == wanted + ".so";
}

} // namespace

// E.g. "amp.so:amp_mono:Gain=2,1=0.5" splits into three parts. The last one holds '=', so it
// becomes the settings ("Gain", 2) and ("1", 0.5), leaving library "amp.so" and label "amp_mono".
// A single part is never read as settings, so "x=1" alone is a label.
bool ParseLadspaSpec(const std::string& text, LadspaSpec& out, std::string* why) {
    out = {};
    std::vector<std::string> parts = split(text, ':');
    if (parts.size() > 1 && parts.back().find('=') != std::string::npos) {
        for (const std::string& setting : split(parts.back(), ',')) {
            const std::size_t eq = setting.find('=');
            char* end = nullptr;
            const std::string value = eq == std::string::npos ? "" : setting.substr(eq + 1);
            // `*end` must be the terminator, so trailing text such as "2dB" is rejected. NaN and
            // infinities are rejected too.
            const double v = std::strtod(value.c_str(), &end);
            if (eq == std::string::npos || eq == 0 || value.empty() || *end != '\0' ||
                !std::isfinite(v)) {
                *why = "bad setting \"" + setting + "\" (PORT=VALUE)";
                return false;
            }
            out.settings.emplace_back(setting.substr(0, eq), static_cast<float>(v));
        }
        parts.pop_back();
    }
    if (parts.size() == 2) {
        out.library = parts[0];
        out.label = parts[1];
    } else if (parts.size() == 1) {
        out.label = parts[0];
    }
    // Fails when more than two parts remain, as in "a:b:c", or when the label is empty. ":amp" is
    // accepted with an empty library.
    if (parts.size() > 2 || out.label.empty()) {
        *why = "\"" + text + "\" is not [LIBRARY:]LABEL[:PORT=VALUE,...]";
        return false;
    }
    return true;
}

// A library containing '/' is loaded directly; any other value searches every plug-in on the
// search path. The first candidate with the right label and a matching library wins.
bool LadspaChain::Add(OA_CHANNEL stream, const LadspaSpec& spec, std::string* why) {
    std::vector<LadspaPlugin> candidates;
    if (spec.library.find('/') != std::string::npos)
        candidates = LadspaPluginsOf(spec.library);
    else
        candidates = FindLadspaPlugins(LadspaSearchPath());
    const LadspaPlugin* plugin = nullptr;
    for (const LadspaPlugin& p : candidates)
        if (p.label == spec.label &&
            (spec.library.empty() || sameLibrary(p.library, spec.library))) {
            plugin = &p;
            break;
        }
    if (!plugin) {
        std::string where;
        for (const std::string& f : LadspaSearchPath())
            where += (where.empty() ? "" : ":") + f;
        *why = "no usable LADSPA plug-in \"" + spec.label + "\"" +
               (spec.library.empty() ? "" : " in " + spec.library) + " (searched " + where + ")";
        return false;
    }
    OA_CHANNELINFO info{};
    // The stream's rate is used for the control values, for `clampAt` and for the run.
    OA_ChannelGetInfo(stream, &info);
    auto values = std::make_shared<LadspaControlValues>(*plugin, info.freq);
    for (const auto& [port, value] : spec.settings) {
        // A setting names a control by its name or by its port number. The loop does not stop at a
        // match, so if several controls match, the last one is used.
        std::size_t found = plugin->controls.size();
        for (std::size_t i = 0; i < plugin->controls.size(); ++i) {
            const LadspaControl& c = plugin->controls[i];
            if (c.name == port || std::to_string(c.port) == port)
                found = i;
        }
        if (found == plugin->controls.size()) {
            std::string names;
            for (const LadspaControl& c : plugin->controls)
                names += "\n  " + std::to_string(c.port) + " \"" + c.name + "\"";
            *why = spec.label + " has no input control \"" + port +
                   "\"; it has:" + (names.empty() ? " none" : names);
            return false;
        }
        values->set(found, plugin->controls[found].clampAt(value, info.freq));
    }
    // The run and the chain share the same values object. Both are kept only after the attach
    // succeeds; on failure the run is destroyed when the method returns.
    auto run = std::make_unique<LadspaRun>(*plugin, info.freq, info.chans, values);
    if (!run->ok() || !AttachLadspaRun(stream, *run, 0)) {
        *why = spec.label + " could not be started";
        return false;
    }
    values_.push_back(std::move(values));
    runs_.push_back(std::move(run));
    return true;
}

// Fails with a reason if the file cannot be loaded or has no preset of that name.
bool LoadPreset(const std::string& file, const std::string& name, BandPositions& out,
                std::string* why) {
    EqPresetFile presets(file);
    if (!presets.Load()) {
        *why = "cannot read the presets file " + file;
        return false;
    }
    const int i = presets.Find(name);
    if (i < 0) {
        *why = "no preset \"" + name + "\" in " + file;
        return false;
    }
    out = presets.presets()[static_cast<std::size_t>(i)].values;
    return true;
}

// Temporarily points the program folder two `parent_path` steps up so that `dataFolder()` resolves
// from there, then sets it back to empty. With a trailing slash the first step only drops the
// slash; e.g. "/a/b/tools/" becomes "/a/b/".
std::string DefaultPresetsFile() {
    std::filesystem::path tools(platform::programFolder());
    platform::setProgramFolder(tools.parent_path().parent_path().string() + "/");
    const std::string path = platform::dataFolder() + "configs/pressets.ini";
    platform::setProgramFolder({});
    return path;
}

} // namespace orvel::render
