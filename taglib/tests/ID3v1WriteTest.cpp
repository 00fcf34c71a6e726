/*
 * Writes ID3v1 tags, with and without a Lyrics3 v2 block, into temporary files of generated MP3
 * audio. The tests check the exact bytes, a read-back through TID3v1, and the title as seen by
 * mutagen, an independent reader. They also cover removal, saving again, read-only files and
 * failing paths.
 */
#include "Fixtures.h"
#include "orvel/taglib/ID3v1.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvel::taglib;
using orvel::testing::readFile;

namespace {

std::string mutagenTitle(const std::string& file) {
    return test::mutagen(
        "from mutagen.id3 import ID3\nt = ID3(sys.argv[1])\nprint(t['TIT2'].text[0], end='')",
        {file});
}

// Forty bytes, ten more than the ID3v1 title field holds.
const std::string kTitle40 = "A Forty Character Title For Lyrics3 Test";

} // namespace

TEST(ID3v1Write, LongTitleWithoutLyricsWritesOnlyTheTag) {
    orvel::testing::TempDir dir;
    const std::string audio = test::mp3Audio(20000);
    const std::string file = dir.write("long.mp3", audio);
    ASSERT_EQ(kTitle40.size(), 40u);
    TID3v1 tag;
    ASSERT_TRUE(tag.ReadFromFile(file));
    // A 40-character title with no lyrics, author or image still yields a plain 128-byte tag; the
    // extra ten characters are lost.
    tag.SetTitle(kTitle40 + "   ");
    tag.SetArtist("Caf\xC3\xA9");
    tag.SetYear("20091");
    tag.SetGenre(17);
    ASSERT_TRUE(tag.SaveToFile(file));
    const std::string bytes = readFile(file);
    ASSERT_EQ(bytes.size(), audio.size() + 128);
    EXPECT_EQ(bytes.substr(0, audio.size()), audio);
    const std::string t = bytes.substr(audio.size());
    // Field offsets within the tag: title at 3, artist at 33, year at 93, track bytes at 125–126,
    // genre at 127.
    EXPECT_EQ(t.substr(0, 33), "TAG" + kTitle40.substr(0, 30));
    EXPECT_EQ(t.substr(33, 6), std::string("Caf\xE9\0\0", 6)); // ISO-8859-1 bytes, zero padded
    // The five-character year is cut to its first four.
    EXPECT_EQ(t.substr(93, 4), "2009");
    EXPECT_EQ(uint8_t(t[127]), 17);
    EXPECT_EQ(t.substr(125, 2), std::string(2, '\0')); // track 0: version 1.1 is not forced
    EXPECT_EQ(mutagenTitle(file), kTitle40.substr(0, 30));
    TID3v1 again;
    ASSERT_TRUE(again.ReadFromFile(file));
    EXPECT_EQ(again.Version(), 1);
    EXPECT_EQ(again.Artist(), "Caf\xC3\xA9");
    EXPECT_FALSE(again.HasLyrics3());
}

TEST(ID3v1Write, Lyrics3BlockOnlyWithLyricsAuthorOrImage) {
    orvel::testing::TempDir dir;
    const std::string audio = test::mp3Audio(20000);
    struct Case {
        const char* name;
        std::string lyrics, author, image, indicator;
    };
    // The indicator field is "IND", size 00002, then two flag characters; only the lyrics case
    // sets the first one to 1.
    const Case cases[] = {
        {"lyrics", "First line\r\nSecond line", "", "", "IND0000210"},
        {"author", "", "Someone", "", "IND0000200"},
        {"image", "", "", "cover.jpg||Cover", "IND0000200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.write(std::string(c.name) + ".mp3", audio);
        TID3v1 tag;
        tag.SetTitle(kTitle40);
        tag.SetArtist("Short");
        tag.SetTrack(5);
        tag.SetLyrics(c.lyrics);
        tag.SetAuthor(c.author);
        tag.SetImageLink(c.image);
        ASSERT_TRUE(tag.SaveToFile(file));
        EXPECT_TRUE(tag.HasLyrics3());
        const std::string bytes = readFile(file);
        const std::string tail = bytes.substr(audio.size());
        EXPECT_EQ(tail.substr(0, 21), "LYRICSBEGIN" + c.indicator);
        EXPECT_NE(tail.find("ETT00040" + kTitle40), std::string::npos);
        // The artist "Short" fits the 30-byte field, so no EAR field is written, while the 40-byte
        // title goes to ETT.
        EXPECT_EQ(tail.find("EAR"), std::string::npos); // "Short" needs no extended value
        // LYRICS200 ends right before the 128-byte ID3v1 tag.
        EXPECT_EQ(tail.substr(tail.size() - 128 - 9, 9), "LYRICS200");
        TID3v1 again;
        ASSERT_TRUE(again.ReadFromFile(file));
        EXPECT_EQ(again.Title(), kTitle40);
        EXPECT_EQ(again.Lyrics(), c.lyrics);
        EXPECT_EQ(again.Author(), c.author);
        EXPECT_EQ(again.ImageLink(), c.image);
        // Track 5 fills the last two comment bytes, which read back as version 2.
        EXPECT_EQ(again.Version(), 2);
        EXPECT_EQ(again.Track(), 5);
        EXPECT_EQ(again.Size(), int32_t(tail.size()));
        // The ID3v1 tag stays where independent readers look for it.
        EXPECT_EQ(mutagenTitle(file), kTitle40.substr(0, 30));

        // Saving again replaces the block and the tag instead of adding more.
        ASSERT_TRUE(again.SaveToFile(file));
        EXPECT_EQ(readFile(file), bytes);
        // Removing cuts both off.
        ASSERT_TRUE(again.RemoveFromFile(file));
        EXPECT_EQ(readFile(file), audio);
        EXPECT_FALSE(again.Exists());
        EXPECT_FALSE(again.HasLyrics3());
    }
}

TEST(ID3v1Write, WriteRemoveAndFailures) {
    orvel::testing::TempDir dir;
    const std::string audio = test::mp3Audio(8000);
    const std::string file = dir.write("plain.mp3", audio);
    TID3v1 tag;
    EXPECT_TRUE(tag.RemoveFromFile(file)); // nothing to remove
    EXPECT_EQ(readFile(file), audio);
    tag.SetTitle("\xE2\x98\x83 Snow"); // ISO-8859-1 has no snowman
    // The title has no ISO-8859-1 form, yet the call succeeds. With `true`, the test expects the
    // tag to be present afterwards, with the unmappable character written as "?".
    ASSERT_TRUE(tag.RemoveFromFile(file, true));
    EXPECT_TRUE(tag.Exists());
    TID3v1 again;
    again.ReadFromFile(file);
    EXPECT_EQ(again.Title(), "? Snow");
    // A read-only file is saved and keeps its permissions.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    tag.SetTitle("Read only");
    ASSERT_TRUE(tag.SaveToFile(file));
    // Saving a 0444 file must still succeed and leave the mode at 0444.
    struct stat st {};
    stat(file.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    again.ReadFromFile(file);
    EXPECT_EQ(again.Title(), "Read only");
    // One 128-byte tag in total: the earlier tag was replaced, not added to.
    EXPECT_EQ(readFile(file).size(), audio.size() + 128);

    // A missing file fails both calls, and a directory path fails WriteToFile.
    EXPECT_FALSE(tag.SaveToFile(dir.file("missing.mp3")));
    EXPECT_FALSE(tag.RemoveFromFile(dir.file("missing.mp3")));
    EXPECT_FALSE(tag.WriteToFile(dir.path().string()));
}
