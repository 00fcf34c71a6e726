#pragma once
// LADSPA plug-ins (ladspa.h from the LADSPA SDK): every library in LADSPA_PATH, or in
// /usr/lib/ladspa and /usr/local/lib/ladspa when it is not set. A plug-in is usable here when it
// has one audio input and one audio output (it runs once per channel) or two of each (it runs on
// each pair of channels). Libraries that cannot be loaded and plug-ins without usable ports are
// left out without harming the others. Loaded libraries stay loaded for the life of the process.
#include <ladspa.h>

#include <string>
#include <vector>

namespace orvel::sound {

// One input control port, with its bounds and default from the port's hints (bounds that
// depend on the sample rate are given at 44100 Hz; see LadspaControl::at).
struct LadspaControl {
    unsigned long port = 0;
    std::string name;
    bool hasLower = false, hasUpper = false;
    float lower = 0, upper = 0; // as declared (times the rate when sampleRate)
    int defaultHint = 0;        // LADSPA_HINT_DEFAULT_* bits
    bool toggled = false, integer = false, logarithmic = false, sampleRate = false;

    // Bounds and default at a sample rate.
    float lowerAt(unsigned long rate) const { return sampleRate ? lower * rate : lower; }
    float upperAt(unsigned long rate) const { return sampleRate ? upper * rate : upper; }
    float defaultAt(unsigned long rate) const;
    // A value kept within the bounds (and whole for integer ports, 0 or 1 when toggled).
    float clampAt(float value, unsigned long rate) const;
};

struct LadspaPlugin {
    std::string library; // path of the .so
    unsigned long index = 0;
    const LADSPA_Descriptor* descriptor = nullptr;
    std::string label, name;
    std::vector<unsigned long> audioIn, audioOut, controlOut;
    std::vector<LadspaControl> controls; // input control ports, in port order
    bool stereo() const { return audioIn.size() == 2; }
    // "<label> (LADSPA)", the DSP manager's line.
    std::string caption() const { return label + " (LADSPA)"; }
};

// The folders searched, in order.
std::vector<std::string> LadspaSearchPath();

struct SkippedLadspa {
    std::string path; // library, or library + ":" + label
    std::string reason;
};

// Every usable plug-in of every library in the folders, libraries by name, plug-ins in their
// library's order.
std::vector<LadspaPlugin> FindLadspaPlugins(const std::vector<std::string>& folders,
                                            std::vector<SkippedLadspa>* skipped = nullptr);

// The plug-ins of one library file.
std::vector<LadspaPlugin> LadspaPluginsOf(const std::string& library,
                                          std::vector<SkippedLadspa>* skipped = nullptr);

} // namespace orvel::sound
