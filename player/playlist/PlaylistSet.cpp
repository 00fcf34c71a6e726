// Rows, selection and tabs of the playlist model.
#include "playlist/PlaylistSet.h"

#include "media/Classify.h"
#include "media/MediaText.h"
#include "playlist/PlaylistFiles.h"

#include <algorithm>
#include <filesystem>

namespace orvel::playlist {

// Playlist 0 gets its name at construction, since it always exists.
PlaylistSet::PlaylistSet() : shuffle_(std::make_unique<TUSShuffle>(-1)) {
    slots_[0].name = "Default";
}

void PlaylistSet::SetMediaInfo(media::MediaInfoSource* info) {
    info_ = info;
    windowReader_.reset();
}

const Playlist& PlaylistSet::Slot(int index) const {
    // An out-of-range index reads the nearest existing playlist instead of outside the array.
    return slots_[static_cast<std::size_t>(std::clamp(index, 0, lastIndex_))];
}

const PlaylistEntry* PlaylistSet::Entry(int row) const {
    return ValidRow(row) ? &Shown().entries[static_cast<std::size_t>(row)] : nullptr;
}

PlaylistEntry* PlaylistSet::EntryMut(int row) {
    return ValidRow(row) ? &ShownMut().entries[static_cast<std::size_t>(row)] : nullptr;
}

std::string PlaylistSet::TabCaption(int index) const {
    // Slot 0's caption is fixed, whatever name it holds.
    if (index == 0)
        return "Default";
    return Slot(index).name;
}

int PlaylistSet::FirstSelected() const {
    const auto& rows = Shown().entries;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].selected)
            return static_cast<int>(i);
    return -1;
}

int PlaylistSet::FindPath(const std::string& path) const {
    const auto& rows = Shown().entries;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].path == path)
            return static_cast<int>(i);
    return -1;
}

void PlaylistSet::Notify(unsigned changes) {
    // An empty change mask or a missing listener sends nothing.
    if (listener_ && changes != 0)
        listener_->PlaylistChanged(changes);
}

void PlaylistSet::KickLoader() {
    if (kick_)
        kick_();
}

// ---- Adding and removing ----

void PlaylistSet::InsertRows(std::vector<PlaylistEntry> rows, int position) {
    // No notification is sent here; the callers send it. For example, with current entry 4 and 2
    // rows inserted at position 4, the current entry becomes 6.
    if (rows.empty())
        return;
    const int count = RowCount();
    // Any position outside 0 .. RowCount(), such as -1, appends.
    if (position < 0 || position > count)
        position = count;
    {
        std::lock_guard lock(mutex_);
        auto& entries = ShownMut().entries;
        entries.insert(entries.begin() + position, std::make_move_iterator(rows.begin()),
                       std::make_move_iterator(rows.end()));
    }
    // The entry being played stays marked: it moves down with every row inserted at or above it.
    if (currentEntry_ >= 0 && position <= currentEntry_)
        currentEntry_ += static_cast<int>(rows.size());
}

bool PlaylistSet::AddOne(const std::string& path, int position, int* inserted, std::string* error) {
    *inserted = 0;
    // The error text is optional; a refused path inserts nothing.
    if (media::HasLineBreak(path)) {
        if (error)
            *error = "A path holding a line break cannot be added: " + media::CleanTitle(path);
        return false;
    }
    const std::string ext = media::LowerAscii(media::Extension(path));
    // The extension is lowercased, so ".M3U" is read as a list too.
    if (ext == ".pls" || ext == ".m3u") {
        std::vector<PlaylistEntry> rows;
        // Rows read before a failure are still inserted below; the error is then reported along
        // with them.
        const ReadReport report = ext == ".pls" ? ReadPls(path, rows) : ReadM3u(path, rows);
        // The list's rows go where a file's row would, so mixed additions keep their order.
        *inserted = static_cast<int>(rows.size());
        InsertRows(std::move(rows), position);
        if (!report.ok && error)
            *error = report.error;
        return report.ok;
    }
    std::vector<PlaylistEntry> one;
    one.push_back(NewFileEntry(path));
    InsertRows(std::move(one), position);
    *inserted = 1;
    return true;
}

