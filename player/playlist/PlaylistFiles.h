#pragma once
// Playlist files: PLS, extended M3U, and the stored playlists ("playlist.spl").
//
// Files are UTF-8 text; lines are written with CR LF and read with CR LF or LF. Paths are kept
// exactly as read (they are not checked for existence); titles lose control characters and
// invalid UTF-8. A path holding a carriage return or line feed is refused, so no row can add
// lines to a file. Every write replaces its file atomically: a failed save leaves the old file.
#include "playlist/PlaylistEntry.h"
#include "playlist/PlaylistSet.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvel::playlist {

struct ReadReport {
    // False when the file could not be opened, or reading stopped at a malformed line; the rows
    // read before it are kept.
    bool ok = true;
    std::string error; // for the user, when !ok
    // Entries that were reported and skipped while reading went on.
    std::vector<std::string> skipped;

    // The report of a file that could not be opened.
    static ReadReport CannotOpen(std::string_view what, const std::string& file);
};

// PLS: section "playlist", entries 1 .. NumberOfEntries but never past the highest entry number
// present; a missing file adds nothing (and is not an error).
ReadReport ReadPls(const std::string& file, std::vector<PlaylistEntry>& rows);
ReadReport ParsePls(std::string_view text, std::vector<PlaylistEntry>& rows);
// Writes File n, Title n and Length n for each row, then NumberOfEntries and version=2. An
// existing file is updated key by key, so its other keys and sections, including entries numbered
// above the new count, stay where they were.
bool WritePls(const std::string& file, const std::vector<PlaylistEntry>& rows,
              std::string* error = nullptr);

// Extended M3U. Plain lines are paths (relative ones resolved against `folder`, which ends in
// "/"); "#EXTINF:seconds,title" lines take the next line as the path, as written. A length that
// is not a number stops the read with an error.
ReadReport ReadM3u(const std::string& file, std::vector<PlaylistEntry>& rows);
ReadReport ParseM3u(std::string_view text, std::string_view folder,
                    std::vector<PlaylistEntry>& rows);
std::string M3uText(const std::vector<PlaylistEntry>& rows);
bool WriteM3u(const std::string& file, const std::vector<PlaylistEntry>& rows,
              std::string* error = nullptr);

// The stored playlists: "#EXTM3U", then per playlist "NewPL", its name and its rows as in M3U.
// At most 11 playlists are read; rows before the first "NewPL" go into the first playlist; a
// malformed entry is reported in `skipped` and reading goes on.
ReadReport ReadStoredPlaylists(const std::string& file, std::vector<StoredPlaylist>& lists);
ReadReport ParseStoredPlaylists(std::string_view text, std::vector<StoredPlaylist>& lists);
std::string StoredPlaylistsText(const PlaylistSet& set);
bool WriteStoredPlaylists(const std::string& file, const PlaylistSet& set,
                          std::string* error = nullptr);

// The stored-playlists file to read: "playlist.spl" in the data folder, or "playlist.SPL" there
// when only that one exists; empty when neither does.
std::string StoredPlaylistsFileToRead();
// Reads the stored playlists into `set` (at window creation). No file is not an error.
ReadReport LoadStoredPlaylists(PlaylistSet& set);
// Writes every playlist to "playlist.spl" in the data folder (at window destruction).
bool SaveStoredPlaylists(const PlaylistSet& set, std::string* error = nullptr);

// Reads a playlist file by its extension (".pls", ".m3u", ".spl"; any letter case), for tools.
ReadReport ReadPlaylistFile(const std::string& file, std::vector<StoredPlaylist>& lists);

} // namespace orvel::playlist
