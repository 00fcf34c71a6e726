#pragma once
// One playlist row, one playlist tab, and the play-mode flags.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::playlist {

// The player keeps at most this many playlists (slots 0 to 10); slot 0 always exists.
inline constexpr int kMaxPlaylists = 11;

struct PlaylistEntry {
    std::string path;               // file path or URL (a stream when it begins with "http")
    std::string title;              // display title, free of control characters
    std::string lengthText;         // "%.2d:%.2d", empty when unknown, "Radio" for a stream
    std::int32_t lengthSeconds = 0; // 0 when never determined; -1 allowed from playlist files
    bool selected = false;
};

// A row as the playlist readers make it: the title cleaned of control characters, the length
// text from the seconds (empty when negative).
PlaylistEntry MakeEntry(std::string path, std::string_view title, int seconds);
// A row for a path the user adds: title = file name with extension, no length yet.
PlaylistEntry NewFileEntry(std::string path);

struct Playlist {
    std::string name; // tab caption; slot 0 is always shown as "Default"
    std::vector<PlaylistEntry> entries;
};

// PlayMode flags. Advance is set at every start-up and never cleared; at the end of a track
// Shuffle is tested first, then Repeat, then Advance.
enum PlayModeFlag : std::uint8_t { kAdvance = 1, kShuffle = 2, kRepeat = 4 };

// The stored "PlayMode" setting: "repeat" when Repeat is set, else "shuffle" when Shuffle is set,
// else "normal".
std::string PlayModeSettingText(std::uint8_t flags);
// Flags at start-up: Advance, plus Shuffle for "shuffle" or Repeat for "repeat".
std::uint8_t PlayModeFromSetting(std::string_view text);

} // namespace orvel::playlist
