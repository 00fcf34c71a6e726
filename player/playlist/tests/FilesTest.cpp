/*
 * Tests for the PLS, M3U and stored-playlist formats: parsing from text, writing exact layouts,
 * round trips, missing files, and the data-folder file with its older upper-case spelling. The
 * last test checks that PlaylistSet::AddPath expands list files in place. The Pls and Spl helpers
 * turn parser output into plain vectors; Pls also expects success, and Spl can hand back the
 * report.
 */
#include "orvel/platform/Ini.h"
#include "orvel/platform/Paths.h"
#include "orvel/testing/TempDir.h"
#include "playlist/PlaylistFiles.h"
#include "PlaylistTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvel::playlist {
namespace {

using testing::readFile;
using testing::TempDir;

// A failed parse marks the calling test as failed through EXPECT_TRUE, while the rows read so far
// are still returned.
std::vector<PlaylistEntry> Pls(std::string_view text) {
    std::vector<PlaylistEntry> rows;
    EXPECT_TRUE(ParsePls(text, rows).ok);
    return rows;
}

TEST(PlsFile, ReadsEntriesUpToTheDeclaredCount) {
    // The keys are matched without regard to case (file2, TITLE2). NumberOfEntries, though it
    // comes after the entries, still limits the read to two rows, so File3 is ignored. A title
    // keeps its comma. 215 seconds is 3 min 35 s, giving "03:35", and a length of -1 gives empty
    // text.
    const auto rows = Pls("[playlist]\r\nFile1=/m/a.mp3\r\nTitle1=A, with comma\r\nLength1=215\r\n"
                          "file2=http://radio.example/s\r\nTITLE2=Radio\r\nLength2=-1\r\n"
                          "File3=/m/c.mp3\r\nNumberOfEntries=2\r\nVersion=2\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].path, "/m/a.mp3");
    EXPECT_EQ(rows[0].title, "A, with comma");
    EXPECT_EQ(rows[0].lengthSeconds, 215);
    EXPECT_EQ(rows[0].lengthText, "03:35");
    EXPECT_EQ(rows[1].path, "http://radio.example/s");
    EXPECT_EQ(rows[1].lengthSeconds, -1);
    EXPECT_EQ(rows[1].lengthText, "");
}

TEST(PlsFile, MissingKeysAndCounts) {
    // A missing, zero or non-numeric count, or a section other than [playlist], gives no rows.
    EXPECT_TRUE(Pls("[playlist]\nFile1=/m/a.mp3\n").empty()); // no NumberOfEntries
    EXPECT_TRUE(Pls("[playlist]\nFile1=/m/a.mp3\nNumberOfEntries=0\n").empty());
    EXPECT_TRUE(Pls("[playlist]\nFile1=/m/a.mp3\nNumberOfEntries=x\n").empty());
    EXPECT_TRUE(Pls("[other]\nFile1=/m/a.mp3\nNumberOfEntries=1\n").empty());

    // File3 missing but entry 4 present: a row with an empty path; no length gives -1.
    const auto rows = Pls("[playlist]\nNumberOfEntries=4\nFile1=/1\nFile2=/2\nTitle3=three\n"
                          "File4=/4\n");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].path, "");
    EXPECT_EQ(rows[2].title, "three");
    EXPECT_EQ(rows[3].lengthSeconds, -1);

    // A count far beyond the entries present reads only up to the highest one present.
    EXPECT_EQ(Pls("[playlist]\nNumberOfEntries=2000000000\nFile1=/1\nLength3=5\n").size(), 3u);
    EXPECT_EQ(Pls("[playlist]\nNumberOfEntries=5\nFile1=/1\nFile2=/2\n").size(), 2u);
}

TEST(PlsFile, TitlesLoseControlCharactersAndPathsWithLineBreaksAreSkipped) {
    std::vector<PlaylistEntry> rows;
    // The CR inside File1 stays in the value, because SplitLines drops only a trailing CR, so that
    // row is skipped and reported. In Title2 the CR and the tab become spaces, and the invalid
    // byte 0xFF becomes U+FFFD in UTF-8.
    const auto report = ParsePls("[playlist]\nNumberOfEntries=2\nFile1=/a\rb\nTitle1=x\n"
                                 "File2=/ok\nTitle2=T\ritle\tbad\xff\n",
                                 rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, "/ok");
    EXPECT_EQ(rows[0].title, "T itle bad\xEF\xBF\xBD");
    EXPECT_EQ(report.skipped.size(), 1u);
}

