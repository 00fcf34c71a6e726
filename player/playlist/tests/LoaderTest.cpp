/*
 * Tests for the background metadata loader. LoaderPass reads a PlaylistSet snapshot and hands
 * results in batches to a callback. PostLoaderResults queues them, and ApplyLoaderResults writes
 * only those whose row still holds the same path. TPlaylistThread runs passes when kicked, runs
 * one more full pass for kicks that arrive during a pass, stops early on Stop, and runs alongside
 * edits from the window thread. FakeMediaInfo reads the lines written by FakeMediaLine, and its
 * stats count reads and add a delay to each one.
 */
#include "FakeMediaInfo.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"
#include "playlist/PlaylistThread.h"
#include "PlaylistTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orvel::playlist {
namespace {

using namespace std::chrono_literals;
using orvel::testing::FakeMediaInfo;
using orvel::testing::FakeMediaLine;
using orvel::testing::TempDir;

TEST(LoaderPass, RowsByKind) {
    TempDir dir;
    FakeMediaInfo info;
    const std::string tagged = dir.write("tagged.mp3", FakeMediaLine("Artist", "Song", 187));
    const std::string artistOnly = dir.write("artist_only.ogg", FakeMediaLine("Artist", "", 65));
    const std::string unknown = dir.write("noise.wav", "not media");
    const std::string video = dir.write("clip.avi", FakeMediaLine("", "", 3900));
    const std::string gone = dir.file("gone.mp3");
    PlaylistSet set;
    // The rows cover each kind: tagged, artist only, not media, video, missing file, stream, and a
    // non-media extension.
    test::Fill(set, {tagged, artistOnly, unknown, video, gone, "http://radio.example/live",
                     dir.write("notes.txt", "x")});
    // The missing file gets a title and length first, to show that a row that cannot be read keeps
    // them.
    set.SetEntryTitle(4, "kept title");
    set.SetEntryLength(4, 42);

    const int results =
        LoaderPass(set.TakeLoaderSnapshot(), &info,
                   [&](std::vector<LoaderResult>&& r) { set.PostLoaderResults(std::move(r)); });
    EXPECT_EQ(results, 5);
    EXPECT_EQ(set.ApplyLoaderResults(), 5);
    EXPECT_EQ(set.Entry(0)->title, "Artist - Song");
    // 187 s is 3 min 7 s, giving "03:07". Below, 3900 s gives "65:00", with the minutes not
    // carried into hours.
    EXPECT_EQ(set.Entry(0)->lengthText, "03:07");
    EXPECT_EQ(set.Entry(0)->lengthSeconds, 187);
    EXPECT_EQ(set.Entry(1)->title, "artist_only"); // no title: the file name without extension
    EXPECT_EQ(set.Entry(1)->lengthText, "01:05");
    EXPECT_EQ(set.Entry(2)->title, "noise");
    EXPECT_EQ(set.Entry(2)->lengthText, "");
    EXPECT_EQ(set.Entry(2)->lengthSeconds, -1);
    EXPECT_EQ(set.Entry(3)->title, "clip");
    EXPECT_EQ(set.Entry(3)->lengthText, "65:00");
    EXPECT_EQ(set.Entry(4)->title, "kept title"); // unreadable: keeps what it had
    EXPECT_EQ(set.Entry(4)->lengthSeconds, 42);
    EXPECT_EQ(set.Entry(5)->title, "Radio Stream: http://radio.example/live");
    EXPECT_EQ(set.Entry(5)->lengthText, "Radio");
    EXPECT_EQ(set.Entry(6)->title, "notes.txt");
}

TEST(LoaderPass, WithoutReadersAudioRowsStayAndVideoLengthsStayUnknown) {
    TempDir dir;
    FakeMediaInfo info;
    // Without readers, the audio row keeps its file name with extension, and the video row gets
    // its name but keeps its preset length of 30.
    info.withTags = false;
    info.withVideo = false;
    PlaylistSet set;
    test::Fill(set, {dir.write("a.mp3", FakeMediaLine("A", "B", 1)),
                     dir.write("v.mp4", FakeMediaLine("", "", 9))});
    set.SetEntryLength(1, 30);
    LoaderPass(set.TakeLoaderSnapshot(), &info,
               [&](std::vector<LoaderResult>&& r) { set.PostLoaderResults(std::move(r)); });
    set.ApplyLoaderResults();
    EXPECT_EQ(set.Entry(0)->title, "a.mp3");
    EXPECT_EQ(set.Entry(1)->title, "v");
    EXPECT_EQ(set.Entry(1)->lengthSeconds, 30);
}

TEST(LoaderPass, AsksForARepaintEveryFiftyRows) {
    PlaylistSet set;
    std::vector<std::string> paths;
    for (int i = 0; i < 120; ++i)
        paths.push_back("http://radio.example/" + std::to_string(i));
    test::Fill(set, paths);
    std::vector<int> lastRowOfBatch;
    // Stream rows need no media info, so null is passed. Batches end at rows 0, 50 and 100, and
    // the rest end at 119.
    LoaderPass(set.TakeLoaderSnapshot(), nullptr,
               [&](std::vector<LoaderResult>&& r) { lastRowOfBatch.push_back(r.back().row); });
    EXPECT_EQ(lastRowOfBatch, (std::vector<int>{0, 50, 100, 119}));
}

TEST(LoaderResults, ApplyOnlyToRowsThatStillHoldTheSamePath) {
    PlaylistSet set;
    test::Fill(set, {"http://radio.example/a", "http://radio.example/b", "http://radio.example/c"});
    // The snapshot is taken before the edits below, so its row numbers and paths go out of date.
    const LoaderSnapshot snapshot = set.TakeLoaderSnapshot();
    std::vector<LoaderResult> results;
    LoaderPass(snapshot, nullptr, [&](std::vector<LoaderResult>&& r) {
        results.insert(results.end(), r.begin(), r.end());
    });
    // Meanwhile the window removed the first row and opened another tab.
    set.SelectionClick(0, false, false);
    set.RemoveSelected();
    set.NewPlaylist("Other");
    set.PostLoaderResults(results);
    // No row still holds the path its result was made for, so nothing is counted, and row 0 keeps
    // its old title "b".
    EXPECT_EQ(set.ApplyLoaderResults(), 0);
    set.SetCurrentTab(0);
    EXPECT_EQ(set.Entry(0)->title, "b");

    // Results for the other slot land there, not in the shown playlist.
    set.PostLoaderResults({LoaderResult{0, 0, "http://radio.example/b", "B!", "Radio", {}}});
    set.SetCurrentTab(1);
    EXPECT_EQ(set.ApplyLoaderResults(), 1);
    EXPECT_EQ(set.Slot(0).entries[0].title, "B!");
}

TEST(PlaylistThread, AKickDuringAPassCausesAnotherFullPass) {
    TempDir dir;
    FakeMediaInfo info;
    // The delay makes a 40-row pass slow enough for kicks to land inside it.
    info.stats.delay = 2ms;
    PlaylistSet set;
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i)
        paths.push_back(dir.write("f" + std::to_string(i) + ".mp3", FakeMediaLine("A", "T", i)));
    test::Fill(set, paths);
    std::atomic<int> ready{0};
    TPlaylistThread loader(set, &info, [&] { ready.fetch_add(1); });
    loader.KickLoader();
    ASSERT_TRUE(orvel::testing::waitUntil([&] { return info.stats.reads.load() >= 5; }, 10s));
    loader.KickLoader(); // during the first pass
    loader.KickLoader(); // several kicks: still one more pass
    ASSERT_TRUE(loader.WaitUntilIdle(30s));
    // Three kicks give two passes, and since both passes' results stay queued, 80 are applied.
    EXPECT_EQ(loader.PassesRun(), 2);
    EXPECT_EQ(info.stats.reads.load(), 80);
    EXPECT_GE(ready.load(), 2);
    EXPECT_EQ(set.ApplyLoaderResults(), 80); // both passes delivered every row
    EXPECT_EQ(set.Entry(39)->title, "A - T");
    // 39 seconds gives "00:39".
    EXPECT_EQ(set.Entry(39)->lengthText, "00:39");
}

