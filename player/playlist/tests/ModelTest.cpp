/*
 * Tests for PlaylistSet as a playlist model. Each test builds a fresh set and fills the shown
 * playlist through the Fill helper or AddPath. It then reads back rows, selection, the current and
 * previous marks, tabs, scrolling and play requests through the set's accessors. Play requests go
 * to a RecordingPlayer, which records the current path and then calls SyncCurrentToPath as the
 * engine would. Media tags come from a FakeMediaInfo reading files written into a TempDir, and the
 * last test maps play-mode bits to and from their setting text.
 */
#include "FakeMediaInfo.h"
#include "orvel/testing/TempDir.h"
#include "playlist/PlaylistSet.h"
#include "PlaylistTestSupport.h"

#include <gtest/gtest.h>

namespace orvel::playlist {
namespace {

using test::Fill;
using test::Paths;
using test::Selected;

// A new set has one slot, index 0, which is shown and captioned "Default", with no rows and no
// current entry (-1).
TEST(PlaylistModel, StartsWithOneDefaultPlaylist) {
    PlaylistSet set;
    EXPECT_EQ(set.LastIndex(), 0);
    EXPECT_EQ(set.CurrentTab(), 0);
    EXPECT_EQ(set.CurrentEntry(), -1);
    EXPECT_EQ(set.RowCount(), 0);
    EXPECT_EQ(set.TabCaption(0), "Default");
}

// Rows are titled by the last path segment, so the stream URL shows as "live". Length text stays
// empty and lengthSeconds stays 0 until something sets them. Inserting at 0 puts a.mp3 before
// b.mp3, and -1 appends. The loader kick runs once per added path, here 3 times. Entry returns
// null for any index outside 0..RowCount()-1.
TEST(PlaylistModel, AddPathAppendsOrInsertsRowsTitledByFileName) {
    PlaylistSet set;
    int kicks = 0;
    set.SetLoaderKick([&] { ++kicks; });
    EXPECT_TRUE(set.AddPath("/m/b.mp3", -1));
    EXPECT_TRUE(set.AddPath("/m/a.mp3", 0));
    EXPECT_TRUE(set.AddPath("http://radio.example/live", -1));
    EXPECT_EQ(Paths(set),
              (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3", "http://radio.example/live"}));
    const PlaylistEntry* e = set.Entry(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->title, "a.mp3");
    EXPECT_EQ(e->lengthText, "");
    EXPECT_EQ(e->lengthSeconds, 0);
    EXPECT_FALSE(e->selected);
    EXPECT_EQ(set.Entry(2)->title, "live");
    EXPECT_EQ(kicks, 3);
    EXPECT_EQ(set.Entry(3), nullptr);
    EXPECT_EQ(set.Entry(-1), nullptr);
}

// A line feed or a carriage return in a path makes AddPath fail and leaves the playlist empty;
// when an error string is passed, it receives a message.
TEST(PlaylistModel, PathsWithLineBreaksAreRefused) {
    PlaylistSet set;
    std::string error;
    EXPECT_FALSE(set.AddPath("/m/evil\nNewPL.mp3", -1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(set.AddPath("/m/evil\r.mp3", -1));
    EXPECT_EQ(set.RowCount(), 0);
}

// The current mark follows the playing path across inserts. With current 1, inserting at 1 shifts
// it to 2. Inserting two rows at 0 shifts it to 4, where /m/1.mp3 now sits. Inserting at 5, below
// it, leaves it at 4.
TEST(PlaylistModel, InsertingKeepsTheCurrentEntryOnThePlayingRow) {
    PlaylistSet set;
    Fill(set, {"/m/0.mp3", "/m/1.mp3", "/m/2.mp3"});
    set.SetCurrentEntry(1);
    set.AddPath("/m/x.mp3", 1); // at the current row: it moves down
    EXPECT_EQ(set.CurrentEntry(), 2);
    set.AddPaths({"/m/y.mp3", "/m/z.mp3"}, 0);
    EXPECT_EQ(set.CurrentEntry(), 4);
    EXPECT_EQ(set.Entry(4)->path, "/m/1.mp3");
    set.AddPath("/m/after.mp3", 5); // below it: no change
    EXPECT_EQ(set.CurrentEntry(), 4);
    EXPECT_EQ(Paths(set)[0], "/m/y.mp3");
    EXPECT_EQ(Paths(set)[1], "/m/z.mp3");
}

// An empty AddPaths still reports success and must not shift the current entry, even when an
// insert index is given.
TEST(PlaylistModel, AddingAnEmptyListKeepsTheCurrentEntry) {
    PlaylistSet set;
    Fill(set, {"/m/0.mp3", "/m/1.mp3"});
    set.SetCurrentEntry(1);
    EXPECT_TRUE(set.AddPaths({}, 2));
    EXPECT_EQ(set.CurrentEntry(), 1);
}

// ClearPlaylist resets every mark read back here to -1: current, previous, anchor and top row.
TEST(PlaylistModel, ClearPlaylistResetsRowsAndMarks) {
    PlaylistSet set;
    Fill(set, {"/m/0.mp3", "/m/1.mp3"});
    set.SetCurrentEntry(1);
    set.SelectionClick(0, false, false);
    set.ClearPlaylist();
    EXPECT_EQ(set.RowCount(), 0);
    EXPECT_EQ(set.CurrentEntry(), -1);
    EXPECT_EQ(set.PreviousEntry(), -1);
    EXPECT_EQ(set.AnchorRow(), -1);
    EXPECT_EQ(set.TopRow(), -1);
}

// SetEntryLength writes minutes:seconds with no hour field, so 3900 s gives 65*60+0 = "65:00". A
// length of 999 shows "Radio" and keeps the earlier 3900 in lengthSeconds, and -1 clears the text.
// Indexes 1 and -1 lie outside the one-row list and return false.
TEST(PlaylistModel, SetEntryLengthAndTitle) {
    PlaylistSet set;
    Fill(set, {"/m/0.mp3"});
    EXPECT_TRUE(set.SetEntryLength(0, 3900));
    EXPECT_EQ(set.Entry(0)->lengthText, "65:00");
    EXPECT_EQ(set.Entry(0)->lengthSeconds, 3900);
    EXPECT_TRUE(set.SetEntryLength(0, 999));
    EXPECT_EQ(set.Entry(0)->lengthText, "Radio");
    EXPECT_EQ(set.Entry(0)->lengthSeconds, 3900);
    EXPECT_TRUE(set.SetEntryLength(0, -1));
    EXPECT_EQ(set.Entry(0)->lengthText, "");
    EXPECT_FALSE(set.SetEntryLength(1, 10));
    EXPECT_FALSE(set.SetEntryLength(-1, 10));

    // SetEntryTitle turns each carriage return, line feed and tab into one space, so "\r\n"
    // becomes two spaces.
    EXPECT_TRUE(set.SetEntryTitle(0, "Line one\r\nNewPL\tx"));
    EXPECT_EQ(set.Entry(0)->title, "Line one  NewPL x");
    EXPECT_FALSE(set.SetEntryTitle(1, "x"));
}

// Row 0's title still equals its URL, so it is renamed "Radio station" and given "Radio" as its
// length, while row 1 keeps its own title. The second call on row 1 returns false, so the result
// reports only an actual change. The local file row 2 is left untouched.
TEST(PlaylistModel, StreamRowsDrawAsRadio) {
    PlaylistSet set;
    Fill(set, {"http://radio.example/a", "http://radio.example/b", "/m/song.mp3"});
    set.SetEntryTitle(0, "http://radio.example/a");
    set.SetEntryTitle(1, "Morning Show");
    EXPECT_TRUE(set.PrepareRowForDisplay(0));
    EXPECT_EQ(set.Entry(0)->title, "Radio station");
    EXPECT_EQ(set.Entry(0)->lengthText, "Radio");
    EXPECT_TRUE(set.PrepareRowForDisplay(1));
    EXPECT_EQ(set.Entry(1)->title, "Morning Show");
    EXPECT_FALSE(set.PrepareRowForDisplay(1));
    EXPECT_FALSE(set.PrepareRowForDisplay(2));
    EXPECT_EQ(set.Entry(2)->lengthText, "");
}

// With current 3, removing rows 0 and 2 moves the mark two rows up, to 1. Removing the playing row
// itself clears current to -1 and leaves its index in PreviousEntry. CropSelected keeps only the
// selected rows, here 1 and 3, and they stay selected at their new rows 0 and 1.
TEST(PlaylistModel, RemoveSelectedAndCrop) {
    PlaylistSet set;
    Fill(set, {"/m/0.mp3", "/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.mp3"});
    set.SetCurrentEntry(3);
    set.SelectionClick(0, false, false);
    set.SelectionClick(2, true, false);
    set.RemoveSelected();
    EXPECT_EQ(Paths(set), (std::vector<std::string>{"/m/1.mp3", "/m/3.mp3", "/m/4.mp3"}));
    // Rows removed above the playing row move the mark with it.
    EXPECT_EQ(set.CurrentEntry(), 1);

    set.SelectionClick(1, false, false);
    set.RemoveSelected();
    EXPECT_EQ(set.CurrentEntry(), -1);
    EXPECT_EQ(set.PreviousEntry(), 1);

    // Rows before the first removed one keep their contents.
    Fill(set, {"/m/0.mp3", "/m/1.mp3", "/m/2.mp3"});
    set.SelectionClick(2, false, false);
    set.RemoveSelected();
    EXPECT_EQ(Paths(set), (std::vector<std::string>{"/m/0.mp3", "/m/1.mp3"}));
    EXPECT_EQ(set.Entry(1)->title, "1.mp3");

    Fill(set, {"/m/0.mp3", "/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
    set.SelectionClick(1, false, false);
    set.SelectionClick(3, true, false);
    set.CropSelected();
    EXPECT_EQ(Paths(set), (std::vector<std::string>{"/m/1.mp3", "/m/3.mp3"}));
    EXPECT_EQ(Selected(set), (std::vector<int>{0, 1}));
}

// Only kept.mp3 names a file that exists. The missing file, the stream URL and the path built from
// an empty name are dropped, and RemoveMissing returns that count, 3.
TEST(PlaylistModel, RemoveMissingDropsRowsWithoutAnExistingFile) {
    testing::TempDir dir;
    const std::string kept = dir.write("kept.mp3", "x");
    PlaylistSet set;
    Fill(set, {dir.file("gone.mp3"), kept, "http://radio.example/a", dir.file("")});
    EXPECT_EQ(set.RemoveMissing(), 3);
    EXPECT_EQ(Paths(set), (std::vector<std::string>{kept}));
}

// Trace over four rows. With nothing selected, SelectNext picks row 0 and then row 1.
// SelectPrevious from row 1 selects 0 and returns 1; at row 0 it returns -1 and leaves 0 selected.
// On the last row SelectNext returns -1. After SelectAll, a Ctrl click drops row 1, so
// InvertSelection leaves row 1 alone, and SelectFirst then selects only row 0.
TEST(PlaylistModel, SelectionOperations) {
    PlaylistSet set;
    EXPECT_EQ(set.SelectFirst(), -1);
    EXPECT_EQ(set.SelectPrevious(), -1);
    EXPECT_EQ(set.SelectNext(), -1);
    Fill(set, {"/m/0.mp3", "/m/1.mp3", "/m/2.mp3", "/m/3.mp3"});
    EXPECT_EQ(set.FirstSelected(), -1);

    EXPECT_EQ(set.SelectNext(), 0); // none selected: row 0
    EXPECT_EQ(set.SelectNext(), 1);
    EXPECT_EQ(Selected(set), (std::vector<int>{1}));
    EXPECT_EQ(set.SelectPrevious(), 1); // returns the row it started from
    EXPECT_EQ(Selected(set), (std::vector<int>{0}));
    EXPECT_EQ(set.SelectPrevious(), -1);
    EXPECT_EQ(Selected(set), (std::vector<int>{0}));
    set.SelectNone();
    EXPECT_EQ(set.SelectPrevious(), 1); // none selected: as if row 1 were
    EXPECT_EQ(Selected(set), (std::vector<int>{0}));
    set.SelectionClick(3, false, false);
    EXPECT_EQ(set.SelectNext(), -1);

    set.SelectAll();
    EXPECT_EQ(Selected(set), (std::vector<int>{0, 1, 2, 3}));
    set.SelectionClick(1, true, false);
    set.InvertSelection();
    EXPECT_EQ(Selected(set), (std::vector<int>{1}));
    EXPECT_EQ(set.SelectFirst(), 0);
    EXPECT_EQ(Selected(set), (std::vector<int>{0}));
}

// The Ctrl+Shift click at 1 adds the range from anchor 0, set by the last Ctrl click, on top of
// rows 4 and 5. Clicks at -1 and at 6, past the six rows, change nothing.
TEST(PlaylistModel, SelectionClicksWithCtrlAndShift) {
    PlaylistSet set;
    Fill(set, {"/m/0", "/m/1", "/m/2", "/m/3", "/m/4", "/m/5"});
    set.SelectionClick(4, false, false);
    EXPECT_EQ(set.AnchorRow(), 4);
    set.SelectionClick(1, false, true); // Shift above the anchor: the range upward
    EXPECT_EQ(Selected(set), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(set.AnchorRow(), 4);
    set.SelectionClick(5, false, true); // Shift replaces the range
    EXPECT_EQ(Selected(set), (std::vector<int>{4, 5}));
    set.SelectionClick(0, true, false); // Ctrl flips and moves the anchor
    EXPECT_EQ(Selected(set), (std::vector<int>{0, 4, 5}));
    EXPECT_EQ(set.AnchorRow(), 0);
    set.SelectionClick(0, true, false);
    EXPECT_EQ(Selected(set), (std::vector<int>{4, 5}));
    set.SelectionClick(1, true, true); // Ctrl+Shift adds the range
    EXPECT_EQ(Selected(set), (std::vector<int>{0, 1, 4, 5}));
    set.SelectionClick(-1, false, false); // no row under the pointer
    set.SelectionClick(6, false, false);
    EXPECT_EQ(Selected(set), (std::vector<int>{0, 1, 4, 5}));
}

// Slot 0 exists from the start, so the loop creates slots 1 to kMaxPlaylists-1, and each new slot
// becomes both shown and last. The next NewPlaylist then fails with LastIndex still 10.
// SetCurrentTab clamps -3 to 0 and 99 to the last index, 10.
TEST(PlaylistModel, ElevenPlaylistSlotsAndAFullTableRefusesMore) {
    PlaylistSet set;
    for (int i = 1; i < kMaxPlaylists; ++i) {
        ASSERT_TRUE(set.NewPlaylist("List " + std::to_string(i)));
        EXPECT_EQ(set.CurrentTab(), i);
        EXPECT_EQ(set.LastIndex(), i);
    }
    EXPECT_FALSE(set.NewPlaylist("Twelfth"));
    EXPECT_EQ(set.LastIndex(), 10);
    EXPECT_EQ(set.TabCaption(10), "List 10");

    set.SetCurrentTab(-3);
    EXPECT_EQ(set.CurrentTab(), 0);
    set.SetCurrentTab(99);
    EXPECT_EQ(set.CurrentTab(), 10);

    // Renaming acts on the shown tab and turns a line break into a space.
    set.RenamePlaylist("Re\nnamed");
    EXPECT_EQ(set.TabCaption(10), "Re named");
    set.SetCurrentTab(0);
    set.RenamePlaylist("Mine");
    EXPECT_EQ(set.TabCaption(0), "Default"); // the first tab always shows "Default"
}

// There are three tabs: Default, A and B. Closing A moves B down into slot 1 together with its
// rows, lowers LastIndex to 1 and shows tab 0. Tab 0 itself cannot be closed.
TEST(PlaylistModel, ClosingATabMovesTheOnesBehindItAndShowsTheFirst) {
    PlaylistSet set;
    set.AddPath("/m/default.mp3", -1);
    set.NewPlaylist("A");
    set.AddPath("/m/a.mp3", -1);
    set.NewPlaylist("B");
    set.AddPath("/m/b.mp3", -1);
    set.SetCurrentTab(1);
    EXPECT_TRUE(set.ClosePlaylist());
    EXPECT_EQ(set.LastIndex(), 1);
    EXPECT_EQ(set.CurrentTab(), 0);
    EXPECT_EQ(set.TabCaption(1), "B");
    EXPECT_EQ(set.Slot(1).entries.at(0).path, "/m/b.mp3");
    EXPECT_FALSE(set.ClosePlaylist()); // playlist 0 stays
    // The freed slot can be used again.
    EXPECT_TRUE(set.NewPlaylist("C"));
    EXPECT_TRUE(set.Shown().entries.empty());
}

// A new tab starts empty and is shown, so AddPath puts second.mp3 there, and switching back shows
// tab 0's own row. The listener ORs every change mask it receives, so both the tab bit and the row
// bit must have been sent at some point.
TEST(PlaylistModel, TabsHoldTheirOwnRowsAndOperationsActOnTheShownOne) {
    PlaylistSet set;
    test::RecordingListener listener;
    set.SetListener(&listener);
    set.AddPath("/m/first.mp3", -1);
    set.NewPlaylist("Second");
    EXPECT_EQ(set.RowCount(), 0);
    set.AddPath("/m/second.mp3", -1);
    set.SetCurrentTab(0);
    EXPECT_EQ(Paths(set), (std::vector<std::string>{"/m/first.mp3"}));
    EXPECT_TRUE(listener.all & kTabsChanged);
    EXPECT_TRUE(listener.all & kRowsChanged);
}

// Three rows in a 20-row window keep the top at 0. With 100 rows and 10 visible, the top row
// follows the current entry while it fits: 50 and 20 stay, and 99 is pulled back to 100 - 10 = 90.
// ScrollMax is 91 here and 1 for the short list; both are one more than the largest allowed top
// row.
TEST(PlaylistModel, ScrollingFollowsTheCurrentEntryUntilTheUserScrolls) {
    PlaylistSet set;
    set.SetPageRows(20);
    Fill(set, {"/m/0", "/m/1", "/m/2"});
    EXPECT_EQ(set.NormalizeTopRow(), 0); // 3 rows in a window for 20
    EXPECT_EQ(set.ScrollMax(), 1);

    std::vector<std::string> many;
    for (int i = 0; i < 100; ++i)
        many.push_back("/m/" + std::to_string(i));
    Fill(set, many);
    set.SetPageRows(10);
    set.SetCurrentEntry(50);
    EXPECT_EQ(set.NormalizeTopRow(), 50);
    set.SetCurrentEntry(20);
    EXPECT_EQ(set.NormalizeTopRow(), 20);
    set.SetCurrentEntry(99);
    EXPECT_EQ(set.NormalizeTopRow(), 90); // never past row count - visible rows
    EXPECT_EQ(set.ScrollMax(), 91);

    // Wheel past the end clamps to the last row; the next paint pulls it back.
    set.SetTopRowFromUser(200);
    EXPECT_EQ(set.TopRow(), 99);
    EXPECT_TRUE(set.UserScrolled());
    EXPECT_EQ(set.NormalizeTopRow(), 90);
    // After a user scroll to 30, a new current entry of 70 no longer moves the top row.
    // ScrollToCurrent then brings the top to 70 and keeps the user-scrolled flag set.
    set.SetTopRowFromUser(30);
    set.SetCurrentEntry(70);
    EXPECT_EQ(set.NormalizeTopRow(), 30); // the user scrolled: the current row is not pulled in

    EXPECT_TRUE(set.ScrollToCurrent());
    EXPECT_EQ(set.TopRow(), 70);
    EXPECT_TRUE(set.UserScrolled());

    set.ClearPlaylist();
    set.SetTopRowFromUser(5); // nothing on an empty playlist
    EXPECT_EQ(set.NormalizeTopRow(), 0);
}

// SetCurrentEntry reads the file through the media info. Artist and title give "Artist - Song",
// and 205 s gives "03:25". A title without an artist leaves the file-name title, and 61 s gives
// "01:01". A file with neither tag gets its name without the extension, "clip".
TEST(PlaylistModel, SetCurrentEntryRefreshesTheRowFromTheFile) {
    testing::TempDir dir;
    testing::FakeMediaInfo info;
    const std::string tagged =
        dir.write("tagged.mp3", testing::FakeMediaLine("Artist", "Song", 205));
    const std::string titleOnly =
        dir.write("title_only.ogg", testing::FakeMediaLine("", "Only", 61));
    const std::string video = dir.write("clip.avi", testing::FakeMediaLine("", "", 90));
    const std::string gone = dir.file("gone.mp3");
    PlaylistSet set;
    set.SetMediaInfo(&info);
    Fill(set, {tagged, titleOnly, video, gone, "http://radio.example/a"});

    set.SetCurrentEntry(0);
    EXPECT_EQ(set.CurrentEntry(), 0);
    EXPECT_EQ(set.CurrentPath(), tagged);
    EXPECT_EQ(set.Entry(0)->title, "Artist - Song");
    EXPECT_EQ(set.Entry(0)->lengthText, "03:25");
    EXPECT_EQ(set.Entry(0)->lengthSeconds, 205);

    set.SetCurrentEntry(1);
    EXPECT_EQ(set.PreviousEntry(), 0);
    EXPECT_EQ(set.Entry(1)->title, "title_only.ogg"); // no artist: the title stays
    EXPECT_EQ(set.Entry(1)->lengthText, "01:01");

    set.SetCurrentEntry(2);
    EXPECT_EQ(set.Entry(2)->title, "clip");
    EXPECT_EQ(set.Entry(2)->lengthSeconds, 90);

    set.SetEntryTitle(3, "kept");
    set.SetCurrentEntry(3); // missing file: the row stays as it was
    EXPECT_EQ(set.CurrentPath(), gone);
    EXPECT_EQ(set.Entry(3)->title, "kept");
    EXPECT_EQ(set.Entry(3)->lengthText, "");

    // Five rows exist, so 5 and -2 are out of range and leave current at 3. Setting -1 clears
    // current, but CurrentPath still returns the last current path.
    set.SetCurrentEntry(5); // past the end: ignored
    EXPECT_EQ(set.CurrentEntry(), 3);
    set.SetCurrentEntry(-2);
    EXPECT_EQ(set.CurrentEntry(), 3);
    set.SetCurrentEntry(-1);
    EXPECT_EQ(set.CurrentEntry(), -1);
    EXPECT_EQ(set.CurrentPath(), gone);
}

// The recording player calls SyncCurrentToPath, which moves the current mark to the first row
// holding the played path. Playing row 3 therefore marks row 1.
TEST(PlaylistModel, DuplicatedPathMarksItsFirstRowCurrentWhenPlayed) {
    PlaylistSet set;
    test::RecordingPlayer player(set);
    set.SetPlayer(&player);
    Fill(set, {"/m/a.mp3", "/m/dup.mp3", "/m/b.mp3", "/m/dup.mp3"});
    EXPECT_TRUE(set.PlayFromPointer(3, true));
    EXPECT_EQ(player.played, (std::vector<std::string>{"/m/dup.mp3"}));
    EXPECT_EQ(set.CurrentEntry(), 1);

    set.SelectionClick(3, false, false);
    EXPECT_TRUE(set.PlayFirstSelected()); // Enter: first row holding the selected path
    EXPECT_EQ(set.CurrentEntry(), 1);
}

// The second argument tells whether the pointer is over the rows; when it is false, nothing plays.
// A double click on row 2 makes it current, the only selected row and the anchor, and sets the
// user-scrolled flag. The player's returned length 187 is written as 3*60+7 = "03:07".
TEST(PlaylistModel, DoubleClickPlaysTheRowUnderThePointer) {
    PlaylistSet set;
    test::RecordingPlayer player(set);
    player.length = 187;
    set.SetPlayer(&player);
    Fill(set, {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    set.SetEntryTitle(2, "Song C");

    EXPECT_FALSE(set.PlayFromPointer(2, false)); // outside the rows
    EXPECT_TRUE(player.played.empty());

    EXPECT_TRUE(set.PlayFromPointer(2, true));
    EXPECT_EQ(set.CurrentEntry(), 2);
    EXPECT_EQ(set.CurrentTitle(), "Song C");
    EXPECT_EQ(set.CurrentPath(), "/m/c.mp3");
    EXPECT_EQ(Selected(set), (std::vector<int>{2}));
    EXPECT_EQ(set.AnchorRow(), 2);
    EXPECT_EQ(set.Entry(2)->lengthText, "03:07"); // the length the engine found
    EXPECT_TRUE(set.UserScrolled());

    // Below the last row with nothing under the pointer: row 0.
    EXPECT_TRUE(set.PlayFromPointer(-1, true));
    EXPECT_EQ(set.CurrentEntry(), 0);
}

// With start-up pending, the first play starts the restored current entry, b.mp3, and clears the
// flag. After that, a click outside the rows plays nothing again.
TEST(PlaylistModel, FirstPlayAtStartUpKeepsTheRestoredEntry) {
    PlaylistSet set;
    test::RecordingPlayer player(set);
    set.SetPlayer(&player);
    Fill(set, {"/m/a.mp3", "/m/b.mp3"});
    set.SetCurrentEntry(1);
    set.SetStartupPending(true);
    EXPECT_TRUE(set.PlayFromPointer(-1, false)); // the pointer is not looked at
    EXPECT_FALSE(set.StartupPending());
    EXPECT_EQ(player.played, (std::vector<std::string>{"/m/b.mp3"}));
    EXPECT_FALSE(set.PlayFromPointer(-1, false));
}

// Rows 1 and 2 share the title, and only the first of them is played. A title that no row has
// returns false.
TEST(PlaylistModel, PlayTitleStartsTheFirstRowWithThatTitle) {
    PlaylistSet set;
    test::RecordingPlayer player(set);
    set.SetPlayer(&player);
    Fill(set, {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    set.SetEntryTitle(1, "Same");
    set.SetEntryTitle(2, "Same");
    EXPECT_TRUE(set.PlayTitle("Same"));
    EXPECT_EQ(player.played, (std::vector<std::string>{"/m/b.mp3"}));
    EXPECT_FALSE(set.PlayTitle("None"));
    set.SelectNone();
    EXPECT_FALSE(set.PlayFirstSelected()); // nothing selected: nothing to play
}

// Each HandOver replaces the shown rows with the one path, plays it and returns 0, leaving row 0
// current and selected. Empty text and a path with a line break change nothing but still return 0.
TEST(PlaylistModel, HandOverReplacesTheShownPlaylistAndPlays) {
    PlaylistSet set;
    test::RecordingPlayer player(set);
    set.SetPlayer(&player);
    Fill(set, {"/m/a.mp3", "/m/b.mp3"});
    EXPECT_EQ(set.HandOver("/m/one.mp3"), 0);
    EXPECT_EQ(set.HandOver("/m/two.mp3"), 0);
    EXPECT_EQ(set.HandOver("/m/three.mp3"), 0);
    EXPECT_EQ(Paths(set), (std::vector<std::string>{"/m/three.mp3"}));
    EXPECT_EQ(player.played,
              (std::vector<std::string>{"/m/one.mp3", "/m/two.mp3", "/m/three.mp3"}));
    EXPECT_EQ(set.CurrentEntry(), 0);
    EXPECT_EQ(Selected(set), (std::vector<int>{0}));
    // Empty data and line breaks are ignored.
    EXPECT_EQ(set.HandOver(""), 0);
    EXPECT_EQ(set.HandOver("/m/x\n.mp3"), 0);
    EXPECT_EQ(Paths(set), (std::vector<std::string>{"/m/three.mp3"}));
}

// Only the last argument stays, as the single row. A relative argument is made absolute: the
// stored path starts with '/', still contains the relative part, and its row ends up selected.
TEST(PlaylistModel, CommandLineLeavesTheLastArgumentMadeAbsolute) {
    PlaylistSet set;
    set.LoadCommandLine({"/m/a.mp3", "relative/b.mp3", "http://radio.example/s"});
    ASSERT_EQ(set.RowCount(), 1);
    EXPECT_EQ(set.Entry(0)->path, "http://radio.example/s");
    set.LoadCommandLine({"relative/b.mp3"});
    ASSERT_EQ(set.RowCount(), 1);
    EXPECT_EQ(set.Entry(0)->path.front(), '/');
    EXPECT_NE(set.Entry(0)->path.find("relative/b.mp3"), std::string::npos);
    EXPECT_EQ(Selected(set), (std::vector<int>{0}));
}

// Repeat wins over Shuffle when both bits are set. Text that names no mode, including "normalon"
// and empty text, reads back as kAdvance alone.
TEST(PlayMode, SettingText) {
    EXPECT_EQ(PlayModeSettingText(kAdvance), "normal");
    EXPECT_EQ(PlayModeSettingText(kAdvance | kShuffle), "shuffle");
    EXPECT_EQ(PlayModeSettingText(kAdvance | kRepeat), "repeat");
    EXPECT_EQ(PlayModeSettingText(kAdvance | kShuffle | kRepeat), "repeat");
    EXPECT_EQ(PlayModeFromSetting("shuffle"), kAdvance | kShuffle);
    EXPECT_EQ(PlayModeFromSetting("repeat"), kAdvance | kRepeat);
    EXPECT_EQ(PlayModeFromSetting("normalon"), kAdvance);
    EXPECT_EQ(PlayModeFromSetting(""), kAdvance);
}

} // namespace
} // namespace orvel::playlist
