// PLS playlists.
#include "core/media/MediaText.h"
#include "orvel/platform/AtomicFile.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/PlsDocument.h"
#include "playlist/TextLines.h"

#include <algorithm>
#include <filesystem>

namespace orvel::playlist {
namespace {

// The entry number of a "fileN", "titleN" or "lengthN" key written the way lookups spell it
// (decimal without leading zeros), 0 for any other key.
int EntryNumber(const std::string& lowerKey) {
    for (std::string_view prefix : {"file", "title", "length"}) {
        if (lowerKey.size() <= prefix.size() || lowerKey.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string_view digits = std::string_view(lowerKey).substr(prefix.size());
        if (digits.front() == '0' ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return 0;
        const auto n = detail::ParseInt(digits);
        return n ? *n : 0;
    }
    return 0;
}

} // namespace

ReadReport ParsePls(std::string_view text, std::vector<PlaylistEntry>& rows) {
    ReadReport report;
    detail::PlsDocument doc;
    doc.Parse(text);
    const int declared = doc.ReadInt("NumberOfEntries", -1);
    if (declared < 1)
        return report;
    // Entries are read up to the declared count, but never past the highest one present, however
    // large the count claims to be.
    int highest = 0;
    for (const auto& key : doc.Keys())
        highest = std::max(highest, EntryNumber(key));
    const int count = std::min(declared, highest);
    for (int n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        std::string path = doc.Value("File" + number).value_or(std::string());
        const std::string title = doc.Value("Title" + number).value_or(std::string());
        const int seconds = doc.ReadInt("Length" + number, -1);
        if (media::HasLineBreak(path)) {
            report.skipped.push_back("Entry " + number + ": the path holds a line break");
            continue;
        }
        rows.push_back(MakeEntry(std::move(path), title, seconds));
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
