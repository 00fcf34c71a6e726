#pragma once
// What the whole program shares for one run: the settings, the companion library, the command
// line, and the windows once start-up has created them. One instance, owned by start-up.
#include "core/CompanionLibrary.h"
#include "core/Settings.h"

#include <functional>
#include <string>
#include <vector>

namespace orvel {

class TPlayerMain;
class TPlaylistForm;
class TEqualizerForm;
class TVis;

struct PlayerContext {
    TSettings settings;
    CompanionLibrary companion;
    // Files, folders and URLs given on this process's command line, made absolute (URLs as given).
    std::vector<std::string> commandLine;

    TPlayerMain* mainWindow = nullptr;
    TPlaylistForm* playlistWindow = nullptr;
    TEqualizerForm* equalizerWindow = nullptr;
    TVis* visWindow = nullptr;

    // The receivers of a second process's hand-off. The playlist window takes each argument
    // (answering its row count minus one); the main window restores itself.
    std::function<int(const std::string&)> handOverArgument;
    std::function<void()> restoreRequest;
};

// The running program's context; null before start-up and after shutdown.
PlayerContext* playerContext();

} // namespace orvel
