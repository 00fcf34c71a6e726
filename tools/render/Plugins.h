#pragma once
// orvel-render's plug-ins and presets: LADSPA plug-ins given as [LIBRARY:]LABEL[:PORT=VALUE,...],
// a DSP plug-in of the Winamp layout given by its file, and equalizer presets by name.
#include "sound/DspPluginHost.h"
#include "sound/EqualizerChain.h"

#include <memory>
#include <string>
#include <vector>

namespace orvel::render {

struct LadspaSpec {
    std::string library; // file name or path, "" for any
    std::string label;
    std::vector<std::pair<std::string, float>> settings; // port name or number, value
};

// Parses "[LIBRARY:]LABEL[:PORT=VALUE,PORT=VALUE...]". False with the reason.
bool ParseLadspaSpec(const std::string& text, LadspaSpec& out, std::string* why);

// The LADSPA plug-ins of a run, each with its own instances, hooked onto one stream in order.
class LadspaChain {
public:
    // Finds, configures and attaches the plug-in. False with the reason.
    bool Add(OA_CHANNEL stream, const LadspaSpec& spec, std::string* why);

private:
    std::vector<std::shared_ptr<sound::LadspaControlValues>> values_;
    std::vector<std::unique_ptr<sound::LadspaRun>> runs_;
};

// The 18 slider positions of a preset. False with the reason (file missing, no such preset).
bool LoadPreset(const std::string& file, const std::string& name, sound::BandPositions& out,
                std::string* why);
// configs/pressets.ini of the player whose tools/ folder holds this program.
std::string DefaultPresetsFile();

} // namespace orvel::render
