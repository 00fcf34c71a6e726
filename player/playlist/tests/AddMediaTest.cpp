/*
 * Tests for adding media to a PlaylistSet: folder scans, the drop filters, AddFiles and AddFolder,
 * and StartUp. The fixture builds an album tree with files of mixed-case extensions, files that
 * are not media, a dot folder, file and folder links, and a link that loops back. Tests that set a
 * loader kick count its calls to see when a load is asked for. The StartUp test points the program
 * folder at a temporary folder and resets it at the end.
 */
#include "playlist/AddMedia.h"
#include "orvel/platform/Paths.h"
#include "orvel/testing/TempDir.h"
#include "PlaylistTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvel::playlist {
namespace {

using orvel::testing::TempDir;

class AddMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"album/b.mp3", "album/A.ogg", "album/cover.jpg", "album/c.AVI",
                                 "album/notes.txt", "album/disc2/d.mp3", "album/.hidden/h.mp3",
                                 "album/Extra/e.wav", "album/.dot.mp3", "outside/o.mp3"})
            dir.write(name, "x");
        // The folder links lead outside the album and back into it. The expected scan shows
        // neither o.mp3 nor a second copy of the album, while the file link at f-link.mp3 is still
        // listed.
        std::filesystem::create_directory_symlink(dir.file("outside"), dir.file("album/link"));
        std::filesystem::create_directory_symlink(dir.file("album"), dir.file("album/disc2/loop"));
        std::filesystem::create_symlink(dir.file("outside/o.mp3"), dir.file("album/f-link.mp3"));
    }
    std::string Album(const std::string& rel = {}) const { return dir.file("album/" + rel); }
    TempDir dir;
};

TEST_F(AddMediaTest, FolderScanPutsAFoldersOwnFilesFirstAndSkipsDotFoldersAndLinks) {
    // The album's own files come first, with .dot.mp3 kept and .hidden, cover.jpg and notes.txt
    // left out. Then come the subfolders, disc2 before Extra, although plain byte order would put
    // 'E' before 'd'.
    const auto found = ScanFolder(dir.file("album"), true);
    EXPECT_EQ(found, (std::vector<std::string>{Album(".dot.mp3"), Album("A.ogg"), Album("b.mp3"),
                                               Album("c.AVI"), Album("f-link.mp3"),
                                               Album("disc2/d.mp3"), Album("Extra/e.wav")}));
    // Without recursion only the five media files directly in the album are found.
    EXPECT_EQ(ScanFolder(Album(), false).size(), 5u);
    EXPECT_TRUE(ScanFolder(dir.file("missing"), true).empty());
    EXPECT_TRUE(ScanFolder("", true).empty());

    std::vector<std::string> entered;
    // The callback gets each folder as it is entered, and returning false stops the scan. The
    // second call sees a size of 2, which is not below 2, so exactly two folders are entered.
    ScanFolder(dir.file("album"), true, [&](const std::string& folder) {
        entered.push_back(folder);
        return entered.size() < 2; // stop in the second folder
    });
    EXPECT_EQ(entered.size(), 2u);
}

TEST_F(AddMediaTest, DropRules) {
    const std::string song = dir.write("loose/song.mp3", "x");
    const std::string flac = dir.write("loose/song.flac", "x");
    const std::string text = dir.write("loose/a.txt", "x");
    const std::string list = dir.write("loose/list.m3u", "#EXTM3U\n/x.mp3\n");
    EXPECT_TRUE(DroppedMedia({flac}).empty()); // a four-letter extension is taken as a folder
    EXPECT_EQ(DroppedMedia({text, song}), (std::vector<std::string>{song}));
    EXPECT_TRUE(DroppedMedia({list}).empty());
    const auto withFolder = DroppedMedia({song, Album()});
    // 8 is the loose song plus the seven files from the album scan, with the loose file first.
    ASSERT_EQ(withFolder.size(), 8u);
    EXPECT_EQ(withFolder[0], song);
    EXPECT_EQ(withFolder[1], Album(".dot.mp3"));

    PlaylistSet set;
    int kicks = 0;
    set.SetLoaderKick([&] { ++kicks; });
    set.AddPath("/m/first.mp3", -1);
    // The kick from the AddPath above is cleared, so only the drop is counted.
    kicks = 0;
    // The text file is filtered out, one row is added, and the loader is kicked once.
    EXPECT_EQ(DropFiles(set, {text, song}), 1);
    EXPECT_EQ(test::Paths(set), (std::vector<std::string>{"/m/first.mp3", song}));
    EXPECT_EQ(kicks, 1);
    EXPECT_EQ(DropFiles(set, {list, flac}), 0);
    EXPECT_EQ(set.RowCount(), 2);
}