TEST(PlaylistThread, AddingRowsKicksItAndStopEndsAPassEarly) {
    TempDir dir;
    FakeMediaInfo info;
    info.stats.delay = 5ms;
    PlaylistSet set;
    TPlaylistThread loader(set, &info, {});
    // Kicking the loader from the set makes AddPaths start a pass.
    set.SetLoaderKick([&] { loader.KickLoader(); });
    std::vector<std::string> paths;
    for (int i = 0; i < 400; ++i)
        paths.push_back(dir.file("f" + std::to_string(i) + ".mp3"));
    set.AddPaths(paths, -1);
    ASSERT_TRUE(orvel::testing::waitUntil([&] { return info.stats.reads.load() >= 3; }, 10s));
    const auto start = std::chrono::steady_clock::now();
    loader.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s); // not the 2 s the whole pass takes
    EXPECT_LT(info.stats.reads.load(), 400);
    loader.Stop(); // twice is harmless
}

// A loader pass while the window thread adds, removes and reads rows, switches tabs and applies
// results: the thread sanitizer checks that nothing races, and the rows end up complete.
TEST(PlaylistThread, PassesWhileRowsAreAddedAndRemoved) {
    TempDir dir;
    FakeMediaInfo info;
    PlaylistSet set;
    std::vector<std::string> files;
    for (int i = 0; i < 60; ++i)
        files.push_back(dir.write("f" + std::to_string(i) + ".mp3",
                                  FakeMediaLine("Band", "Song " + std::to_string(i), 100 + i)));
    std::atomic<int> ready{0};
    TPlaylistThread loader(set, &info, [&] { ready.fetch_add(1); });
    set.SetLoaderKick([&] { loader.KickLoader(); });
    set.NewPlaylist("Second");
    set.SetCurrentTab(0);

    std::size_t checksum = 0;
    // Each round adds two files and a stream, at the top on every third round. It also removes a
    // middle row every fourth round, switches tabs at rounds 24, 49 and so on, clears every tenth
    // round from round 5, applies results and reads every row.
    for (int round = 0; round < 150; ++round) {
        set.AddPaths({files[static_cast<std::size_t>(round % 60)],
                      files[static_cast<std::size_t>((round * 7) % 60)], "http://radio.example/x"},
                     round % 3 == 0 ? 0 : -1);
        if (round % 4 == 1) {
            set.SelectionClick(set.RowCount() / 2, false, false);
            set.RemoveSelected();
        }
        if (round % 25 == 24)
            set.SetCurrentTab(round % 2);
        if (round % 10 == 5)
            set.ClearPlaylist();
        set.ApplyLoaderResults();
        for (int r = 0; r < set.RowCount(); ++r)
            checksum += set.Entry(r)->title.size() + set.Entry(r)->lengthText.size();
        if (round % 16 == 0)
            std::this_thread::sleep_for(1ms);
    }
    // A last kick and wait, followed by an apply, gives every row of tab 0 its loaded values.
    set.SetCurrentTab(0);
    loader.KickLoader();
    ASSERT_TRUE(loader.WaitUntilIdle(60s));
    set.ApplyLoaderResults();
    EXPECT_GT(checksum, 0u);
    ASSERT_GT(set.RowCount(), 0);
    for (int r = 0; r < set.RowCount(); ++r) {
        const PlaylistEntry* e = set.Entry(r);
        SCOPED_TRACE(e->path);
        if (e->path.rfind("http", 0) == 0) {
            EXPECT_EQ(e->title, "Radio Stream: http://radio.example/x");
        } else {
            EXPECT_EQ(e->title.rfind("Band - Song ", 0), 0u);
            // For ".../f12.mp3", rfind('f') finds the file name's 'f', and stoi("12.mp3") gives
            // 12, so 112 seconds is expected.
            EXPECT_EQ(e->lengthSeconds, 100 + std::stoi(e->path.substr(e->path.rfind('f') + 1)));
        }
    }
    EXPECT_GT(loader.PassesRun(), 0);
    EXPECT_GT(ready.load(), 0);
}

} // namespace
} // namespace orvel::playlist