bool PlaylistSet::AddPath(const std::string& path, int position, std::string* error) {
    int inserted = 0;
    const bool ok = AddOne(path, position, &inserted, error);
    // The loader is kicked and the listener told even when the add failed.
    KickLoader();
    Notify(kRowsChanged | kCurrentChanged);
    return ok;
}

bool PlaylistSet::AddPaths(const std::vector<std::string>& paths, int position,
                           std::string* error) {
    bool ok = true;
    for (const auto& path : paths) {
        int inserted = 0;
        std::string why;
        if (!AddOne(path, position, &inserted, &why)) {
            ok = false;
            // Only the first failure's text is kept, while later paths are still added.
            if (error && error->empty())
                *error = why;
        }
        // Position 3 followed by an ".m3u" of 4 rows puts the next path at 7; -1 keeps appending.
        if (position >= 0)
            position += inserted;
    }
    if (!paths.empty())
        KickLoader();
    Notify(kRowsChanged | kCurrentChanged);
    return ok;
}

void PlaylistSet::AppendEntries(std::vector<PlaylistEntry> entries) {
    if (entries.empty())
        return;
    // Titles are cleaned only when they need it.
    for (auto& e : entries)
        if (!media::IsCleanTitle(e.title))
            e.title = media::CleanTitle(e.title);
    InsertRows(std::move(entries), -1);
    Notify(kRowsChanged);
}

void PlaylistSet::ClearPlaylist() {
    {
        std::lock_guard lock(mutex_);
        auto& entries = ShownMut().entries;
        entries.clear();
        // shrink_to_fit releases the emptied playlist's memory.
        entries.shrink_to_fit();
    }
    // topRow_ becomes -1 here; NormalizeTopRow raises it to 0 before the next paint. CurrentPath
    // is kept.
    currentEntry_ = previousEntry_ = topRow_ = anchorRow_ = -1;
    Notify(kRowsChanged | kCurrentChanged | kSelectionChanged | kScrollChanged);
}

void PlaylistSet::RemoveRows(std::vector<int> rows) {
    const int count = RowCount();
    // A flag per row absorbs duplicates and any order of the given rows.
    std::vector<bool> remove(static_cast<std::size_t>(count), false);
    bool any = false;
    for (int r : rows)
        if (r >= 0 && r < count)
            any = remove[static_cast<std::size_t>(r)] = true;
    if (!any)
        return;
    // The entry being played keeps its mark: when it goes, the mark goes (previousEntry keeps
    // it); otherwise it moves up with every row removed above it.
    unsigned changes = kRowsChanged | kSelectionChanged;
    if (currentEntry_ >= 0 && currentEntry_ < count) {
        if (remove[static_cast<std::size_t>(currentEntry_)]) {
            previousEntry_ = currentEntry_;
            currentEntry_ = -1;
        } else {
            // The current entry moves up by the number of removed rows before it: current 5 with
            // rows 1, 3 and 7 removed becomes 3.
            currentEntry_ -=
                static_cast<int>(std::count(remove.begin(), remove.begin() + currentEntry_, true));
        }
        changes |= kCurrentChanged;
    }
    {
        std::lock_guard lock(mutex_);
        auto& entries = ShownMut().entries;
        std::size_t out = 0;
        // Kept rows move forward in one pass and keep their order; resize then drops the tail.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (remove[i])
                continue;
            if (out != i)
                entries[out] = std::move(entries[i]);
            ++out;
        }
        entries.resize(out);
    }
    Notify(changes);
}

void PlaylistSet::RemoveSelected() {
    std::vector<int> rows;
    const auto& entries = Shown().entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].selected)
            rows.push_back(static_cast<int>(i));
    RemoveRows(std::move(rows));
}

