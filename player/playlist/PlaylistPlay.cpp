// The current entry, starting rows, and the play order of the playlist model.
#include "media/Classify.h"
#include "media/Format.h"
#include "media/MediaText.h"
#include "orvel/platform/Paths.h"
#include "playlist/PlaylistSet.h"

namespace orvel::playlist {

void PlaylistSet::SetCurrentEntry(int row) {
    // Rows from -1 to RowCount() - 1 pass; -1 clears the current entry but leaves CurrentPath as
    // it was.
    if (row < -1 || row >= RowCount())
        return;
    // previousEntry_ takes whatever currentEntry_ holds on entry, which Next and Previous set to
    // the target row before calling.
    previousEntry_ = currentEntry_;
    currentEntry_ = row;
    if (row >= 0)
        currentPath_ = Shown().entries[static_cast<std::size_t>(row)].path;
    // The listener sees the new current entry before the file is read; RefreshFromFile then sends
    // its own kRowsChanged.
    Notify(kCurrentChanged);
    if (row >= 0)
        RefreshFromFile(row);
}

// Reads the row's title and length from the file itself, as the entry starts.
void PlaylistSet::RefreshFromFile(int row) {
    // The row's path, title and length are copied first, so each step below that finds nothing
    // leaves that value as the row had it.
    const PlaylistEntry& entry = Shown().entries[static_cast<std::size_t>(row)];
    const std::string path = entry.path;
    std::string title = entry.title;
    int seconds = entry.lengthSeconds;
    // Tags are read only for local audio files; stream URLs skip this step.
    if (!media::IsInternetStream(path) && media::IsAudio(path)) {
        // The tag reader is made on first use and kept; SetMediaInfo drops it so the next call
        // makes one from the new source.
        if (!windowReader_ && info_)
            windowReader_ = info_->NewTagReader();
        if (windowReader_) {
            // A failed read returns before any write or notification.
            if (!windowReader_->ReadFromFile(path))
                return; // the file is gone: the row stays as it was
            seconds = windowReader_->Length();
            const std::string artist = windowReader_->Artist(std::string());
            const std::string tagTitle = windowReader_->Title();
            // Artist and tag title are joined only when both are non-empty; otherwise the row
            // keeps its old title.
            if (!artist.empty() && !tagTitle.empty())
                title = artist + " - " + tagTitle;
        }
    }
    // A video row is always retitled with its file name; its length changes only when a video
    // length reader exists.
    if (media::IsVideo(path)) {
        title = std::string(media::BaseName(path));
        if (media::VideoLengthReader* video = info_ ? info_->Video() : nullptr)
            seconds = video->VideoLength(path);
    }
    {
        // Only the write takes the lock, since the loader reads rows under the same lock.
        std::lock_guard lock(mutex_);
        PlaylistEntry& e = ShownMut().entries[static_cast<std::size_t>(row)];
        e.title = media::CleanTitle(title);
        e.lengthText = media::LengthText(seconds);
        e.lengthSeconds = seconds;
    }
    Notify(kRowsChanged);
}

int PlaylistSet::SyncCurrentToPath() {
    // There is no range or tab check: when the shown playlist holds no row with CurrentPath, the
    // current entry becomes -1.
    currentEntry_ = FindPath(currentPath_);
    Notify(kCurrentChanged);
    return currentEntry_;
}

bool PlaylistSet::SetEntryTitle(int row, std::string_view title) {
    if (!ValidRow(row))
        return false;
    {
        std::lock_guard lock(mutex_);
        // EntryMut cannot return null here because ValidRow passed above.
        EntryMut(row)->title = media::CleanTitle(title);
    }
    Notify(kRowsChanged);
    return true;
}

bool PlaylistSet::SetEntryLength(int row, int seconds) {
    if (!ValidRow(row))
        return false;
    {
        std::lock_guard lock(mutex_);
        PlaylistEntry* e = EntryMut(row);
        // 999 marks a radio row: the text becomes "Radio" and lengthSeconds keeps its previous
        // value.
        if (seconds == 999) {
            e->lengthText = "Radio";
        } else {
            e->lengthText = media::LengthText(seconds);
            e->lengthSeconds = seconds;
        }
    }
    Notify(kRowsChanged);
    return true;
}

bool PlaylistSet::SetStreamTitle(int slot, const std::string& url, std::string_view title) {
    // The slot is checked against lastIndex_, not the shown tab, so rows of hidden playlists can
    // be retitled.
    if (slot < 0 || slot > lastIndex_)
        return false;
    const auto& rows = slots_[static_cast<std::size_t>(slot)].entries;
    std::size_t row = 0;
    // The search reads without the lock; only the write below takes it. Only the first row holding
    // the URL is changed.
    while (row < rows.size() && rows[row].path != url)
        ++row;
    if (row == rows.size())
        return false;
    {
        std::lock_guard lock(mutex_);
        PlaylistEntry& e = slots_[static_cast<std::size_t>(slot)].entries[row];
        e.title = media::CleanTitle(title);
        // lengthSeconds is left untouched; only the text shows "Radio".
        e.lengthText = "Radio";
    }
    Notify(kRowsChanged);
    return true;
}

bool PlaylistSet::PrepareRowForDisplay(int row) {
    const PlaylistEntry* e = Entry(row);
    // Only stream rows are touched; local files return false.
    if (!e || !media::IsInternetStream(e->path))
        return false;
    const bool retitle = e->title == e->path;
    // Nothing is written when the title is already set and the text already reads "Radio", so
    // repeated paints do no work.
    if (!retitle && e->lengthText == "Radio")
        return false;
    // No notification is sent; the return value tells the painting caller the row changed.
    std::lock_guard lock(mutex_);
    PlaylistEntry* m = EntryMut(row);
    if (retitle)
        m->title = "Radio station";
    m->lengthText = "Radio";
    return true;
}

// ---- Starting rows ----

bool PlaylistSet::PlayCurrentRow(int row) {
    // Without a player, nothing starts and the row is left alone.
    if (!player_)
        return false;
    // The engine may move currentEntry_ through SyncCurrentToPath; the row to update was chosen by
    // the caller before this call.
    const std::optional<int> length = player_->PlayCurrent();
    // When the engine reports no length, the row keeps the length it had.
    if (length && ValidRow(row))
        SetEntryLength(row, *length);
    // True whenever a player exists, whether or not a length came back.
    return true;
}

bool PlaylistSet::PlayFromPointer(int rowAtPointer, bool inListArea) {
    // A double-click outside the rows does nothing, except for the first play at start-up.
    if (!inListArea && !startupPending_)
        return false;
    previousEntry_ = currentEntry_;
    // At start-up the pointer row is ignored once, so a current entry restored from settings plays
    // instead.
    if (startupPending_)
        startupPending_ = false;
    else
        currentEntry_ = rowAtPointer;
    // A current entry past the end falls back to the pointer row, or -1 when that row is invalid
    // too.
    if (currentEntry_ >= RowCount())
        currentEntry_ = ValidRow(rowAtPointer) ? rowAtPointer : -1;
    // With no current entry, row 0 plays; for example, a pending start-up with currentEntry_ -1
    // and 5 rows starts row 0.
    if (currentEntry_ < 0 && RowCount() > 0)
        currentEntry_ = 0;
    bool started = false;
    if (currentEntry_ >= 0) {
        const int row = currentEntry_;
        anchorRow_ = row;
        // A plain click selects only this row and sets the anchor to it.
        SelectionClick(row, false, false);
        const PlaylistEntry& e = Shown().entries[static_cast<std::size_t>(row)];
        currentTitle_ = e.title;
        // CurrentPath must be set before PlayCurrentRow, because the engine plays CurrentPath.
        currentPath_ = e.path;
        Notify(kCurrentChanged);
        // The listener called by Notify may change the model, so currentEntry_ is passed only
        // while it is still a valid row.
        PlayCurrentRow(ValidRow(currentEntry_) ? currentEntry_ : row);
        started = true;
    }
    // The first visible row is re-clamped and marked as user-scrolled, so later NormalizeTopRow
    // calls only clamp and stop following the current entry.
    SetTopRowFromUser(topRow_);
    return started;
}

bool PlaylistSet::PlayFirstSelected() {
    const int selected = FirstSelected();
    if (selected < 0)
        return false;
    // With duplicates, the first row holding the path wins: if rows 2 and 5 share a path and row 5
    // is selected, row 2 plays.
    const int row = FindPath(Shown().entries[static_cast<std::size_t>(selected)].path);
    SetCurrentEntry(row);
    return PlayCurrentRow(currentEntry_);
}

bool PlaylistSet::PlayTitle(const std::string& title) {
    const auto& rows = Shown().entries;
    // Titles must match exactly; the first match plays.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].title == title) {
            SetCurrentEntry(static_cast<int>(i));
            return PlayCurrentRow(currentEntry_);
        }
    }
    return false;
}

