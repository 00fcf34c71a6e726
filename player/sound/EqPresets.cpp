/*
 * Reads and writes the presets INI through IniFile. Load rebuilds presets_ from the sections in
 * file order, stops listing at kMaxPresets and counts the remaining sections in unlisted_. SaveAll
 * checks every name, re-reads the file and counts how many names are new. It refuses the whole
 * batch when the file would then exceed kMaxPresets sections; otherwise it writes all values into
 * one IniFile, saves once and reloads.
 */
#include "sound/EqPresets.h"

#include "orvel/platform/Ini.h"
#include "orvel/platform/Paths.h"

namespace orvel::sound {

using platform::IniFile;

namespace {

std::string key(int band) {
    // Bands are 0-based here and 1-based in the file: key(0) is "eq1".
    return "eq" + std::to_string(band + 1);
}

bool storable(const std::string& name) {
    // A name is storable only when CleanName would leave it unchanged.
    return !name.empty() && name == EqPresetFile::CleanName(name);
}

} // namespace

std::string EqPresetFile::DefaultPath() {
    return platform::configFile("pressets.ini");
}

std::string EqPresetFile::CleanName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (const char ch : name) {
        const auto u = static_cast<unsigned char>(ch);
        // Control characters become spaces before trimming, so " [Rock]\t" becomes "(Rock)".
        if (u < 0x20 || u == 0x7F)
            out += ' ';
        else if (ch == '[')
            out += '(';
        else if (ch == ']')
            out += ')';
        else
            out += ch;
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const auto last = out.find_last_not_of(' ');
    return out.substr(first, last - first + 1);
}

bool EqPresetFile::Load() {
    presets_.clear();
    unlisted_ = 0;
    IniFile ini;
    if (!ini.load(path_))
        return false;
    for (const std::string& section : ini.sections()) {
        // A section with an empty name is skipped and not counted in unlisted_.
        if (section.empty())
            continue;
        if (presets_.size() == kMaxPresets) {
            ++unlisted_;
            continue;
        }
        EqPreset p;
        p.name = section;
        for (int b = 0; b < kBandCount; ++b)
            p.values[b] = ClampBand(ini.readInt(section, key(b), 0));
        presets_.push_back(std::move(p));
    }
    return true;
}

int EqPresetFile::Find(const std::string& name) const {
    for (std::size_t i = 0; i < presets_.size(); ++i)
        if (platform::equalsIgnoreCase(presets_[i].name, name))
            return static_cast<int>(i);
    return -1;
}

EqPresetFile::SaveResult EqPresetFile::Save(const std::string& name, const BandPositions& values,
                                            std::string* error) {
    return SaveAll({EqPreset{name, values}}, error);
}

EqPresetFile::SaveResult EqPresetFile::SaveAll(const std::vector<EqPreset>& presets,
                                               std::string* error) {
    auto fail = [&](SaveResult r, std::string why) {
        if (error)
            *error = std::move(why);
        return r;
    };
    for (const EqPreset& p : presets)
        if (!storable(p.name))
            return fail(SaveResult::BadName, "\"" + p.name + "\" cannot be used as a preset name.");
    Load(); // the file as it is now, not as it was when the dialog opened
    std::size_t added = 0;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        bool seen = Find(presets[i].name) >= 0;
        // A name repeated within the batch, in any letter case, counts as new only once.
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = platform::equalsIgnoreCase(presets[j].name, presets[i].name);
        if (!seen)
            ++added;
    }
    // Sections already beyond the list count too. For example, 98 listed + 0 unlisted + 3 new =
    // 101 > 100 gives Full. When added is 0 the batch only overwrites, and it is allowed even if
    // the file is over the limit.
    if (added > 0 && presets_.size() + unlisted_ + added > kMaxPresets)
        return fail(SaveResult::Full, "The preset list holds at most " +
                                          std::to_string(kMaxPresets) +
                                          " presets; remove some from " + path_ + " first.");
    IniFile ini;
    // The load result is ignored, so a missing file starts from an empty INI.
    ini.load(path_);
    for (const EqPreset& p : presets)
        for (int b = 0; b < kBandCount; ++b)
            ini.writeInt(p.name, key(b), ClampBand(p.values[b]));
    std::string why;
    if (!ini.save(path_, &why))
        return fail(SaveResult::WriteFailed, "Can not save the presets to " + path_ + ": " + why);
    // Reloading makes presets_ follow the file as written, including a new section's place at the
    // end.
    Load();
    return SaveResult::Saved;
}

} // namespace orvel::sound