TEST(PlsFile, MissingFileAddsNothing) {
    TempDir dir;
    std::vector<PlaylistEntry> rows;
    // A missing PLS file is a success with no rows, unlike ReadM3u further down.
    EXPECT_TRUE(ReadPls(dir.file("none.pls"), rows).ok);
    EXPECT_TRUE(rows.empty());
}

TEST(PlsFile, FreshFileHasTheExactLayout) {
    TempDir dir;
    const std::string file = dir.file("new.pls");
    std::vector<PlaylistEntry> rows{MakeEntry("/m/a.mp3", "Artist - A", 215),
                                    MakeEntry("http://radio.example/s", "Radio", 0)};
    ASSERT_TRUE(WritePls(file, rows));
    // A new file uses CR LF and a lower-case "version" key, and puts the count after the entries.
    // A length of 0 is written as 0.
    EXPECT_EQ(readFile(file), "[playlist]\r\nFile1=/m/a.mp3\r\nTitle1=Artist - A\r\nLength1=215\r\n"
                              "File2=http://radio.example/s\r\nTitle2=Radio\r\nLength2=0\r\n"
                              "NumberOfEntries=2\r\nversion=2\r\n");
    std::vector<PlaylistEntry> back;
    ASSERT_TRUE(ReadPls(file, back).ok);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].title, "Artist - A");
    EXPECT_EQ(back[1].path, "http://radio.example/s");
}

TEST(PlsFile, SavingOverAnOlderLongerFileKeepsItsOtherKeys) {
    TempDir dir;
    // The existing file has a comment line before the section, an upper-case FILE1 key, an extra
    // Comment key and a second section.
    const std::string file =
        dir.write("old.pls", "; made by hand\n[playlist]\nFILE1=/old/1\nTitle1=one\nLength1=1\n"
                             "File2=/old/2\nTitle2=two\nLength2=2\nFile3=/old/3\nTitle3=three\n"
                             "Length3=3\nNumberOfEntries=3\nVersion=2\nComment=kept\n\n"
                             "[other]\nkey=value\n");
    std::vector<PlaylistEntry> rows{MakeEntry("/new/1", "uno", 10)};
    ASSERT_TRUE(WritePls(file, rows));
    const std::string text = readFile(file);
    // Existing keys are overwritten in place with their own spelling and LF endings. File2 and
    // File3 stay, but NumberOfEntries becomes 1, so reading back gives one row.
    EXPECT_EQ(text, "; made by hand\n[playlist]\nFILE1=/new/1\nTitle1=uno\nLength1=10\n"
                    "File2=/old/2\nTitle2=two\nLength2=2\nFile3=/old/3\nTitle3=three\n"
                    "Length3=3\nNumberOfEntries=1\nVersion=2\nComment=kept\n\n"
                    "[other]\nkey=value\n");
    std::vector<PlaylistEntry> back;
    ReadPls(file, back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].path, "/new/1");

    // Growing again appends the new keys at the end of the section, before [other].
    rows.push_back(MakeEntry("/new/2", "dos", 20));
    rows.push_back(MakeEntry("/new/3", "tres", 30));
    rows.push_back(MakeEntry("/new/4", "cuatro", 40));
    ASSERT_TRUE(WritePls(file, rows));
    // IniFile checks the keys regardless of where in the file they sit.
    platform::IniFile ini;
    ini.load(file);
    EXPECT_EQ(ini.readInt("playlist", "NumberOfEntries"), 4);
    EXPECT_EQ(ini.readString("playlist", "File4"), "/new/4");
    EXPECT_EQ(ini.readString("playlist", "Comment"), "kept");
    EXPECT_EQ(ini.readString("other", "key"), "value");
    // File4 is placed before the [other] section, not at the end of the file.
    EXPECT_LT(readFile(file).find("File4="), readFile(file).find("[other]"));
}

TEST(M3uFile, PlainLinesResolveAgainstTheListFolderAndExtinfPathsStayAsWritten) {
    std::vector<PlaylistEntry> rows;
    // Lines without an #EXTINF are joined to "/lists/" unless they are absolute, and their title
    // is the file name, with length 0 and empty length text. Paths after an #EXTINF stay as
    // written. A title is split off only at its first comma, a blank line becomes the folder
    // itself, and "# note" is read as a path, not as a comment.
    const auto report =
        ParseM3u("#EXTM3U\r\nsong.mp3\r\n/abs/x.mp3\r\n#EXTINF:215,Artist - Song\r\n"
                 "sub/song.mp3\r\n#EXTINF:10,A, B, C\nrel.ogg\n\n# note\n",
                 "/lists/", rows);
    ASSERT_TRUE(report.ok);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].path, "/lists/song.mp3");
    EXPECT_EQ(rows[0].title, "song.mp3");
    EXPECT_EQ(rows[0].lengthText, "");
    EXPECT_EQ(rows[0].lengthSeconds, 0);
    EXPECT_EQ(rows[1].path, "/abs/x.mp3");
    EXPECT_EQ(rows[2].path, "sub/song.mp3");
    EXPECT_EQ(rows[2].title, "Artist - Song");
    EXPECT_EQ(rows[2].lengthText, "03:35");
    EXPECT_EQ(rows[3].path, "rel.ogg"); // not resolved
    EXPECT_EQ(rows[3].title, "A, B, C");
    EXPECT_EQ(rows[4].path, "/lists/"); // a blank line: the folder, empty title
    EXPECT_EQ(rows[4].title, "");
    EXPECT_EQ(rows[5].path, "/lists/# note");
}