int PlaylistSet::HandOver(const std::string& path) {
    // An empty path or one holding a line break leaves the playlist as it was; the return is still
    // RowCount() - 1, so -1 for an empty playlist.
    if (path.empty() || media::HasLineBreak(path))
        return RowCount() - 1;
    ClearPlaylist();
    // A ".pls" or ".m3u" path can add many rows; a list with 3 entries returns 2.
    AddPath(path, -1);
    // SelectFirst returns -1 when nothing was added, and then nothing plays.
    if (SelectFirst() == 0) {
        SetCurrentEntry(0);
        PlayCurrentRow(currentEntry_);
    }
    return RowCount() - 1;
}

void PlaylistSet::LoadCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty())
        return;
    for (const auto& argument : arguments) {
        ClearPlaylist();
        // Relative arguments are made absolute before adding. Nothing plays here; only the first
        // row is selected.
        AddPath(platform::absolutePath(argument), -1);
    }
    SelectFirst();
}

void PlaylistSet::RestoreSettings(int playlistIndex, int entryIndex) {
    SetCurrentTab(playlistIndex);
    // The tab is switched first, so the row check uses the row count of the restored playlist.
    if (entryIndex >= 0 && entryIndex < RowCount())
        SetCurrentEntry(entryIndex);
}

