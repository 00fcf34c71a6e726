// Extended M3U playlists.
#include "media/Classify.h"
#include "media/MediaText.h"
#include "orvel/platform/AtomicFile.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/TextLines.h"

namespace orvel::playlist {

// Messages number lines from 1 (i + 1). The header is skipped only on an exact "#EXTM3U" line.
ReadReport ParseM3u(std::string_view text, std::string_view folder,
                    std::vector<PlaylistEntry>& rows) {
    ReadReport report;
    const auto lines = detail::SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line == "#EXTM3U")
            continue;
        // "#EXTINF" anywhere in a line, not only at its start, makes it an info line.
        if (line.find("#EXTINF") == std::string_view::npos) {
            // A plain line is a path; one without a folder part lies beside the list. Blank
            // lines and other comments count as paths too.
            std::string path = media::FolderPart(line).empty()
                                   ? std::string(folder) + std::string(line)
                                   : std::string(line);
            if (media::HasLineBreak(path)) {
                report.skipped.push_back("Line " + std::to_string(i + 1) +
                                         ": the path holds a line break");
                continue;
            }
            // The raw line becomes the title through MakeEntry's cleaning. The length text is
            // cleared because 0 seconds would otherwise show "00:00".
            PlaylistEntry row = MakeEntry(std::move(path), line, 0);
            row.lengthText.clear();
            rows.push_back(std::move(row));
            continue;
        }
        const auto info = detail::ParseExtInf(line);
        // A bad length ends the whole read with ok false; rows pushed before it stay in `rows`.
        // The quoted line is cut to 200 bytes and cleaned so the message carries no line breaks or
        // invalid UTF-8.
        if (!info) {
            report.ok = false;
            report.error = "The length in line " + std::to_string(i + 1) +
                           " is not a number: " + media::CleanTitle(line.substr(0, 200));
            return report;
        }
        // The next line is the path, taken as written.
        const std::string_view path = i + 1 < lines.size() ? lines[++i] : std::string_view();
        // The path line was consumed by ++i, so an entry with an empty title drops its path, and
        // that path is not read as a plain row.
        if (path.empty() || info->title.empty())
            continue;
        if (media::HasLineBreak(path)) {
            // i now points at the path line, so the number reported is the path's line.
            report.skipped.push_back("Line " + std::to_string(i + 1) +
                                     ": the path holds a line break");
            continue;
        }
        rows.push_back(MakeEntry(std::string(path), info->title, info->seconds));
    }
    return report;
}

ReadReport ReadReport::CannotOpen(std::string_view what, const std::string& file) {
    ReadReport report;
    report.ok = false;
    // The file name passes through CleanTitle so the message carries no control characters.
    report.error = "Can not open " + std::string(what) + ": " + media::CleanTitle(file);
    return report;
}

ReadReport ReadM3u(const std::string& file, std::vector<PlaylistEntry>& rows) {
    std::string bytes;
    if (!detail::ReadWholeFile(file, bytes))
        return ReadReport::CannotOpen("the playlist", file);
    return ParseM3u(bytes, media::FolderPart(file), rows);
}

// Rows whose path holds a line break are left out, and titles are cleaned, so each row stays
// exactly one info line and one path line. The 96 bytes per row only sizes the reserve.
std::string M3uText(const std::vector<PlaylistEntry>& rows) {
    std::string text = "#EXTM3U\r\n";
    text.reserve(rows.size() * 96);
    for (const auto& row : rows) {
        if (media::HasLineBreak(row.path))
            continue;
        text += "#EXTINF:";
        text += std::to_string(row.lengthSeconds);
        text += ',';
        text += media::CleanTitle(row.title);
        text += "\r\n";
        text += row.path;
        text += "\r\n";
    }
    return text;
}

bool WriteM3u(const std::string& file, const std::vector<PlaylistEntry>& rows, std::string* error) {
    // The whole text is built first, so the file is replaced in one atomic write.
    return platform::writeFileAtomically(file, M3uText(rows), error);
}

} // namespace orvel::playlist