TEST(M3uFile, ExtinfWithoutPathOrTitleIsDropped) {
    std::vector<PlaylistEntry> rows;
    // An empty title, an #EXTINF followed by a blank line, and an #EXTINF at the end of the text
    // each drop their entry. The result is empty but still a success.
    ASSERT_TRUE(ParseM3u("#EXTINF:5,\n/a.mp3\n#EXTINF:5,T\n\n#EXTINF:7,Last", "/l/", rows).ok);
    EXPECT_TRUE(rows.empty());
}

TEST(M3uFile, ALengthThatIsNotANumberStopsTheReadKeepingEarlierRows) {
    // The bad lines are a word, no comma, a comma before the colon, a decimal, and a value above
    // the int range. Each one stops the read with an error and keeps only the row before it.
    for (const char* bad :
         {"#EXTINF:abc,T", "#EXTINF:12", "#EXTINF,1:x", "#EXTINF:1.5,T", "#EXTINF:99999999999,T"}) {
        SCOPED_TRACE(bad);
        std::vector<PlaylistEntry> rows;
        const auto report = ParseM3u(std::string("#EXTINF:1,One\n/1.mp3\n") + bad +
                                         "\n/2.mp3\n#EXTINF:3,Three\n/3.mp3\n",
                                     "/l/", rows);
        EXPECT_FALSE(report.ok);
        EXPECT_FALSE(report.error.empty());
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].path, "/1.mp3");
    }
    std::vector<PlaylistEntry> rows;
    // Blanks around the number are allowed, so " -1 " reads as -1.
    EXPECT_TRUE(ParseM3u("#EXTINF: -1 ,Live\nhttp://radio.example/s\n", "/l/", rows).ok);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].lengthSeconds, -1);
}

TEST(M3uFile, WriteThenReadAndMissingFiles) {
    TempDir dir;
    const std::string file = dir.file("list.m3u");
    std::vector<PlaylistEntry> rows{MakeEntry("/m/a.mp3", "A, B", 61),
                                    MakeEntry("rel.mp3", "R", -1)};
    ASSERT_TRUE(WriteM3u(file, rows));
    // Titles are written with their commas, and reading back works because the split is at the
    // first comma.
    EXPECT_EQ(readFile(file),
              "#EXTM3U\r\n#EXTINF:61,A, B\r\n/m/a.mp3\r\n#EXTINF:-1,R\r\nrel.mp3\r\n");
    std::vector<PlaylistEntry> back;
    ASSERT_TRUE(ReadM3u(file, back).ok);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].title, "A, B");
    EXPECT_EQ(back[1].lengthSeconds, -1);

    std::vector<PlaylistEntry> none;
    // Unlike ReadPls, a missing file fails, and so does a folder.
    EXPECT_FALSE(ReadM3u(dir.file("missing.m3u"), none).ok);
    EXPECT_FALSE(ReadM3u(dir.file(""), none).ok); // a folder
    std::string error;
    // Writing into a missing folder fails and fills in the error text.
    EXPECT_FALSE(WriteM3u(dir.file("no/such/folder/x.m3u"), rows, &error));
    EXPECT_FALSE(error.empty());
}

std::vector<StoredPlaylist> Spl(std::string_view text, ReadReport* report = nullptr) {
    std::vector<StoredPlaylist> lists;
    const auto r = ParseStoredPlaylists(text, lists);
    if (report)
        *report = r;
    return lists;
}