// ---- Play order ----

void PlaylistSet::RenewShuffleOrder() {
    // The order is sized by the shown playlist's row count at the time of the call.
    shuffle_ = std::make_unique<TUSShuffle>(RowCount());
}

void PlaylistSet::RenewShuffleOrder(std::uint32_t seed) {
    shuffle_ = std::make_unique<TUSShuffle>(RowCount(), seed);
}

bool PlaylistSet::ShuffleStep(int row, std::uint8_t mode) {
    // A negative row means the shuffle order has no further row.
    if (row < 0 && (mode & kRepeat)) {
        // Shuffle with Repeat: a used-up order starts over with every row.
        shuffle_ = std::make_unique<TUSShuffle>(-1);
        row = shuffle_->Next(RowCount());
    }
    // Without Repeat, a used-up order returns false and the current entry stays as it was.
    if (row < 0)
        return false;
    SetCurrentEntry(row);
    return true;
}

bool PlaylistSet::Next(int engineRow, std::uint8_t mode) {
    if (RowCount() == 0)
        return false;
    if (mode & kShuffle)
        return ShuffleStep(shuffle_->Next(RowCount()), mode);
    // Past the last row SetCurrentEntry does nothing, so CurrentPath (the last entry) plays again.
    currentEntry_ = engineRow + 1;
    SetCurrentEntry(engineRow + 1);
    return true;
}

bool PlaylistSet::Previous(int engineRow, std::uint8_t mode) {
    if (RowCount() == 0)
        return false;
    if (mode & kShuffle)
        return ShuffleStep(shuffle_->Previous(), mode & ~kRepeat);
    // From row 0 there is no previous row; nothing changes.
    if (engineRow - 1 < 0)
        return false;
    currentEntry_ = engineRow - 1;
    SetCurrentEntry(engineRow - 1);
    return true;
}

bool PlaylistSet::EndOfTrack(int engineRow, std::uint8_t mode) {
    // The row count is checked before asking the order for a row, since an empty playlist has
    // nothing to play.
    if (mode & kShuffle)
        return RowCount() > 0 && ShuffleStep(shuffle_->Next(RowCount()), mode);
    if (mode & kRepeat) {
        // Repeat keeps the same row: CurrentPath and the row's text stay as they are, and the
        // listener is still told.
        currentEntry_ = engineRow;
        Notify(kCurrentChanged);
        return true;
    }
    if (mode & kAdvance)
        return Next(engineRow, mode);
    // With no mode flag set, playback stops at the end of the track.
    return false;
}

} // namespace orvel::playlist
