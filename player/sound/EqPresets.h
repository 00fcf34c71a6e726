#pragma once
// The equalizer presets file, configs/pressets.ini: one section per preset (the section name is
// the preset's name) holding "eq1" ... "eq18", the positions of band sliders 1 to 18. Names and
// keys match without regard to letter case; a missing or unreadable value reads 0 and values are
// clamped to the sliders' range. The list holds at most kMaxPresets presets: sections past that
// are kept in the file but not listed.
//
// Reading never writes. Saving re-reads the file, changes only the saved section and replaces the
// file atomically, so a failed save leaves the old file whole.
#include "sound/EqualizerChain.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvel::sound {

struct EqPreset {
    std::string name;
    BandPositions values{};
};

class EqPresetFile {
public:
    static constexpr std::size_t kMaxPresets = 100;

    explicit EqPresetFile(std::string path) : path_(std::move(path)) {}

    // configs/pressets.ini of the folder the player writes to.
    static std::string DefaultPath();

    // Reads the list afresh. A missing or unreadable file gives an empty list (and false).
    bool Load();
    const std::vector<EqPreset>& presets() const { return presets_; }
    // Sections found beyond the list's capacity at the last Load.
    std::size_t unlisted() const { return unlisted_; }
    // Index in the list of the preset with this name (case-insensitive), or -1.
    int Find(const std::string& name) const;

    enum class SaveResult {
        Saved,
        BadName,     // empty, or holding a character a section name cannot carry
        Full,        // a new name while the list already holds kMaxPresets presets
        WriteFailed, // the file could not be written (the old one is unchanged)
    };
    // Writes the positions under `name` (creating the section, or replacing its values in
    // place so the preset keeps its place in the list), then reloads the list.
    SaveResult Save(const std::string& name, const BandPositions& values,
                    std::string* error = nullptr);
    // Saves several presets in one write: all of them or, when they do not fit in the list or
    // a name is bad, none (the reason in `error`).
    SaveResult SaveAll(const std::vector<EqPreset>& presets, std::string* error = nullptr);

    // A name as it can be stored: control characters become spaces, "[" and "]" (which would
    // end a section header) become "(" and ")", blanks at both ends go. May be empty.
    static std::string CleanName(const std::string& name);

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::vector<EqPreset> presets_;
    std::size_t unlisted_ = 0;
};

} // namespace orvel::sound
