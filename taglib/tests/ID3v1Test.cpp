/*
 * Reads hand-built and real ID3v1 tags through an in-memory source, with and without a Lyrics3 v2
 * block in front of them. The tests check version detection, ISO-8859-1 conversion, trimming,
 * extended fields, and the rejection of malformed blocks.
 */
#include "orvel/taglib/ID3v1.h"
#include "Fixtures.h"
#include "orvel/taglib/Source.h"

#include <gtest/gtest.h>

using namespace orvel::taglib;
using orvel::taglib::test::id3v1Tag;
using orvel::taglib::test::lyrics3Block;

namespace {

// The read itself must succeed even when the bytes hold no tag. `lyrics` is passed on to
// ReadFromSource; the Lyrics3 tests use it to skip the extended fields.
TID3v1 readBytes(const std::string& bytes, bool lyrics = true) {
    TID3v1 tag;
    MemorySource source(bytes);
    EXPECT_TRUE(tag.ReadFromSource(source, lyrics));
    return tag;
}

} // namespace

TEST(ID3v1, VersionDetectionByBytes125And126) {
    struct Case {
        std::string comment; // 30 bytes: 125 and 126 are its last two
        int version;
        int track;
        std::string expected;
    };
    const std::string c28 = "abcdefghijklmnopqrstuvwxyz01";
    // The cases turn on the last two comment bytes. Zero then nonzero, or a blank then a letter,
    // give version 2 with that byte as the track ('A' is 65) and a 28-byte comment. Two blanks,
    // two zeros or two letters give version 1.
    const Case cases[] = {
        {c28 + std::string("\0\x05", 2), 2, 5, c28},
        {c28 + " A", 2, 65, c28}, // a blank, then a letter
        {c28 + "  ", 1, 0, c28},  // two blanks: a 30-character comment, trailing blanks cut
        {c28 + "XY", 1, 0, c28 + "XY"},
        {c28 + std::string("\0\0", 2), 1, 0, c28},
    };
    for (const auto& c : cases) {
        const TID3v1 tag = readBytes("audio" + id3v1Tag("T", "A", "B", "1999", c.comment, 17));
        SCOPED_TRACE(c.comment);
        EXPECT_TRUE(tag.Exists());
        EXPECT_EQ(tag.Version(), c.version);
        EXPECT_EQ(tag.Track(), c.track);
        EXPECT_EQ(tag.Comment(), c.expected);
        EXPECT_EQ(tag.Genre(), 17);
        EXPECT_EQ(tag.GenreText(), "Rock");
        EXPECT_EQ(tag.Size(), 128);
    }
}

TEST(ID3v1, FieldsAreLatin1ConvertedAndTrimmedAtTheEnd) {
    const TID3v1 tag =
        readBytes(id3v1Tag("  Caf\xE9 au lait   ", "Bj\xF6rk", "Album", "2001", "c", 255));
    EXPECT_EQ(tag.Title(), "  Caf\xC3\xA9 au lait");
    EXPECT_EQ(tag.Artist(), "Bj\xC3\xB6rk");
    EXPECT_EQ(tag.Year(), "2001");
    EXPECT_EQ(tag.Genre(), 255);
    EXPECT_EQ(tag.GenreText(), "");
}

TEST(ID3v1, NoTagAndShortFiles) {
    // Empty, 5-byte and 500-byte inputs all read successfully but hold no tag; genre then reads
    // 255 and size 0.
    for (const std::string& bytes : {std::string(), std::string("short"), std::string(500, 'x')}) {
        const TID3v1 tag = readBytes(bytes);
        EXPECT_FALSE(tag.Exists());
        EXPECT_EQ(tag.Genre(), 255);
        EXPECT_EQ(tag.Size(), 0);
    }
    TID3v1 tag;
    EXPECT_FALSE(tag.ReadFromFile("/nonexistent/file.mp3"));
}

TEST(ID3v1, RealFileWithLatin1Text) {
    TID3v1 tag;
    ASSERT_TRUE(tag.ReadFromFile(test::tinytag("id3v1-latin1.mp3")));
    // mutagen, an independent reader, sees the same title.
    const std::string expected = test::mutagen(
        "from mutagen.id3 import ID3\nprint(ID3(sys.argv[1])['TIT2'].text[0], end='')",
        {test::tinytag("id3v1-latin1.mp3")});
    EXPECT_TRUE(tag.Exists());
    EXPECT_EQ(tag.Title(), expected);
}