void PlaylistSet::CropSelected() {
    // Invert, remove the selected rows, invert again: the rows that were selected remain.
    std::vector<int> rows;
    // The unselected rows are the ones removed.
    const auto& entries = Shown().entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].selected)
            rows.push_back(static_cast<int>(i));
    RemoveRows(std::move(rows));
}

int PlaylistSet::RemoveMissing() {
    std::vector<int> rows;
    const auto& entries = Shown().entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The error_code overload reports failures without throwing; stream URLs are never regular
        // files and are removed too.
        std::error_code ec;
        if (entries[i].path.empty() || !std::filesystem::is_regular_file(entries[i].path, ec))
            rows.push_back(static_cast<int>(i));
    }
    // The count is taken before the vector is moved away.
    const int n = static_cast<int>(rows.size());
    RemoveRows(std::move(rows));
    return n;
}

// ---- Selection ----

void PlaylistSet::SelectAll() {
    {
        std::lock_guard lock(mutex_);
        for (auto& e : ShownMut().entries)
            e.selected = true;
    }
    Notify(kSelectionChanged);
}

void PlaylistSet::SelectNone() {
    {
        std::lock_guard lock(mutex_);
        for (auto& e : ShownMut().entries)
            e.selected = false;
    }
    Notify(kSelectionChanged);
}

void PlaylistSet::InvertSelection() {
    {
        std::lock_guard lock(mutex_);
        for (auto& e : ShownMut().entries)
            e.selected = !e.selected;
    }
    Notify(kSelectionChanged);
}

void PlaylistSet::SelectOnly(int row) {
    // Row -1 clears every flag. No notification is sent; callers send it.
    std::lock_guard lock(mutex_);
    auto& entries = ShownMut().entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].selected = static_cast<int>(i) == row;
}

void PlaylistSet::SelectRange(int from, int to) {
    // The range may be given in either order; it adds to the selection without clearing it.
    if (from > to)
        std::swap(from, to);
    from = std::max(from, 0);
    // The ends are clamped: from 7 to 2 on 5 rows selects 2 to 4.
    to = std::min(to, RowCount() - 1);
    std::lock_guard lock(mutex_);
    auto& entries = ShownMut().entries;
    for (int i = from; i <= to; ++i)
        entries[static_cast<std::size_t>(i)].selected = true;
}

int PlaylistSet::SelectFirst() {
    if (RowCount() == 0)
        return -1;
    SelectOnly(0);
    Notify(kSelectionChanged);
    return 0;
}

int PlaylistSet::SelectPrevious() {
    const int first = FirstSelected();
    // With no selection, row 1 is treated as first selected, so row 0 gets selected and 1 is
    // returned.
    const int r = first < 0 ? 1 : first;
    if (r <= 0 || r - 1 >= RowCount())
        return -1;
    SelectOnly(r - 1);
    Notify(kSelectionChanged);
    // Returns the row that was first selected, not the newly selected one.
    return r;
}

int PlaylistSet::SelectNext() {
    // With no selection FirstSelected gives -1, so row 0 is selected.
    const int r = FirstSelected() + 1;
    if (r >= RowCount())
        return -1;
    SelectOnly(r);
    Notify(kSelectionChanged);
    return r;
}

void PlaylistSet::SelectionClick(int row, bool ctrl, bool shift) {
    if (!ValidRow(row))
        return;
    // Without a valid anchor, the clicked row serves as one.
    const int anchor = ValidRow(anchorRow_) ? anchorRow_ : row;
    if (ctrl && shift) {
        SelectRange(anchor, row);
    } else if (shift) {
        // Shift-clicks leave the anchor where it is, so repeated Shift-clicks keep extending from
        // the same row.
        SelectOnly(-1);
        SelectRange(anchor, row);
    } else if (ctrl) {
        {
            std::lock_guard lock(mutex_);
            auto& e = ShownMut().entries[static_cast<std::size_t>(row)];
            e.selected = !e.selected;
        }
        // A Ctrl-click moves the anchor to the flipped row, whether it turned on or off.
        anchorRow_ = row;
    } else {
        SelectOnly(row);
        anchorRow_ = row;
    }
    Notify(kSelectionChanged);
}

