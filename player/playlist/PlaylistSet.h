#pragma once
// The playlist model: every playlist the player knows, which one is shown, which entry plays,
// which rows are selected, and the rules for moving from one entry to the next.
//
// Threads: every operation runs on the window thread, except the three loader hand-over
// functions at the end, which the background loader (TPlaylistThread) calls from its own thread.
// The window thread is the only writer of the playlists; it writes under the model's lock, and
// the loader reads paths under the same lock. The loader's results wait in a queue until the
// window thread applies them (ApplyLoaderResults), so the window never sees a half-updated row.
#include "media/MediaInfo.h"
#include "playlist/PlaylistEntry.h"
#include "playlist/PlaylistListener.h"
#include "playlist/Shuffle.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvel::playlist {

// A playlist read from the stored-playlists file.
struct StoredPlaylist {
    std::string name;
    std::vector<PlaylistEntry> entries;
};

// The paths of one playlist as a loader pass starts.
struct LoaderSnapshot {
    int slot = 0;
    std::vector<std::string> paths;
};

// What a loader pass found for one row.
struct LoaderResult {
    int slot = 0;
    int row = 0;
    std::string path; // the row's path when the pass read it; the result applies only to it
    std::string title;
    std::optional<std::string> lengthText; // kept when empty
    std::optional<int> lengthSeconds;      // kept when empty
};

class PlaylistSet {
public:
    PlaylistSet();
    PlaylistSet(const PlaylistSet&) = delete;
    PlaylistSet& operator=(const PlaylistSet&) = delete;

    // ---- Wiring (all optional) ----
    void SetListener(PlaylistListener* listener) { listener_ = listener; }
    void SetPlayer(PlaybackStarter* player) { player_ = player; }
    void SetMediaInfo(media::MediaInfoSource* info);
    // Asks the background loader for a pass (TPlaylistThread::KickLoader). Called on the window
    // thread after rows were added.
    void SetLoaderKick(std::function<void()> kick) { kick_ = std::move(kick); }
    // Asks the loader for a pass now (every addition does).
    void KickLoader();

    // ---- Reading ----
    int LastIndex() const { return lastIndex_; }
    int PlaylistCount() const { return lastIndex_ + 1; }
    int CurrentTab() const { return currentTab_; }
    const Playlist& Slot(int index) const; // index clamped to 0 .. LastIndex()
    const Playlist& Shown() const { return slots_[static_cast<std::size_t>(currentTab_)]; }
    int RowCount() const { return static_cast<int>(Shown().entries.size()); }
    const PlaylistEntry* Entry(int row) const; // nullptr out of range
    // The tab's caption: "Default" for slot 0, else the playlist's name.
    std::string TabCaption(int index) const;
    int CurrentEntry() const { return currentEntry_; }
    int PreviousEntry() const { return previousEntry_; }
    int TopRow() const { return topRow_; }
    int AnchorRow() const { return anchorRow_; }
    bool UserScrolled() const { return userScrolled_; }
    const std::string& CurrentPath() const { return currentPath_; }
    const std::string& CurrentTitle() const { return currentTitle_; }
    bool StartupPending() const { return startupPending_; }
    void SetStartupPending(bool pending) { startupPending_ = pending; }
    // Lowest selected row, -1 when none.
    int FirstSelected() const;
    // First row of the shown playlist holding `path`, -1 when none.
    int FindPath(const std::string& path) const;

    // ---- Current entry ----
    // Makes `row` current (-1 for none; ignored when below -1 or past the last row), sets
    // CurrentPath and refreshes the row's title and length from the file itself.
    void SetCurrentEntry(int row);
    // What the engine does once it started CurrentPath: the current entry becomes the first row
    // holding CurrentPath (-1 when none). Returns it.
    int SyncCurrentToPath();
    bool SetEntryTitle(int row, std::string_view title);
    // 999 shows "Radio" and keeps the seconds; other values set the seconds and "%.2d:%.2d"
    // (empty when negative).
    bool SetEntryLength(int row, int seconds);
    // A radio title report: the first row of playlist `slot` holding `url` gets the title and
    // the length "Radio" (999), whichever playlist is shown now. False when no such row exists.
    bool SetStreamTitle(int slot, const std::string& url, std::string_view title);
    // The drawing rule for streams: a stream row whose title is its URL gets "Radio station",
    // and every stream row the length text "Radio". True when the row changed.
    bool PrepareRowForDisplay(int row);

    // ---- Adding and removing ----
    // Adds one path at `position` (-1 appends): ".pls" and ".m3u" files are read into the shown
    // playlist, anything else becomes a row titled with its file name. A path holding a line
    // break is refused. False when something went wrong; `error` then says what.
    bool AddPath(const std::string& path, int position, std::string* error = nullptr);
    // Adds paths in order; with `position` >= 0 the rows go to position, position + 1, ...
    bool AddPaths(const std::vector<std::string>& paths, int position,
                  std::string* error = nullptr);
    // Appends rows (from a playlist file) to the shown playlist.
    void AppendEntries(std::vector<PlaylistEntry> entries);
    void ClearPlaylist();
    void RemoveSelected();
    void CropSelected();
    // Removes the given rows (any order, duplicates and rows out of range ignored).
    void RemoveRows(std::vector<int> rows);
    // Removes every row whose path is not an existing file (streams included). Returns how many.
    int RemoveMissing();

