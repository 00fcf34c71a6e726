#pragma once
// Small helpers shared by the playlist tests.
#include "playlist/PlaylistSet.h"

#include <optional>
#include <string>
#include <vector>

namespace orvel::playlist::test {

// Records what the engine was asked to play.
class RecordingPlayer final : public PlaybackStarter {
public:
    explicit RecordingPlayer(PlaylistSet& set) : set_(set) {}
    std::optional<int> PlayCurrent() override {
        played.push_back(set_.CurrentPath());
        set_.SyncCurrentToPath(); // what the engine does once the stream started
        return length;
    }
    std::vector<std::string> played;
    std::optional<int> length;

private:
    PlaylistSet& set_;
};

class RecordingListener final : public PlaylistListener {
public:
    void PlaylistChanged(unsigned changes) override {
        all |= changes;
        ++calls;
    }
    unsigned all = 0;
    int calls = 0;
};

// A set whose shown playlist holds the given paths.
inline void Fill(PlaylistSet& set, const std::vector<std::string>& paths) {
    set.ClearPlaylist();
    set.AddPaths(paths, -1);
}

inline std::vector<std::string> Paths(const PlaylistSet& set) {
    std::vector<std::string> out;
    for (const auto& e : set.Shown().entries)
        out.push_back(e.path);
    return out;
}

inline std::vector<int> Selected(const PlaylistSet& set) {
    std::vector<int> out;
    for (int i = 0; i < set.RowCount(); ++i)
        if (set.Entry(i)->selected)
            out.push_back(i);
    return out;
}

} // namespace orvel::playlist::test
