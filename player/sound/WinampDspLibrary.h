#pragma once
// Finding and loading DSP plug-ins of the Winamp layout (include/orvel/dsp.h): "dsp_*.so" files
// of the plug-in folders. A file that is not a shared object for this machine, cannot be loaded,
// lacks the export, has another header version or no module is left out; the others are listed
// whatever happened to it. Loaded plug-ins stay loaded for the life of the process (a module's
// code may still be referenced by windows it opened).
#include "orvel/dsp.h"

#include <string>
#include <vector>

namespace orvel::sound {

struct WinampDspPlugin {
    std::string path;
    std::string description; // the header's, the list's line
    void* handle = nullptr;  // from dlopen
    winampDSPHeader* header = nullptr;
};

struct SkippedPlugin {
    std::string path;
    std::string reason;
};

// Loads one file. False with the reason when it is left out.
bool LoadWinampDsp(const std::string& path, WinampDspPlugin& out, std::string* why);

// Every usable "dsp_*.so" of the folders, folder by folder, names in order. `skipped` (may be
// null) receives the files left out and why.
std::vector<WinampDspPlugin> FindWinampDsps(const std::vector<std::string>& folders,
                                            std::vector<SkippedPlugin>* skipped = nullptr);

} // namespace orvel::sound
