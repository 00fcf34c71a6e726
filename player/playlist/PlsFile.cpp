// PLS playlists.
#include "media/MediaText.h"
#include "orvel/platform/AtomicFile.h"
#include "orvel/platform/Ini.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/TextLines.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace orvel::playlist {
namespace {

constexpr std::string_view kSection = "playlist";

// The highest N of the "FileN", "TitleN" and "LengthN" keys present (N up to 1,000,000).
std::size_t highestEntry(const platform::IniFile& ini) {
    std::size_t highest = 0;
    ini.visitKeys(kSection, [&highest](std::string_view key) {
        for (const std::string_view prefix : {"file", "title", "length"}) {
            // At most 7 digits follow the prefix. The prefix is matched without regard to case,
            // and leading zeros are accepted, so "File01" counts as 1.
            if (key.size() <= prefix.size() || key.size() > prefix.size() + 7 ||
                !platform::equalsIgnoreCase(std::string_view(key).substr(0, prefix.size()), prefix))
                continue;
            std::size_t n = 0;
            const char* first = key.data() + prefix.size();
            const auto [ptr, ec] = std::from_chars(first, key.data() + key.size(), n);
            if (ec == std::errc() && ptr == key.data() + key.size() && n <= 1'000'000)
                highest = std::max(highest, n);
        }
    });
    return highest;
}

} // namespace

ReadReport ParsePls(std::string_view text, std::vector<PlaylistEntry>& rows) {
    ReadReport report;
    platform::IniFile doc;
    doc.parse(text);
    // A missing or non-numeric count gives -1, and then nothing is read, as with 0.
    const int declared = doc.readInt(kSection, "NumberOfEntries", -1);
    if (declared < 1)
        return report;
    // Entries are read up to the declared count, but never past the highest one present, however
    // large the count claims to be.
    const int count =
        static_cast<int>(std::min(static_cast<std::size_t>(declared), highestEntry(doc)));
    for (int n = 1; n <= count; ++n) {
        const std::string number = std::to_string(n);
        // A number missing within the range gives an empty path and title, and seconds of -1.
        const std::string_view path =
            doc.view(kSection, "File" + number).value_or(std::string_view());
        const std::string_view title =
            doc.view(kSection, "Title" + number).value_or(std::string_view());
        const int seconds = doc.readInt(kSection, "Length" + number, -1);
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
    // An unreadable file gives a default report and no rows.
    if (!detail::ReadWholeFile(file, bytes))
        return {}; // a PLS file that does not exist adds nothing
    return ParsePls(bytes, rows);
}

bool WritePls(const std::string& file, const std::vector<PlaylistEntry>& rows, std::string* error) {
    platform::IniFile doc;
    doc.setLineEnd("\r\n"); // a new file; an existing one keeps its own line ends
    std::error_code ec;
    // An error while checking counts as a missing file, and a fresh document is written.
    if (std::filesystem::exists(file, ec)) {
        std::string bytes;
        if (!detail::ReadWholeFile(file, bytes)) {
            if (error)
                *error = "Can not read " + file;
            return false;
        }
        doc.parse(bytes);
    }
    // Skipped rows leave no gap: with rows A, B (holding a line break) and C, C is written as
    // File2.
    int n = 0;
    for (const auto& row : rows) {
        if (media::HasLineBreak(row.path))
            continue;
        const std::string number = std::to_string(++n);
        doc.writeString(kSection, "File" + number, row.path);
        doc.writeString(kSection, "Title" + number, media::CleanTitle(row.title));
        // Keys of an existing file numbered above n stay in the text. ParsePls ignores them
        // because it reads no further than NumberOfEntries.
        doc.writeInt(kSection, "Length" + number, row.lengthSeconds);
    }
    doc.writeInt(kSection, "NumberOfEntries", n);
    doc.writeString(kSection, "version", "2");
    return doc.save(file, error);
}

} // namespace orvel::playlist