// ---- Tabs ----

void PlaylistSet::SetCurrentTab(int index) {
    {
        std::lock_guard lock(mutex_);
        // Out-of-range indexes are clamped into 0 .. lastIndex_; topRow_ and the current entry are
        // not reset.
        currentTab_ = index < 0 ? 0 : std::min(index, lastIndex_);
    }
    Notify(kTabsChanged | kRowsChanged);
}

bool PlaylistSet::NewPlaylist(std::string_view name) {
    // kMaxPlaylists bounds slots_, so no playlist can be created past the last slot.
    if (lastIndex_ + 1 >= kMaxPlaylists)
        return false;
    {
        std::lock_guard lock(mutex_);
        ++lastIndex_;
        auto& slot = slots_[static_cast<std::size_t>(lastIndex_)];
        slot.name = media::CleanTitle(name);
        // The new slot is emptied so it starts with no rows.
        slot.entries.clear();
        currentTab_ = lastIndex_;
    }
    topRow_ = 0;
    Notify(kTabsChanged | kRowsChanged | kScrollChanged);
    return true;
}

void PlaylistSet::RenamePlaylist(std::string_view name) {
    {
        std::lock_guard lock(mutex_);
        // Playlist 0 can be renamed, but TabCaption still shows "Default" for it.
        ShownMut().name = media::CleanTitle(name);
    }
    Notify(kTabsChanged);
}

bool PlaylistSet::ClosePlaylist() {
    if (currentTab_ == 0)
        return false;
    {
        std::lock_guard lock(mutex_);
        // Closing tab 1 of 4 moves slots 2 and 3 one to the left, resets slot 3 and leaves
        // lastIndex_ at 2.
        for (int i = currentTab_; i < lastIndex_; ++i)
            slots_[static_cast<std::size_t>(i)] =
                std::move(slots_[static_cast<std::size_t>(i + 1)]);
        slots_[static_cast<std::size_t>(lastIndex_)] = Playlist{};
        --lastIndex_;
        currentTab_ = 0;
    }
    topRow_ = 0;
    Notify(kTabsChanged | kRowsChanged | kScrollChanged);
    return true;
}

void PlaylistSet::ReplaceAll(std::vector<StoredPlaylist> lists) {
    // Stored playlists beyond the slot count are dropped.
    if (lists.size() > static_cast<std::size_t>(kMaxPlaylists))
        lists.resize(static_cast<std::size_t>(kMaxPlaylists));
    {
        std::lock_guard lock(mutex_);
        for (auto& slot : slots_)
            slot = Playlist{};
        // Slot 0 is named "Default" here; the loop below renames it when a stored list exists.
        slots_[0].name = "Default";
        for (std::size_t i = 0; i < lists.size(); ++i) {
            slots_[i].name = media::CleanTitle(lists[i].name);
            slots_[i].entries = std::move(lists[i].entries);
            for (auto& e : slots_[i].entries)
                if (!media::IsCleanTitle(e.title))
                    e.title = media::CleanTitle(e.title);
        }
        // An empty input still leaves playlist 0, empty.
        lastIndex_ = lists.empty() ? 0 : static_cast<int>(lists.size()) - 1;
        currentTab_ = std::min(currentTab_, lastIndex_);
    }
    // Row indexes of the old playlists mean nothing in the new ones, so the current, previous and
    // anchor rows are cleared.
    currentEntry_ = previousEntry_ = anchorRow_ = -1;
    topRow_ = 0;
    Notify(kTabsChanged | kRowsChanged | kCurrentChanged | kSelectionChanged | kScrollChanged);
}

} // namespace orvel::playlist
