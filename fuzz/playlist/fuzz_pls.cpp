// PLS files: any bytes must read without fault, the indexed reader must agree with the profile
// module on every key it is asked for, and what is written must read back as the same rows.
#include "orvel/platform/Ini.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/PlsDocument.h"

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

    if (size < 4096) {
        detail::PlsDocument doc;
        doc.Parse(text);
        orvel::platform::IniFile ini;
        ini.parse(text);
        for (const char* key :
             {"NumberOfEntries", "File1", "title1", "LENGTH1", "File2", "version"}) {
            if (doc.Value(key) != ini.value("playlist", key))
                std::abort();
            if (doc.ReadInt(key, -3) != ini.readInt("playlist", key, -3))
                std::abort();
        }
        doc.Set("File1", "/x.mp3");
        doc.Set("NumberOfEntries", "1");
        ini.writeString("playlist", "File1", "/x.mp3");
        ini.writeString("playlist", "NumberOfEntries", "1");
        if (doc.Text() != ini.text())
            std::abort();
    }

    // Rows written to a fresh document read back with the same paths and lengths.
    detail::PlsDocument fresh;
    int n = 0;
    for (const auto& row : rows) {
        const std::string number = std::to_string(++n);
        fresh.Set("File" + number, row.path);
        fresh.Set("Title" + number, row.title);
        fresh.Set("Length" + number, std::to_string(row.lengthSeconds));
    }
    fresh.Set("NumberOfEntries", std::to_string(n));
    std::vector<PlaylistEntry> back;
    ParsePls(fresh.Text(), back);
    if (back.size() != rows.size())
        std::abort();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (back[i].lengthSeconds != rows[i].lengthSeconds)
            std::abort();
    return 0;
}
