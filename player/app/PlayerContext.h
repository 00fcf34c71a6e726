#pragma once
// What the whole program shares for one run: the settings, the companion library, the command
// line, and the windows once start-up has created them. One instance, owned by start-up.
#include "app/CompanionLibrary.h"
#include "app/Settings.h"
#include "media/MediaInfo.h"
#include "playlist/PlaylistSet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvel {

class TPlayerMain;
class TPlaylistForm;
class TEqualizerForm;
class TVis;
class PlaybackEngine;

struct PlayerContext {
    TSettings settings;
    CompanionLibrary companion;
    // Files, folders and URLs given on this process's command line, made absolute (URLs as given).
    std::vector<std::string> commandLine;

    // The playlists, drawn and edited by the playlist window, played by the engine; and where
    // the playlist reads titles and lengths (tags, video lengths from the companion library).
    // Both outlive the windows.
    std::unique_ptr<media::MediaInfoSource> mediaInfo;
    std::unique_ptr<playlist::PlaylistSet> playlist;

    TPlayerMain* mainWindow = nullptr;
    TPlaylistForm* playlistWindow = nullptr;
    TEqualizerForm* equalizerWindow = nullptr;
    TVis* visWindow = nullptr;
    // The playback engine, from the main window's creation until just before its destruction.
    PlaybackEngine* engine = nullptr;

    // The receivers of a second process's hand-off. The playlist window takes each argument
    // (answering its row count minus one); the main window restores itself.
    std::function<int(const std::string&)> handOverArgument;
    std::function<void()> restoreRequest;
};

// The running program's context; null before start-up and after shutdown.
PlayerContext* playerContext();

} // namespace orvel
