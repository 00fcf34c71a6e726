#pragma once
// Adding media to the shown playlist: the folder scan, dropped files, the Add Files and Add
// Folder results. The dialogs themselves belong to the playlist window, which calls these with
// what the user chose. All run on the window thread.
#include "playlist/PlaylistFiles.h"
#include "playlist/PlaylistSet.h"

#include <functional>
#include <string>
#include <vector>

namespace orvel::playlist {

// Called for each folder as the scan enters it (the window can keep itself responsive); return
// false to stop the scan.
using ScanProgress = std::function<bool(const std::string& folder)>;

// The supported media files (audio or video by extension) of a folder: its own files first, in
// name order, then, when recursive, those of each subfolder in name order. Folders whose name
// begins with "." are skipped, and links to folders are not followed; unreadable folders are
// passed over.
std::vector<std::string> ScanFolder(const std::string& folder, bool recursive,
                                    const ScanProgress& progress = {});

// What a drop adds: each item whose fourth character from the end is "." (a three-letter
// extension) is taken as a file, anything else is scanned as a folder; then only supported
// media remain (so dropped ".pls" and ".m3u" files are ignored).
std::vector<std::string> DroppedMedia(const std::vector<std::string>& items,
                                      const ScanProgress& progress = {});

// The playlist window's start-up: the stored playlists are read, the command-line arguments
// added (each one replaces the shown playlist, so the last remains, selected), the first play
// request is marked pending and a shuffle order is made. The report tells of a stored-playlists
// file that could not be read or had entries skipped; when it could not be read, the caller
// should not save over it at exit.
ReadReport StartUp(PlaylistSet& set, const std::vector<std::string>& arguments);

// A drop on the playlist window: appends DroppedMedia(items) in order and asks the loader for a
// pass. Returns the number of rows added.
int DropFiles(PlaylistSet& set, const std::vector<std::string>& items,
              const ScanProgress& progress = {});

// The files chosen in the Add Files dialog, appended in their order (not filtered by type;
// ".pls" and ".m3u" files are read as playlists); then a new shuffle order and a loader pass.
// False when a playlist file could not be read (`error` says why); the other files are added.
bool AddFiles(PlaylistSet& set, const std::vector<std::string>& files,
              std::string* error = nullptr);

// The folder chosen in the Add Folder chooser (empty when cancelled): scanned recursively and
// appended; a new shuffle order and a loader pass follow in both cases. Returns rows added.
int AddFolder(PlaylistSet& set, const std::string& folder, const ScanProgress& progress = {});

} // namespace orvel::playlist
