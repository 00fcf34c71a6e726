#pragma once
// The audio library's add-ons loaded at start-up, one row each, as the plug-ins manager lists
// them: the video add-on core/libvexom.so when present, then every plugins/audio_*.so.
#include "orvel/audio.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvel {

struct AudioPluginRow {
    std::string fileName; // name without folder, e.g. "audio_tracker.so"
    std::string formats;  // names of the formats it decodes, joined with ","
    OA_PLUGIN handle = 0; // 0 when it failed to load
};

class AudioPluginTable {
public:
    static constexpr std::size_t kMaxRows = 101;

    // Adds a row; false (and nothing added) when the table is full.
    bool Add(AudioPluginRow row);
    const std::vector<AudioPluginRow>& Rows() const { return rows_; }
    bool Full() const { return rows_.size() >= kMaxRows; }
    // Unloads every add-on that loaded and empties the table.
    void FreeAll();

private:
    std::vector<AudioPluginRow> rows_;
};

// The add-on files to load, in order: `coreFolder` + "libvexom.so" when it exists, then the files
// matching "audio_*.so" of each plug-in folder, by name.
std::vector<std::string> AudioAddOnFiles(const std::string& coreFolder,
                                         const std::vector<std::string>& pluginFolders);

// Loads each file into a row (one that fails keeps a 0 handle), until the table is full.
// Returns how many files found no room.
std::size_t LoadAudioAddOns(const std::vector<std::string>& files, AudioPluginTable& table);

// The formats an add-on declares, by name, joined with "," (formats without a name skipped).
std::string AddOnFormatNames(const OA_PLUGININFO* info);

// The check of the audio library's version: the message when its high word is not 0x0204.
struct AudioVersionProblem {
    std::string caption;
    std::string text;
};
bool AudioVersionAccepted(std::uint32_t version, AudioVersionProblem* problem = nullptr);

} // namespace orvel
