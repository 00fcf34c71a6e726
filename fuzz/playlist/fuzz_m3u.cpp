// Extended M3U files: any bytes must read without fault, and the rows written out must read back
// unchanged (rows without a title are dropped by the reader, as the format says).
#include "playlist/PlaylistFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace orvel::playlist;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<PlaylistEntry> rows;
    const ReadReport report = ParseM3u(text, "/lists/", rows);
    if (!report.ok && report.error.empty())
        std::abort();
    for (const auto& row : rows)
        if (row.path.find_first_of("\r\n") != std::string::npos ||
            row.title.find_first_of("\r\n") != std::string::npos)
            std::abort();

    std::vector<PlaylistEntry> back;
    if (!ParseM3u(M3uText(rows), "/other/", back).ok)
        std::abort();
    std::size_t j = 0;
    for (const auto& row : rows) {
        if (row.title.empty() || row.path.empty())
            continue;
        if (j >= back.size() || back[j].path != row.path || back[j].title != row.title ||
            back[j].lengthSeconds != row.lengthSeconds)
            std::abort();
        ++j;
    }
    if (j != back.size())
        std::abort();
    return 0;
}
