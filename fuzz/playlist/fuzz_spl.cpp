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
