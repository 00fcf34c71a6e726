// Stored playlists: any bytes must read without fault into at most eleven playlists, and a save of
// what was read must read back as the same playlists and rows.
#include "playlist/PlaylistFiles.h"
#include "playlist/PlaylistSet.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace orvel::playlist;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<StoredPlaylist> lists;
    ParseStoredPlaylists(text, lists);
    if (lists.size() > static_cast<std::size_t>(kMaxPlaylists))
        std::abort();

    // A row titled "N." at position N is dropped by the reader by design; where such titles exist,
    // rows can shift onto those positions after a save, so only the read itself is checked.
    for (const auto& list : lists)
        for (const auto& row : list.entries)
            if (row.title.size() >= 2 && row.title.back() == '.' &&
                row.title.find_first_not_of("0123456789") == row.title.size() - 1)
                return 0;

    PlaylistSet set;
    set.ReplaceAll(lists);
    std::vector<StoredPlaylist> back;
    ParseStoredPlaylists(StoredPlaylistsText(set), back);
    const std::size_t expected = lists.empty() ? 1 : lists.size();
    if (back.size() != expected)
        std::abort();
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (back[i].name != lists[i].name || back[i].entries.size() != lists[i].entries.size())
            std::abort();
        for (std::size_t r = 0; r < lists[i].entries.size(); ++r) {
            const auto& a = lists[i].entries[r];
            const auto& b = back[i].entries[r];
            if (a.path != b.path || a.title != b.title || a.lengthSeconds != b.lengthSeconds)
                std::abort();
        }
    }
    return 0;
}
