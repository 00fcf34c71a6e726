// The hand-over between the background loader and the window thread.
#include "playlist/PlaylistSet.h"

namespace orvel::playlist {

LoaderSnapshot PlaylistSet::TakeLoaderSnapshot() const {
    std::lock_guard lock(mutex_);
    LoaderSnapshot snapshot;
    snapshot.slot = currentTab_;
    const auto& entries = slots_[static_cast<std::size_t>(currentTab_)].entries;
    snapshot.paths.reserve(entries.size());
    for (const auto& e : entries)
        snapshot.paths.push_back(e.path);
    return snapshot;
}

void PlaylistSet::PostLoaderResults(std::vector<LoaderResult> results) {
    if (results.empty())
        return;
    std::lock_guard lock(resultsMutex_);
    if (results_.empty()) {
        results_ = std::move(results);
        return;
    }
    results_.insert(results_.end(), std::make_move_iterator(results.begin()),
                    std::make_move_iterator(results.end()));
}

int PlaylistSet::ApplyLoaderResults() {
    std::vector<LoaderResult> results;
    {
        std::lock_guard lock(resultsMutex_);
        results.swap(results_);
    }
    int changed = 0;
    {
        std::lock_guard lock(mutex_);
        for (auto& r : results) {
            // A row removed, moved or changed since the pass read it has no result: its path no
            // longer matches, and the rows added meanwhile asked for another pass anyway.
            if (r.slot < 0 || r.slot > lastIndex_)
                continue;
            auto& entries = slots_[static_cast<std::size_t>(r.slot)].entries;
            if (r.row < 0 || static_cast<std::size_t>(r.row) >= entries.size())
                continue;
            PlaylistEntry& e = entries[static_cast<std::size_t>(r.row)];
            if (e.path != r.path)
                continue;
            e.title = std::move(r.title);
            if (r.lengthText)
                e.lengthText = std::move(*r.lengthText);
            if (r.lengthSeconds)
                e.lengthSeconds = *r.lengthSeconds;
            ++changed;
        }
    }
    if (changed > 0)
        Notify(kRowsChanged);
    return changed;
}

} // namespace orvel::playlist
