/*
 * Builds playlist rows and turns play-mode flags into their stored text and back. Repeat wins over
 * Shuffle when both flags are set. Reading a setting always adds Advance, and any unknown text
 * gives Advance alone.
 */
#include "playlist/PlaylistEntry.h"

#include "media/Classify.h"
#include "media/Format.h"
#include "media/MediaText.h"

namespace orvel::playlist {

PlaylistEntry MakeEntry(std::string path, std::string_view title, int seconds) {
    PlaylistEntry e;
    e.path = std::move(path);
    e.title = media::CleanTitle(title);
    e.lengthText = media::LengthText(seconds);
    e.lengthSeconds = seconds;
    return e;
}

PlaylistEntry NewFileEntry(std::string path) {
    PlaylistEntry e;
    // The title is taken from the path before the path is moved into the entry.
    e.title = media::CleanTitle(media::FileName(path));
    e.path = std::move(path);
    return e;
}

std::string PlayModeSettingText(std::uint8_t flags) {
    if (flags & kRepeat)
        return "repeat";
    if (flags & kShuffle)
        return "shuffle";
    return "normal";
}

std::uint8_t PlayModeFromSetting(std::string_view text) {
    if (text == "shuffle")
        return kAdvance | kShuffle;
    if (text == "repeat")
        return kAdvance | kRepeat;
    return kAdvance;
}

} // namespace orvel::playlist