    // ---- Selection ----
    void SelectAll();
    void SelectNone();
    void InvertSelection();
    // Clears the selection and selects row 0; -1 when the playlist is empty, else 0.
    int SelectFirst();
    // Up key: selects only the row above the first selected one; returns that first selected
    // row, or -1 when there is none above.
    int SelectPrevious();
    // Down key: selects only the row below the first selected one (row 0 when none); returns
    // it, or -1 past the end.
    int SelectNext();
    // A click on `row` with the gesture's Ctrl and Shift flags: plain selects only the row,
    // Ctrl flips it, Shift selects the range from the anchor row, Ctrl+Shift adds that range.
    void SelectionClick(int row, bool ctrl, bool shift);

    // ---- Scrolling (rows of the window) ----
    // How many rows the window has room for; the window sets it whenever its height changes.
    void SetPageRows(int rows);
    int PageRows() const { return pageRows_; }
    // Rows drawn: the page, but at most the row count.
    int VisibleRows() const;
    // Brings the current entry into view unless the user scrolled, then clamps the first
    // visible row; the window calls it before each paint. Returns the first visible row.
    int NormalizeTopRow();
    // The user scrolled (wheel, keys, scroll bar, clicks): clamps to 0 .. row count - 1;
    // nothing happens on an empty playlist.
    void SetTopRowFromUser(int row);
    // The scroll bar's maximum: row count - visible rows + 1.
    int ScrollMax() const;
    // Brings the current entry into view once; true when the first visible row is >= 0.
    bool ScrollToCurrent();

    // ---- Tabs ----
    // Shows playlist `index` (0 when negative, at most LastIndex()).
    void SetCurrentTab(int index);
    // Creates a playlist after the last one and shows it. False when all 11 slots are in use.
    bool NewPlaylist(std::string_view name);
    void RenamePlaylist(std::string_view name);
    // Closes the shown playlist (never playlist 0): the playlists behind it move one tab to the
    // left and playlist 0 is shown. False for playlist 0.
    bool ClosePlaylist();
    // Replaces every playlist by the stored ones (at most 11; playlist 0 always exists).
    void ReplaceAll(std::vector<StoredPlaylist> lists);

    // ---- Playing ----
    // The double-click routine (also the Play button and the first play at start-up):
    // `rowAtPointer` is the row under the pointer (-1 for none), `inListArea` whether the
    // pointer is over the rows. True when a row was started.
    bool PlayFromPointer(int rowAtPointer, bool inListArea);
    // Enter and "Play File": the first row holding the first selected row's path becomes current
    // and plays. False when nothing is selected.
    bool PlayFirstSelected();
    // The find dialog's choice: the first row titled `title` becomes current and plays.
    bool PlayTitle(const std::string& title);
    // The hand-over from a second instance: clear, add the path, select it, make it current and
    // play it. Returns the row count - 1.
    int HandOver(const std::string& path);
    // Command-line arguments at start-up: each one in turn clears the shown playlist and is
    // added, so the last one remains; then the first row is selected.
    void LoadCommandLine(const std::vector<std::string>& arguments);

    // The saved "PLIndex" and "Index" settings: shows that playlist and makes that row current
    // when it exists.
    void RestoreSettings(int playlistIndex, int entryIndex);

    // ---- Play order (the engine's Next, Previous and end of track) ----
    // Each takes the engine's current row and the PlayMode flags, moves the current entry and
    // answers whether the engine should now play CurrentPath(). False means there is no row to
    // go to (previous from the first row, a used-up shuffle order without Repeat); nothing
    // changed then.
    bool Next(int engineRow, std::uint8_t mode);
    bool Previous(int engineRow, std::uint8_t mode);
    bool EndOfTrack(int engineRow, std::uint8_t mode);
    TUSShuffle& Shuffle() { return *shuffle_; }
    // A new shuffle order for the shown playlist (at start-up and after Add Files/Add Folder).
    void RenewShuffleOrder();
    void RenewShuffleOrder(std::uint32_t seed); // for tests

    // ---- Background loader hand-over ----
    // Any thread: the shown playlist's paths.
    LoaderSnapshot TakeLoaderSnapshot() const;
    // Any thread: queues results for the window thread.
    void PostLoaderResults(std::vector<LoaderResult> results);
    // Window thread: applies the queued results to rows that still hold the same path. Returns
    // how many rows changed.
    int ApplyLoaderResults();

private:
    Playlist& ShownMut() { return slots_[static_cast<std::size_t>(currentTab_)]; }
    PlaylistEntry* EntryMut(int row);
    void Notify(unsigned changes);
    bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }
    void InsertRows(std::vector<PlaylistEntry> rows, int position);
    bool AddOne(const std::string& path, int position, int* inserted, std::string* error);
    void RefreshFromFile(int row);
    bool PlayCurrentRow(int row);
    bool ShuffleStep(int row, std::uint8_t mode);
    void SelectOnly(int row);
    void SelectRange(int from, int to);

    std::array<Playlist, kMaxPlaylists> slots_;
    int lastIndex_ = 0;
    int currentTab_ = 0;
    int currentEntry_ = -1;
    int previousEntry_ = -1;
    int topRow_ = 0;
    int anchorRow_ = -1;
    int pageRows_ = 0;
    bool userScrolled_ = false;
    bool startupPending_ = false;
    std::string currentPath_;
    std::string currentTitle_;
    std::unique_ptr<TUSShuffle> shuffle_;

    PlaylistListener* listener_ = nullptr;
    PlaybackStarter* player_ = nullptr;
    media::MediaInfoSource* info_ = nullptr;
    std::unique_ptr<media::TagReader> windowReader_;
    std::function<void()> kick_;

    // Guards slots_, lastIndex_ and currentTab_ against the loader's reads; taken by every write
    // on the window thread.
    mutable std::mutex mutex_;
    std::mutex resultsMutex_;
    std::vector<LoaderResult> results_;
};

} // namespace orvel::playlist
