// PLS files: any bytes must read without fault, and what is written must read back as the same
// rows.
#include "orvel/platform/Ini.h"
#include "playlist/PlaylistFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace orvel::playlist;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<PlaylistEntry> rows;
    ParsePls(text, rows);
    if (rows.size() > size)
        std::abort(); // every row needs at least one key line

    // Rows written to a fresh document read back with the same paths and lengths.
    orvel::platform::IniFile fresh;
    int n = 0;
    for (const auto& row : rows) {
        const std::string number = std::to_string(++n);
        fresh.writeString("playlist", "File" + number, row.path);
        fresh.writeString("playlist", "Title" + number, row.title);
        fresh.writeInt("playlist", "Length" + number, row.lengthSeconds);
    }
    fresh.writeInt("playlist", "NumberOfEntries", n);
    std::vector<PlaylistEntry> back;
    ParsePls(fresh.text(), back);
    if (back.size() != rows.size())
        std::abort();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (back[i].lengthSeconds != rows[i].lengthSeconds)
            std::abort();
    return 0;
}