TEST(StoredPlaylists, EmptyMiddlePlaylistAndPlaceholderTitles) {
    // "Empty" has no rows between two NewPL lines, and Third's "#EXTINF:4,x" followed by a blank
    // line is dropped.
    const auto lists = Spl("#EXTM3U\r\nNewPL\r\nDefault\r\n#EXTINF:1,1.\r\n/a\r\n#EXTINF:2,1.\r\n/b"
                           "\r\n#EXTINF:3,2.\r\n/c\r\nNewPL\r\nEmpty\r\nNewPL\r\nThird\r\n"
                           "#EXTINF:4,x\r\n\r\n#EXTINF:5,Last\r\n/e\r\n");
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].name, "Default");
    // "1." on the first row is dropped; the counter stays at 1, so the next "1." goes too, and
    // "2." would only be dropped on a second row.
    ASSERT_EQ(lists[0].entries.size(), 1u);
    EXPECT_EQ(lists[0].entries[0].path, "/c");
    EXPECT_EQ(lists[1].name, "Empty");
    EXPECT_TRUE(lists[1].entries.empty());
    ASSERT_EQ(lists[2].entries.size(), 1u);
    EXPECT_EQ(lists[2].entries[0].path, "/e");
}

TEST(StoredPlaylists, NumberTitleIsDroppedOnlyOnItsOwnRow) {
    // The counter starts at 1. The first "1." is dropped, "Song" is kept (counter 2), and the next
    // "1." does not match 2, so it is kept (counter 3). Both "3." rows then match 3 and are
    // dropped.
    const auto lists = Spl("#EXTM3U\nNewPL\nL\n#EXTINF:1,1.\n/dropped\n#EXTINF:2,Song\n/kept\n"
                           "#EXTINF:3,1.\n/also-kept\n#EXTINF:4,3.\n/three\n#EXTINF:5,3.\n/four\n");
    ASSERT_EQ(lists.size(), 1u);
    std::vector<std::string> paths;
    for (const auto& e : lists[0].entries)
        paths.push_back(e.path);
    // The counter only grows with rows kept: both "3." rows stand where row 3 would go.
    EXPECT_EQ(paths, (std::vector<std::string>{"/kept", "/also-kept"}));
    EXPECT_EQ(lists[0].entries[1].title, "1.");
}

TEST(StoredPlaylists, RowsBeforeTheFirstNewPLGoToTheFirstPlaylist) {
    // Rows before any NewPL join the first playlist, which takes its name from the first NewPL.
    const auto lists = Spl("#EXTINF:1,Early\n/early\nNewPL\nNamed\n#EXTINF:2,Late\n/late\n");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].name, "Named");
    ASSERT_EQ(lists[0].entries.size(), 2u);
    EXPECT_EQ(lists[0].entries[0].path, "/early");
    EXPECT_EQ(lists[0].entries[1].path, "/late");
}

TEST(StoredPlaylists, AtMostElevenPlaylistsAreRead) {
    std::string text = "#EXTM3U\n";
    // Fourteen playlists are written, but only eleven are read. The three extra ones give a single
    // entry in skipped.
    for (int i = 0; i < 14; ++i)
        text += "NewPL\nL" + std::to_string(i) + "\n#EXTINF:1,T\n/p" + std::to_string(i) + "\n";
    ReadReport report;
    const auto lists = Spl(text, &report);
    ASSERT_EQ(lists.size(), 11u);
    EXPECT_EQ(lists[10].name, "L10");
    EXPECT_EQ(lists[10].entries.at(0).path, "/p10");
    EXPECT_EQ(report.skipped.size(), 1u);

    PlaylistSet set;
    set.ReplaceAll(lists);
    // Eleven slots fill the set: LastIndex is 10 and no new playlist can be made.
    EXPECT_EQ(set.LastIndex(), 10);
    EXPECT_FALSE(set.NewPlaylist("one more"));
}

TEST(StoredPlaylists, MalformedEntriesAreReportedAndSkippedAndReadingGoesOn) {
    ReadReport report;
    // "#EXTINF:x" is skipped together with its path, and "#EXTINF:oops" has no comma and is
    // skipped too. Unlike ParseM3u, reading goes on and the report stays ok.
    const auto lists = Spl("#EXTM3U\nNewPL\nA\n#EXTINF:x,Bad\n/bad\n#EXTINF:1,Good\n/good\n"
                           "#EXTINF:oops\nNewPL\nB\n#EXTINF:2,Other\n/other\n",
                           &report);
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(report.skipped.size(), 2u);
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(lists[0].entries.size(), 1u);
    EXPECT_EQ(lists[0].entries[0].path, "/good");
    ASSERT_EQ(lists[1].entries.size(), 1u);
    EXPECT_EQ(lists[1].entries[0].path, "/other");
}

