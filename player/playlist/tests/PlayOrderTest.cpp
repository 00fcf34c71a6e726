/*
 * Tests for shuffle ordering. TUSShuffle is first checked on its own for draws without repeats,
 * history replay and cutting. Then PlaylistSet's Next, Previous and EndOfTrack are driven with
 * mode bits and checked through CurrentEntry, CurrentPath and the set's shuffle object. Fixed
 * seeds make every run repeatable.
 */
#include "playlist/PlaylistSet.h"
#include "playlist/Shuffle.h"
#include "PlaylistTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace orvel::playlist {
namespace {

using test::Fill;

// For every seed from 0 to 49, a shuffle built with three rows yields two different in-range rows
// and then -1. One built with -1 draws every row of its range, as the 1000-row test below shows.
TEST(Shuffle, ThreeRowsAfterStartUpGiveTwoDistinctRowsThenMinusOne) {
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        TUSShuffle shuffle(3, seed); // created with the row count, as the window does
        const int a = shuffle.Next(3);
        const int b = shuffle.Next(3);
        ASSERT_GE(a, 0);
        ASSERT_LT(a, 3);
        ASSERT_GE(b, 0);
        ASSERT_LT(b, 3);
        ASSERT_NE(a, b);
        ASSERT_EQ(shuffle.Next(3), -1);
    }
}

// Previous steps back in the history, and the following Next replays the recorded row. Count stays
// 2, so a replay never draws.
TEST(Shuffle, GoingBackThenForwardReplaysTheHistoryWithoutDrawing) {
    TUSShuffle shuffle(-1, 7);
    const int first = shuffle.Next(10);
    const int second = shuffle.Next(10);
    EXPECT_EQ(shuffle.Previous(), first);
    EXPECT_EQ(shuffle.Count(), 2);
    EXPECT_EQ(shuffle.Next(10), second);
    EXPECT_EQ(shuffle.Count(), 2); // nothing drawn
    EXPECT_EQ(shuffle.Previous(), first);
    EXPECT_EQ(shuffle.Previous(), -1); // at the start of the history
}

TEST(Shuffle, EveryRowIsDrawnOnceAndEmptyRangesGiveMinusOne) {
    TUSShuffle shuffle(-1, 3);
    EXPECT_EQ(shuffle.Next(0), -1);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        const int r = shuffle.Next(1000);
        ASSERT_GE(r, 0);
        ASSERT_TRUE(seen.insert(r).second) << "row " << r << " drawn twice";
    }
    EXPECT_EQ(shuffle.Next(1000), -1);
}

// Six draws leave Position at 5. Next(4) cuts the history to the first four draws and returns the
// last of them, at Position 3. Clear empties the history: Count 0, Position -1, and Previous has
// nothing to return.
TEST(Shuffle, AHistoryLongerThanThePlaylistIsCutAndAnswersTheSameRowAgain) {
    TUSShuffle shuffle(-1, 11);
    std::vector<int> drawn;
    for (int i = 0; i < 6; ++i)
        drawn.push_back(shuffle.Next(10));
    EXPECT_EQ(shuffle.Position(), 5);
    // The playlist shrank to 4 rows: the first 4 draws stay and the last of them comes again.
    EXPECT_EQ(shuffle.Next(4), drawn[3]);
    EXPECT_EQ(shuffle.Count(), 4);
    EXPECT_EQ(shuffle.Position(), 3);
    shuffle.Clear();
    EXPECT_EQ(shuffle.Count(), 0);
    EXPECT_EQ(shuffle.Position(), -1);
    EXPECT_EQ(shuffle.Previous(), -1);
}

// After next, next, previous, the following Next returns to the second drawn row from history.
// Count does not grow, and the current path matches that row.
TEST(PlayOrder, ShuffleNextNextPreviousNextReturnsTheSecondRow) {
    PlaylistSet set;
    Fill(set, {"/m/0", "/m/1", "/m/2", "/m/3", "/m/4", "/m/5"});
    set.RenewShuffleOrder(42);
    const std::uint8_t mode = kAdvance | kShuffle;
    ASSERT_TRUE(set.Next(-1, mode));
    const int first = set.CurrentEntry();
    ASSERT_TRUE(set.Next(first, mode));
    const int second = set.CurrentEntry();
    ASSERT_TRUE(set.Previous(second, mode));
    EXPECT_EQ(set.CurrentEntry(), first);
    const int drawnBefore = set.Shuffle().Count();
    ASSERT_TRUE(set.Next(first, mode));
    EXPECT_EQ(set.CurrentEntry(), second);
    EXPECT_EQ(set.CurrentPath(), "/m/" + std::to_string(second));
    EXPECT_EQ(set.Shuffle().Count(), drawnBefore);
}

