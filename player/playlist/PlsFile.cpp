// PLS playlists.
#include "core/media/MediaText.h"
#include "orvel/platform/AtomicFile.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/PlsDocument.h"
#include "playlist/TextLines.h"

#include <algorithm>
#include <filesystem>

namespace orvel::playlist {

ReadReport ParsePls(std::string_view text, std::vector<PlaylistEntry>& rows) {
    ReadReport report;
    detail::PlsDocument doc;
    doc.Parse(text);
    const int declared = doc.ReadInt("NumberOfEntries", -1);
    if (declared < 1)
        return report;
    // Entries are read up to the declared count, but never past the highest one present, however
    // large the count claims to be.
    const int count =
        static_cast<int>(std::min(static_cast<std::size_t>(declared), doc.HighestEntry()));
    for (int n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        const std::string_view path = doc.View("File" + number).value_or(std::string_view());
        const std::string_view title = doc.View("Title" + number).value_or(std::string_view());
        const int seconds = doc.ReadInt("Length" + number, -1);
        if (media::HasLineBreak(path)) {
            report.skipped.push_back("Entry " + number + ": the path holds a line break");
            continue;
        }
        rows.push_back(MakeEntry(std::string(path), title, seconds));
    }
    return report;
}

ReadReport ReadPls(const std::string& file, std::vector<PlaylistEntry>& rows) {
    std::string bytes;
    if (!detail::ReadWholeFile(file, bytes))
        return {}; // a PLS file that does not exist adds nothing
    return ParsePls(bytes, rows);
}

bool WritePls(const std::string& file, const std::vector<PlaylistEntry>& rows, std::string* error) {
    detail::PlsDocument doc;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        std::string bytes;
        if (!detail::ReadWholeFile(file, bytes)) {
            if (error)
                *error = "Can not read " + file;
            return false;
        }
        doc.Parse(bytes);
    }
    int n = 0;
    for (const auto& row : rows) {
        if (media::HasLineBreak(row.path))
            continue;
        const std::string number = std::to_string(++n);
        doc.Set("File" + number, row.path);
        doc.Set("Title" + number, media::CleanTitle(row.title));
        doc.Set("Length" + number, std::to_string(row.lengthSeconds));
    }
    doc.Set("NumberOfEntries", std::to_string(n));
    doc.Set("version", "2");
    return platform::writeFileAtomically(file, doc.Text(), error);
}

} // namespace orvel::playlist