TEST(StoredPlaylists, WriteReadRoundTripAndExactText) {
    PlaylistSet set;
    set.AddPath("/m/a.mp3", -1);
    // The first row gets length 61 and the title "a.mp3" from its file name. The radio row, with
    // no length set, is written with 0.
    set.SetEntryLength(0, 61);
    set.NewPlaylist("Second, list");
    set.NewPlaylist("Third");
    set.AddPath("http://radio.example/s", -1);
    // The CR LF in this title becomes two spaces, so "NewPL" stays inside the title when it is
    // read back.
    set.SetEntryTitle(0, "A, B\r\nNewPL");
    EXPECT_EQ(StoredPlaylistsText(set),
              "#EXTM3U\r\nNewPL\r\nDefault\r\n#EXTINF:61,a.mp3\r\n/m/a.mp3\r\nNewPL\r\nSecond, "
              "list\r\nNewPL\r\nThird\r\n#EXTINF:0,A, B  NewPL\r\nhttp://radio.example/s\r\n");

    TempDir dir;
    const std::string file = dir.file("playlist.spl");
    ASSERT_TRUE(WriteStoredPlaylists(file, set));
    std::vector<StoredPlaylist> lists;
    ASSERT_TRUE(ReadStoredPlaylists(file, lists).ok);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[1].name, "Second, list");
    EXPECT_TRUE(lists[1].entries.empty());
    EXPECT_EQ(lists[2].entries.at(0).title, "A, B  NewPL");
    // 61 seconds is 1 min 1 s, giving "01:01".
    EXPECT_EQ(lists[0].entries.at(0).lengthText, "01:01");
}

TEST(StoredPlaylists, TheDataFolderFileAndItsOlderSpelling) {
    TempDir dir;
    platform::setProgramFolder(dir.path().string());
    PlaylistSet set;
    // With no file present, the name is empty and loading still succeeds with nothing read.
    EXPECT_EQ(StoredPlaylistsFileToRead(), "");
    EXPECT_TRUE(LoadStoredPlaylists(set).ok);

    // The older upper-case name is read when the lower-case one is absent.
    dir.write("playlist.SPL", "#EXTM3U\nNewPL\nDefault\n#EXTINF:5,Old\n/old.mp3\n");
    EXPECT_EQ(StoredPlaylistsFileToRead(), dir.file("playlist.SPL"));
    ASSERT_TRUE(LoadStoredPlaylists(set).ok);
    ASSERT_EQ(set.RowCount(), 1);
    EXPECT_EQ(set.Entry(0)->title, "Old");

    set.AddPath("/new.mp3", -1);
    ASSERT_TRUE(SaveStoredPlaylists(set));
    // After a save, the lower-case name is the one found for reading.
    EXPECT_EQ(StoredPlaylistsFileToRead(), dir.file("playlist.spl"));
    PlaylistSet again;
    ASSERT_TRUE(LoadStoredPlaylists(again).ok);
    EXPECT_EQ(again.RowCount(), 2);
    platform::setProgramFolder("");
}

TEST(PlaylistFilesInTheModel, AddPathReadsListsAtItsPosition) {
    TempDir dir;
    const std::string m3u =
        dir.write("l.M3U", "#EXTM3U\n#EXTINF:1,One\n/1.mp3\n#EXTINF:2,Two\n/2.mp3\n");
    const std::string pls = dir.write("l.pls", "[playlist]\nNumberOfEntries=1\nFile1=/p.mp3\n");
    const std::string bad =
        dir.write("bad.m3u", "#EXTINF:1,One\n/b1.mp3\n#EXTINF:z,Two\n/b2.mp3\n");
    PlaylistSet set;
    // Each list is expanded at its own place among the plain paths, so the M3U rows come between
    // "/first.mp3" and "/after.mp3".
    set.AddPaths({"/first.mp3", m3u, "/after.mp3", pls}, 0);
    EXPECT_EQ(test::Paths(set),
              (std::vector<std::string>{"/first.mp3", "/1.mp3", "/2.mp3", "/after.mp3", "/p.mp3"}));
    std::string error;
    // The bad list fails with a "not a number" error, and its first row stays, which makes six
    // rows.
    EXPECT_FALSE(set.AddPath(bad, -1, &error));
    EXPECT_NE(error.find("not a number"), std::string::npos);
    EXPECT_EQ(set.RowCount(), 6); // the row before the bad line stays
    // A missing M3U fails, while a missing PLS succeeds; neither adds rows.
    EXPECT_FALSE(set.AddPath(dir.file("missing.m3u"), -1));
    EXPECT_TRUE(set.AddPath(dir.file("missing.pls"), -1));
    EXPECT_EQ(set.RowCount(), 6);
}

} // namespace
} // namespace orvel::playlist