TEST_F(AddMediaTest, AddFilesAppendsInOrderAndRenewsTheShuffleOrder) {
    const std::string list = dir.write("l.m3u", "#EXTM3U\n#EXTINF:1,One\n/1.mp3\n");
    PlaylistSet set;
    set.AddPath("/m/existing.mp3", -1);
    std::string error;
    // Unlike a drop, AddFiles keeps the .txt path and expands the list at its place in the order.
    EXPECT_TRUE(AddFiles(set, {"/m/x.txt", list, "/m/y.mp3"}, &error));
    EXPECT_EQ(test::Paths(set),
              (std::vector<std::string>{"/m/existing.mp3", "/m/x.txt", "/1.mp3", "/m/y.mp3"}));
    // The new shuffle order starts from the row count, which is not a row.
    EXPECT_EQ(set.Shuffle().Items(), (std::vector<int>{4}));
}

TEST_F(AddMediaTest, AddFolderAppendsTheScanAndAlwaysRenewsAndKicks) {
    PlaylistSet set;
    int kicks = 0;
    set.SetLoaderKick([&] { ++kicks; });
    set.AddPath("/m/existing.mp3", -1);
    // The seven scanned files follow the existing row, so row 1 is the first scan result.
    EXPECT_EQ(AddFolder(set, Album()), 7);
    EXPECT_EQ(set.Entry(1)->path, Album(".dot.mp3"));
    EXPECT_EQ(set.Shuffle().Items(), (std::vector<int>{8}));
    kicks = 0;
    // An empty folder counts as cancelled: nothing is added, but the loader is still kicked once.
    EXPECT_EQ(AddFolder(set, ""), 0); // cancelled
    EXPECT_EQ(kicks, 1);
    EXPECT_EQ(set.RowCount(), 8);
}

} // namespace
} // namespace orvel::playlist

namespace orvel::playlist {
namespace {

TEST(StartUp, StoredPlaylistsThenArgumentsThenSettings) {
    TempDir dir;
    platform::setProgramFolder(dir.path().string());
    dir.write("playlist.spl", "#EXTM3U\nNewPL\nDefault\n#EXTINF:1,A\n/a.mp3\n#EXTINF:2,B\n/b.mp3\n"
                              "NewPL\nRadio\n#EXTINF:0,S\nhttp://radio.example/s\n");
    PlaylistSet set;
    // playlist.spl holds two playlists. LastIndex 1 is the last slot, and RowCount 2 counts the
    // rows of the shown first playlist.
    EXPECT_TRUE(StartUp(set, {}).ok);
    EXPECT_EQ(set.LastIndex(), 1);
    EXPECT_EQ(set.RowCount(), 2);
    EXPECT_TRUE(set.StartupPending());
    EXPECT_EQ(set.Shuffle().Items(), (std::vector<int>{2}));
    // Tab 1, row 0 is the radio row.
    set.RestoreSettings(1, 0);
    EXPECT_EQ(set.CurrentTab(), 1);
    EXPECT_EQ(set.CurrentPath(), "http://radio.example/s");
    set.RestoreSettings(0, 5); // no such row: no current entry change
    EXPECT_EQ(set.CurrentTab(), 0);
    EXPECT_EQ(set.CurrentEntry(), 0);

    // A radio title goes to the row of the playlist that started the connection.
    EXPECT_TRUE(set.SetStreamTitle(1, "http://radio.example/s", "Now\nplaying"));
    // The line break in the stream title becomes a space, and the length text stays "Radio".
    EXPECT_EQ(set.Slot(1).entries[0].title, "Now playing");
    EXPECT_EQ(set.Slot(1).entries[0].lengthText, "Radio");
    EXPECT_EQ(set.Entry(0)->title, "A");
    // Slot 0 holds no row with this URL, and slot 7 does not exist, so both calls return false.
    EXPECT_FALSE(set.SetStreamTitle(0, "http://radio.example/s", "x"));
    EXPECT_FALSE(set.SetStreamTitle(7, "http://radio.example/s", "x"));

    PlaylistSet withArguments;
    StartUp(withArguments, {"/m/one.mp3", "/m/two.mp3"});
    // With two arguments the shown playlist holds only the last one, and it is selected at row 0.
    EXPECT_EQ(test::Paths(withArguments), (std::vector<std::string>{"/m/two.mp3"}));
    EXPECT_EQ(test::Selected(withArguments), (std::vector<int>{0}));
    EXPECT_EQ(withArguments.LastIndex(), 1); // the stored playlists were read first
    // Resetting the program folder keeps later tests from reading this temporary folder.
    platform::setProgramFolder("");
}

} // namespace
} // namespace orvel::playlist