TEST(ID3v1, Lyrics3ExtendedFieldsOverrideTheTag) {
    const std::string artist40 = "An Artist Name Of Exactly Forty Chars..";
    // The string is 39 bytes, so `artist` is 40, ten past what the ID3v1 field holds.
    ASSERT_EQ(artist40.size(), 39u);
    const std::string artist = artist40 + "!";
    const std::string block = lyrics3Block({{"IND", "10"},
                                            {"EAR", artist},
                                            {"ETT", "  Extended Title  "},
                                            {"INF", "Info"},
                                            {"AUT", "Author"},
                                            {"LYR", "line one\rline two\r\n"},
                                            {"IMG", "cover.jpg||"}});
    const std::string bytes =
        "audio" + block + id3v1Tag("Short", artist.substr(0, 30), "Al", "1999", "c", 1);
    const TID3v1 tag = readBytes(bytes);
    EXPECT_TRUE(tag.HasLyrics3());
    // Lyrics3Size is the size the footer states, which is the whole block less its 15-byte footer;
    // Size adds the 128-byte tag.
    EXPECT_EQ(tag.Lyrics3Size(), int32_t(block.size() - 15));
    EXPECT_EQ(tag.Size(), int32_t(block.size() + 128));
    EXPECT_EQ(tag.Artist(), artist);
    EXPECT_EQ(tag.Artist().size(), 40u);
    // The extended title is trimmed at both ends.
    EXPECT_EQ(tag.Title(), "Extended Title");
    EXPECT_EQ(tag.Comment(), "Info");
    EXPECT_EQ(tag.Author(), "Author");
    // A lone CR becomes CRLF, and the trailing line break is dropped.
    EXPECT_EQ(tag.Lyrics(), "line one\r\nline two");
    EXPECT_EQ(tag.ImageLink(), "cover.jpg||");
    EXPECT_EQ(tag.Album(), "Al");

    // Without the fields wanted, the block is found but not read.
    const TID3v1 plain = readBytes(bytes, false);
    EXPECT_TRUE(plain.HasLyrics3());
    // Without extended fields, the artist is the 30-byte ID3v1 field.
    EXPECT_EQ(plain.Artist(), artist.substr(0, 30));
}

TEST(ID3v1, MalformedLyrics3Blocks) {
    const std::string tag = id3v1Tag("T", "A", "B", "", "", 0);
    // A field size that is not a number ends the fields; a field running past the block too.
    {
        std::string block = lyrics3Block({{"EAR", "Good"}, {"ETT", "Title"}});
        // Offset 11 + 8 + 4 + 3 skips LYRICSBEGIN, the 12-byte EAR field and the ETT ID, so the
        // ETT size becomes "0x0zz". EAR is still applied, and the title stays the ID3v1 "T".
        block.replace(11 + 8 + 4 + 3, 5, "0x0zz");
        const TID3v1 t = readBytes("audio" + block + tag);
        EXPECT_TRUE(t.HasLyrics3());
        EXPECT_EQ(t.Artist(), "Good");
        EXPECT_EQ(t.Title(), "T");
    }
    {
        std::string block = lyrics3Block({{"EAR", "Good"}});
        // Offset 14 is the EAR size, right after LYRICSBEGIN and the ID; 99999 runs past the
        // block, so the artist stays the ID3v1 "A".
        block.replace(14, 5, "99999");
        const TID3v1 t = readBytes("audio" + block + tag);
        EXPECT_EQ(t.Artist(), "A");
    }
    // A footer claiming more bytes than the file holds, or without LYRICSBEGIN: no block.
    for (const std::string footer : {"999999LYRICS200", "000020LYRICS200", "00abcdLYRICS200"}) {
        const TID3v1 t = readBytes(std::string(30, 'x') + footer + tag);
        EXPECT_FALSE(t.HasLyrics3()) << footer;
        EXPECT_EQ(t.Lyrics3Size(), 0);
        EXPECT_EQ(t.Size(), 128);
    }
    // A block at the very end without an ID3v1 tag is still found.
    const TID3v1 t = readBytes("audio" + lyrics3Block({{"ETT", "Alone"}}));
    EXPECT_FALSE(t.Exists());
    EXPECT_TRUE(t.HasLyrics3());
    EXPECT_EQ(t.Title(), "Alone");
}
