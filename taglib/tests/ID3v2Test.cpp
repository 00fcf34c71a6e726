/*
 * Reads ID3v2 tags of versions 2, 3 and 4 from real files, from mutagen-written files and from
 * bytes built with the fixture makers, through an in-memory source. The cases cover the four text
 * encodings and byte-order marks, fallback frames, and genre, track, year, comment and link
 * parsing. They also cover the 500-byte read limit per frame, and tags or frames that are
 * truncated, oversized, compressed, padded, have a footer or carry an extended header.
 */
#include "orvel/taglib/ID3v2.h"
#include "Fixtures.h"
#include "orvel/taglib/Source.h"

#include <gtest/gtest.h>

using namespace orvel::taglib;
using test::id3v2Frame;
using test::id3v2Tag;

namespace {

// Only the read call must succeed; each test checks separately whether a tag exists.
TID3v2 readBytes(const std::string& bytes) {
    TID3v2 tag;
    MemorySource source(bytes);
    EXPECT_TRUE(tag.ReadFromSource(source));
    return tag;
}

// Encoding byte 0 (ISO-8859-1) followed by the text.
std::string latin1(const std::string& text) {
    return std::string(1, '\0') + text;
}

// Encoding 1 with the given byte-order mark.
std::string utf16(const std::string& ascii, bool bigEndian) {
    // Each ASCII byte becomes one UTF-16 unit: 'A' is 00 41 big-endian and 41 00 little-endian.
    std::string out = std::string(1, '\x01') + (bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (const char c : ascii)
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

} // namespace

TEST(ID3v2, RealFilesOfEachVersion) {
    struct Case {
        const char* file;
        int version;
        const char* title;
        const char* artist;
        int track;
        const char* year;
        const char* genre;
    };
    const Case cases[] = {
        {"id3v22-test.mp3", 2, "cosmic american", "Anais Mitchell", 3, "2004", ""},
        // TCON "(17)": the reference is dropped, leaving no genre.
        {"utf16be.mp3", 3, "52-girls", "The B52s", 6, "1981", ""},
        {"utf-8-id3v2.mp3", 4,
         "Gran d\xC3\xAD"
         "a",
         "Paso a paso", 1, "2003", "Acustico"},
        {"vbri.mp3", 3, "I Can Walk On Water I Can Fly", "Basshunter", 1, "2007", "Dance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TID3v2 tag;
        ASSERT_TRUE(tag.ReadFromFile(test::tinytag(c.file)));
        EXPECT_TRUE(tag.Exists());
        EXPECT_EQ(tag.Version(), c.version);
        EXPECT_EQ(tag.Title(), c.title);
        EXPECT_EQ(tag.Artist(), c.artist);
        EXPECT_EQ(tag.Track(), c.track);
        EXPECT_EQ(tag.Year(), c.year);
        EXPECT_EQ(tag.Genre(), c.genre);
    }
}

TEST(ID3v2, TextEncodingsAndByteOrderMarks) {
    struct Case {
        int version;
        std::string data;
        std::string title;
    };
    // Traced cases: "  Café\t " in ISO-8859-1 is trimmed at both ends, tab included. After the
    // mark FF FE, the bytes FF 00 41 00 read as U+00FF then 'A'. Encoding 2 is big-endian without
    // a mark, so 00 42 00 45 give "BE". Encoding 3 passes valid UTF-8 through, and encoding 4
    // yields an empty title.
    const Case cases[] = {
        {3, latin1("  Caf\xE9\t "), "Caf\xC3\xA9"},
        {3, utf16("Little", false), "Little"},
        {3, utf16("Big", true), "Big"},
        // A title ending in U+00FF: only the mark is dropped, not every unit with a low 0xFF.
        {3, std::string("\x01\xFF\xFE\xFF\x00\x41\x00", 7),
         "\xC3\xBF"
         "A"},
        // Without a mark, encoding 1 is little-endian.
        {3, std::string("\x01O\0K\0", 5), "OK"},
        {4, std::string("\x02\0B\0E", 5), "BE"},
        {4,
         std::string("\x03Gr\xC3\xBC\xC3\x9F"
                     "e"),
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        // UTF-8 bytes that are not UTF-8 are taken as ISO-8859-1.
        {4, std::string("\x03M\xFCnchen"), "M\xC3\xBCnchen"},
        // Text stops at its terminator; what follows in the frame is not read.
        {3, std::string("\0First\0Second", 13), "First"},
        {3, std::string("\x04Unknown encoding"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const TID3v2 tag = readBytes(id3v2Tag(c.version, id3v2Frame(c.version, "TIT2", c.data)));
        EXPECT_EQ(tag.Title(), c.title);
    }
}

TEST(ID3v2, MutagenWrittenTagsOfEveryVersion) {
    orvel::testing::TempDir dir;
    const std::string file = dir.write("t.mp3", test::mp3Audio(20000));
    // Both tag versions are written over the same file. The artist uses encoding 3 (UTF-8) only
    // for version 4, and encoding 1 for version 3.
    for (const std::string version : {"3", "4"}) {
        test::mutagen(R"(
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TCON, COMM, TDRC
t = ID3()
t.add(TIT2(encoding=1, text='\u041f\u0440\u0438\u0432\u0435\u0442 \u2603'))
t.add(TPE1(encoding=3 if sys.argv[2] == '4' else 1, text='Sigur R\u00f3s'))
t.add(TALB(encoding=0, text='Album'))
t.add(TRCK(encoding=0, text='5/12'))
t.add(TCON(encoding=0, text='(13)'))
t.add(TDRC(encoding=0, text='1999-04-01'))
t.add(COMM(encoding=1, lang='eng', desc='', text='Main comment'))
t.add(COMM(encoding=1, lang='eng', desc='iTunNORM', text=' 0000044E 00000061'))
t.save(sys.argv[1], v2_version=int(sys.argv[2]))
)",
                      {file, version});
        SCOPED_TRACE(version);
        TID3v2 tag;
        ASSERT_TRUE(tag.ReadFromFile(file));
        EXPECT_EQ(tag.Version(), std::stoi(version));
        EXPECT_EQ(tag.Title(), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x98\x83");
        EXPECT_EQ(tag.Artist(), "Sigur R\xC3\xB3s");
        EXPECT_EQ(tag.Album(), "Album");
        EXPECT_EQ(tag.Track(), 5);
        EXPECT_EQ(tag.TrackText(), "5/12");
        EXPECT_EQ(tag.Genre(), ""); // "(13)": everything up to the last ")" goes
        // Only the year is kept from the TDRC date "1999-04-01".
        EXPECT_EQ(tag.Year(), "1999");
        EXPECT_EQ(tag.Comment(), "Main comment"); // not the later iTunNORM comment
    }
}

TEST(ID3v2, FallbackFramesApplyOnlyWhenTheMainFrameIsAbsentOrEmpty) {
    // TIT1, TOPE and TOAL stand in for the title, artist and album.
    const std::string grouping = id3v2Frame(4, "TIT1", std::string("\x03Grouping"));
    const std::string original = id3v2Frame(4, "TOPE", latin1("Original Artist"));
    const std::string originalAlbum = id3v2Frame(4, "TOAL", latin1("Original Album"));
    const std::string fallbacks = grouping + original + originalAlbum;
    // A UTF-8 title is read, so the grouping does not replace it.
    TID3v2 tag =
        readBytes(id3v2Tag(4, id3v2Frame(4, "TIT2", std::string("\x03Title")) + fallbacks));
    EXPECT_EQ(tag.Title(), "Title");
    EXPECT_EQ(tag.Artist(), "Original Artist");
    EXPECT_EQ(tag.Album(), "Original Album");
    // An empty title falls back.
    tag = readBytes(id3v2Tag(4, id3v2Frame(4, "TIT2", std::string("\x03  ")) + fallbacks));
    EXPECT_EQ(tag.Title(), "Grouping");
    // No title frames at all: the title is empty.
    tag = readBytes(id3v2Tag(3, id3v2Frame(3, "TPE1", latin1("Artist"))));
    EXPECT_TRUE(tag.Exists());
    EXPECT_EQ(tag.Title(), "");
}

TEST(ID3v2, GenreTrackYearCommentAndLink) {
    struct Case {
        std::string genre, expected;
    };
    // Numbered references are not looked up: "(17)Rock" keeps only "Rock", "(1)(2)Mixed" only
    // "Mixed", and "(13)" leaves nothing.
    for (const auto& c : {Case{"(13)", ""}, Case{"(17)Rock", "Rock"}, Case{"Pop", "Pop"},
                          Case{"(1)(2)Mixed", "Mixed"}}) {
        EXPECT_EQ(readBytes(id3v2Tag(3, id3v2Frame(3, "TCON", latin1(c.genre)))).Genre(),
                  c.expected);
    }
    struct Track {
        std::string text;
        int number;
    };
    // "x/12" has no number before the slash and "99999999999" does not fit 32 bits, so both give
    // 0, as does empty text.
    for (const auto& t : {Track{"5/12", 5}, Track{"7", 7}, Track{"x/12", 0}, Track{"", 0},
                          Track{"99999999999", 0}}) {
        const TID3v2 tag = readBytes(id3v2Tag(3, id3v2Frame(3, "TRCK", latin1(t.text))));
        EXPECT_EQ(tag.Track(), t.number) << t.text;
    }
    // COMM data is encoding 1, language "eng", an empty description (a mark plus a two-byte zero
    // terminator), then the marked text "Hi". WXXX data is encoding 0, the description "desc" with
    // its zero, then the URL.
    const std::string frames = id3v2Frame(3, "COMM",
                                          std::string("\x01"
                                                      "eng\xFF\xFE\0\0\xFF\xFEH\0i\0",
                                                      14)) +
                               id3v2Frame(3, "WXXX", std::string("\0desc\0http://x.org/", 19)) +
                               id3v2Frame(3, "TDRC", latin1("2004-05-06")) +
                               id3v2Frame(3, "TCOM", latin1("Composer")) +
                               id3v2Frame(3, "TSIZ", latin1("1234"));
    const TID3v2 tag = readBytes(id3v2Tag(3, frames));
    EXPECT_EQ(tag.Comment(), "Hi");
    EXPECT_EQ(tag.Link(), "http://x.org/");
    EXPECT_EQ(tag.Year(), "2004");
    EXPECT_EQ(tag.Composer(), "Composer");
    EXPECT_EQ(tag.SizeText(), "1234");
}

TEST(ID3v2, OnlyTheFirst500BytesOfAFrameAreRead) {
    const std::string longTitle(700, 'x');
    const std::string frames = id3v2Frame(3, "TIT2", latin1(longTitle)) +
                               id3v2Frame(3, "TPE1", latin1("After the long frame"));
    const TID3v2 tag = readBytes(id3v2Tag(3, frames));
    // Text frames are read to at most 500 bytes. The frame after the 700-byte one is still found,
    // because frames are stepped over by their stated size.
    EXPECT_EQ(tag.Title(), std::string(499, 'x')); // 500 bytes less the encoding byte
    EXPECT_EQ(tag.Artist(), "After the long frame");
    // A UTF-8 text cut inside a character loses only that character.
    const std::string utf8 = "\x03" + std::string(498, 'a') + "\xC3\xA9 and more";
    EXPECT_EQ(readBytes(id3v2Tag(4, id3v2Frame(4, "TIT2", utf8))).Title(), std::string(498, 'a'));
}

TEST(ID3v2, BrokenTagsAndFrames) {
    // Fewer than 10 bytes: the read fails.
    TID3v2 tag;
    MemorySource tiny(std::string_view("ID3\x03", 4));
    EXPECT_FALSE(tag.ReadFromSource(tiny));
    // Not a tag.
    EXPECT_FALSE(readBytes("RIFF....WAVEfmt ").Exists());
    // A tag stating more bytes than the file holds counts as no tag.
    std::string past = id3v2Tag(3, id3v2Frame(3, "TIT2", latin1("Title")));
    // Byte 8 is the third synchsafe size byte; 0x7F there adds 0x7F × 128 = 16256 to the stated
    // size, far beyond the file.
    past[8] = 0x7F;
    const TID3v2 pastTag = readBytes(past);
    EXPECT_FALSE(pastTag.Exists());
    EXPECT_EQ(pastTag.Size(), 0);
    EXPECT_EQ(pastTag.Title(), "");
    // A frame whose size points past the tag ends the frames; earlier frames stay.
    std::string frames =
        id3v2Frame(3, "TPE1", latin1("Artist")) + id3v2Frame(3, "TIT2", latin1("T"));
    // The first frame is 10 header bytes plus 7 data bytes ("\0Artist"), so 17 + 4 skips the TIT2
    // ID and lands on the top byte of its size.
    frames[10 + 7 + 4] = 0x7F; // the second frame's size
    const TID3v2 broken = readBytes(id3v2Tag(3, frames) + std::string(200, '\0'));
    EXPECT_EQ(broken.Artist(), "Artist");
    EXPECT_EQ(broken.Title(), "");
    // Compressed frames are ignored; padding ends the frames; a footer adds 10 bytes.
    const std::string compressed = id3v2Frame(3, "TIT2", latin1("zlib"), 0x0080);
    const std::string withPadding =
        id3v2Tag(3, compressed + id3v2Frame(3, "TPE1", latin1("A")) + std::string(64, '\0'));
    const TID3v2 padded = readBytes(withPadding + "audio");
    EXPECT_EQ(padded.Title(), "");
    EXPECT_EQ(padded.Artist(), "A");
    // Size spans the header, the frames and the 64 padding bytes, but not the trailing "audio".
    EXPECT_EQ(padded.Size(), int32_t(withPadding.size()));
    std::string footer =
        id3v2Tag(4, id3v2Frame(4, "TIT2", latin1("F")), 0x10) + "3DI" + std::string(7, '\0');
    EXPECT_EQ(readBytes(footer).Size(), int32_t(footer.size()));
    // Zero-sized frames and 0xFFFFFFFF sizes.
    const std::string zero = id3v2Frame(3, "TIT2", "") + id3v2Frame(3, "TPE1", latin1("Z"));
    EXPECT_EQ(readBytes(id3v2Tag(3, zero)).Artist(), "Z");
    std::string huge = id3v2Tag(3, id3v2Frame(3, "TIT2", latin1("H")));
    // Offset 14 is the first frame's size field (10 header bytes plus the ID); a size of
    // 0xFFFFFFFF ends the frames with no title.
    huge.replace(14, 4, "\xFF\xFF\xFF\xFF");
    EXPECT_EQ(readBytes(huge).Title(), "");
}

TEST(ID3v2, ExtendedHeaderIsSkipped) {
    // Version 3 extended header: a size of 6 that excludes its own 4 bytes, then 6 bytes, 10 bytes
    // in all.
    std::string ext3 = std::string("\0\0\0\x06", 4) + std::string(6, '\0');
    // Flag 0x40 announces the extended header.
    const std::string tag3 = id3v2Tag(3, ext3 + id3v2Frame(3, "TIT2", latin1("Three")), 0x40);
    EXPECT_EQ(readBytes(tag3).Title(), "Three");
    // Version 4 extended header: a synchsafe size of 6 that counts itself, a flag-byte count of 1
    // and one flag byte, 6 bytes in all.
    std::string ext4 = std::string("\0\0\0\x06\x01\0", 6);
    const std::string tag4 = id3v2Tag(4, ext4 + id3v2Frame(4, "TIT2", latin1("Four")), 0x40);
    EXPECT_EQ(readBytes(tag4).Title(), "Four");
}
