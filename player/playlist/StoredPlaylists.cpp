// The stored playlists ("playlist.spl") and reading playlist files by their extension.
#include "media/Classify.h"
#include "media/MediaText.h"
#include "orvel/platform/AtomicFile.h"
#include "orvel/platform/Paths.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/TextLines.h"

#include <filesystem>

namespace orvel::playlist {
namespace {

// Used so that a missing path line does not swallow the next entry or list marker.
bool StartsEntryOrList(std::string_view line) {
    return line == "NewPL" || line.find("#EXTINF") != std::string_view::npos;
}

} // namespace

ReadReport ParseStoredPlaylists(std::string_view text, std::vector<StoredPlaylist>& lists) {
    ReadReport report;
    // lists may already hold playlists. The playlist limit and the rows-before-the-first-NewPL
    // case are counted from this point.
    const std::size_t firstList = lists.size();
    const auto lines = detail::SplitLines(text);
    bool sawNewPL = false;
    bool full = false; // eleven playlists read: the rest of the file is ignored
    // The 1-based number of the next row in the current playlist, used only for the placeholder
    // check.
    int counter = 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line == "#EXTM3U")
            continue;
        if (line == "NewPL") {
            // The name is the following line, which is consumed. At the end of the text the name
            // is empty.
            const std::string_view name = i + 1 < lines.size() ? lines[++i] : std::string_view();
            counter = 1;
            // Rows before any NewPL created a "Default" playlist, and the first NewPL renames it
            // instead of opening a second. "#EXTINF…", "a.mp3", "NewPL", "Rock" gives one playlist
            // "Rock" holding a.mp3.
            if (!sawNewPL && lists.size() == firstList + 1) {
                // Rows came before the first "NewPL": they belong to this first playlist.
                lists.back().name = media::CleanTitle(name);
            } else if (lists.size() - firstList >= static_cast<std::size_t>(kMaxPlaylists)) {
                if (!full)
                    report.skipped.push_back("Line " + std::to_string(i) +
                                             ": playlists after the eleventh are ignored");
                full = true;
            } else {
                lists.push_back(StoredPlaylist{media::CleanTitle(name), {}});
            }
            sawNewPL = true;
            continue;
        }
        // Any line holding "#EXTINF" anywhere starts an entry. Other lines, including stray paths,
        // are skipped.
        if (line.empty() || line.find("#EXTINF") == std::string_view::npos)
            continue;
        // The 1-based number of the #EXTINF line.
        const std::size_t entryLine = i + 1;
        const auto info = detail::ParseExtInf(line);
        if (!info) {
            // Reported and skipped, with its path line, so that the playlists after it survive
            // the next save.
            report.skipped.push_back(
                "Line " + std::to_string(entryLine) +
                ": the length is not a number: " + media::CleanTitle(line.substr(0, 200)));
            if (i + 1 < lines.size() && !StartsEntryOrList(lines[i + 1]))
                ++i;
            continue;
        }
        // The path line is consumed even when it is empty.
        const std::string_view path = i + 1 < lines.size() ? lines[++i] : std::string_view();
        if (path.empty())
            continue;
        // The third row titled "3." is dropped. counter does not advance, so the next row is
        // compared with the same number.
        if (info->title == std::to_string(counter) + ".")
            continue; // a placeholder title of the row's own number
        if (media::HasLineBreak(path)) {
            report.skipped.push_back("Line " + std::to_string(entryLine) +
                                     ": the path holds a line break");
            continue;
        }
        // Once full, entries are still parsed so that their path lines are consumed, and
        // line-break reports still appear, but rows are dropped.
        if (full)
            continue;
        if (lists.size() == firstList)
            lists.push_back(StoredPlaylist{"Default", {}});
        lists.back().entries.push_back(MakeEntry(std::string(path), info->title, info->seconds));
        ++counter;
    }
    return report;
}

ReadReport ReadStoredPlaylists(const std::string& file, std::vector<StoredPlaylist>& lists) {
    std::string bytes;
    if (!detail::ReadWholeFile(file, bytes))
        return ReadReport::CannotOpen("the stored playlists", file);
    return ParseStoredPlaylists(bytes, lists);
}

std::string StoredPlaylistsText(const PlaylistSet& set) {
    // Always CR LF, whatever the playlists were read with.
    std::string text = "#EXTM3U\r\n";
    // LastIndex is inclusive.
    for (int i = 0; i <= set.LastIndex(); ++i) {
        const Playlist& list = set.Slot(i);
        text += "NewPL\r\n";
        text += media::CleanTitle(list.name);
        text += "\r\n";
        // The rows as in M3U, without its header line.
        text.append(M3uText(list.entries), 9);
    }
    return text;
}

bool WriteStoredPlaylists(const std::string& file, const PlaylistSet& set, std::string* error) {
    return platform::writeFileAtomically(file, StoredPlaylistsText(set), error);
}

std::string StoredPlaylistsFileToRead() {
    const std::string file = platform::storedPlaylistsFile();
    std::error_code ec;
    // An error while checking counts as absent.
    if (std::filesystem::exists(file, ec))
        return file;
    const std::string older = std::string(media::FolderPart(file)) + "playlist.SPL";
    if (std::filesystem::exists(older, ec))
        return older;
    // An empty name makes LoadStoredPlaylists return an empty report.
    return {};
}

ReadReport LoadStoredPlaylists(PlaylistSet& set) {
    const std::string file = StoredPlaylistsFileToRead();
    if (file.empty())
        return {};
    std::vector<StoredPlaylist> lists;
    ReadReport report = ReadStoredPlaylists(file, lists);
    // The set keeps its playlists only when the report is not ok and nothing was read.
    if (report.ok || !lists.empty())
        set.ReplaceAll(std::move(lists));
    return report;
}

bool SaveStoredPlaylists(const PlaylistSet& set, std::string* error) {
    return WriteStoredPlaylists(platform::storedPlaylistsFile(), set, error);
}

ReadReport ReadPlaylistFile(const std::string& file, std::vector<StoredPlaylist>& lists) {
    const std::string ext = media::LowerAscii(media::Extension(file));
    // The extension is lower-cased, so ".SPL" and ".Pls" are recognised too.
    if (ext == ".spl")
        return ReadStoredPlaylists(file, lists);
    // The single playlist is named after the file's base name.
    StoredPlaylist list{std::string(media::BaseName(file)), {}};
    ReadReport report;
    if (ext == ".pls") {
        std::string bytes;
        // Unlike ReadPls, an unreadable .pls file is reported here as an error.
        if (!detail::ReadWholeFile(file, bytes))
            return ReadReport::CannotOpen("the playlist", file);
        report = ParsePls(bytes, list.entries);
    } else if (ext == ".m3u") {
        report = ReadM3u(file, list.entries);
    } else {
        report.ok = false;
        report.error = "Not a playlist file (.pls, .m3u or .spl): " + media::CleanTitle(file);
        return report;
    }
    // The playlist is added even when entries were skipped, holding the rows that were read.
    lists.push_back(std::move(list));
    return report;
}

} // namespace orvel::playlist