// The order built by RenewShuffleOrder allows two track ends on three rows, and the third returns
// false. With kRepeat added, three more track ends land on three different rows.
TEST(PlayOrder, UsedUpShuffleStopsUnlessRepeatStartsANewOrder) {
    PlaylistSet set;
    Fill(set, {"/m/0", "/m/1", "/m/2"});
    set.RenewShuffleOrder(5);
    const std::uint8_t shuffle = kAdvance | kShuffle;
    EXPECT_TRUE(set.EndOfTrack(0, shuffle));
    EXPECT_TRUE(set.EndOfTrack(set.CurrentEntry(), shuffle));
    const int last = set.CurrentEntry();
    EXPECT_FALSE(set.EndOfTrack(last, shuffle)); // order used up: nothing starts
    EXPECT_EQ(set.CurrentEntry(), last);         // and the playing row keeps its mark
    // With Repeat as well, a new order over every row begins.
    std::set<int> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(set.EndOfTrack(set.CurrentEntry(), shuffle | kRepeat));
        seen.insert(set.CurrentEntry());
    }
    EXPECT_EQ(seen.size(), 3u);
}

// Plain advance at the last row does not stop: EndOfTrack and Next both play /m/2 again.
TEST(PlayOrder, AdvanceAtTheLastRowPlaysTheLastEntryAgain) {
    PlaylistSet set;
    Fill(set, {"/m/0", "/m/1", "/m/2"});
    set.SetCurrentEntry(2);
    EXPECT_TRUE(set.EndOfTrack(2, kAdvance));
    EXPECT_EQ(set.CurrentPath(), "/m/2");
    EXPECT_EQ(set.SyncCurrentToPath(), 2);
    EXPECT_TRUE(set.Next(2, kAdvance));
    EXPECT_EQ(set.CurrentPath(), "/m/2");
}

TEST(PlayOrder, NextPreviousAndRepeatWithoutShuffle) {
    PlaylistSet set;
    Fill(set, {"/m/0", "/m/1", "/m/2"});
    set.SetCurrentEntry(0);
    EXPECT_TRUE(set.Next(0, kAdvance));
    EXPECT_EQ(set.CurrentEntry(), 1);
    EXPECT_EQ(set.CurrentPath(), "/m/1");
    EXPECT_TRUE(set.Previous(1, kAdvance));
    EXPECT_EQ(set.CurrentEntry(), 0);
    EXPECT_FALSE(set.Previous(0, kAdvance)); // no row before the first
    EXPECT_EQ(set.CurrentEntry(), 0);
    EXPECT_EQ(set.CurrentPath(), "/m/0");

    set.SetCurrentEntry(1);
    EXPECT_TRUE(set.EndOfTrack(1, kAdvance | kRepeat));
    EXPECT_EQ(set.CurrentEntry(), 1);
    EXPECT_EQ(set.CurrentPath(), "/m/1");
    // Shuffle is tested before Repeat.
    set.RenewShuffleOrder(1);
    // A Count of 2 after this single track end shows the shuffle order was used rather than a
    // replay of row 1.
    EXPECT_TRUE(set.EndOfTrack(1, kAdvance | kRepeat | kShuffle));
    EXPECT_EQ(set.Shuffle().Count(), 2);
}

// After ClearPlaylist, no mode can start anything, even though row 0 had been current.
TEST(PlayOrder, AnEmptyPlaylistHasNothingToPlay) {
    PlaylistSet set;
    set.AddPath("/m/old.mp3", -1);
    set.SetCurrentEntry(0);
    set.ClearPlaylist();
    EXPECT_FALSE(set.Next(-1, kAdvance));
    EXPECT_FALSE(set.Previous(-1, kAdvance));
    EXPECT_FALSE(set.EndOfTrack(-1, kAdvance));
    EXPECT_FALSE(set.EndOfTrack(-1, kAdvance | kShuffle));
}

} // namespace
} // namespace orvel::playlist
