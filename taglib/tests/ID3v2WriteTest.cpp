/*
 * Tests that TID3v2 writes ID3v2 tags into MP3 files. A new tag goes in front of the audio, padded
 * to 4096 bytes. An old tag is rewritten in place when the new one fits and the file is rebuilt
 * otherwise, frames not set here are kept, and failed calls leave files as they were. Each test
 * writes audio to a temporary directory, saves or removes a tag, then checks the raw bytes and
 * reads the tag back with a fresh TID3v2. Where frame details matter, it also asks mutagen through
 * mutagenFrames what it sees.
 */
#include "Fixtures.h"
#include "orvel/taglib/ID3v2.h"
#include "orvel/taglib/MPEGaudio.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvel::taglib;
using orvel::testing::readFile;

namespace {

// What mutagen sees in the file's ID3v2 tag: one line per frame, "ID encoding text".
std::string mutagenFrames(const std::string& file) {
    // translate=False keeps v2.3 frames such as TYER as stored instead of converting them to their
    // v2.4 forms. HashKey joins ID, description and language, so an unnamed English comment shows
    // as COMM::eng and a link with no description as WXXX:. Frames print by type in a fixed order,
    // and callers only search the output for substrings.
    return test::mutagen(R"(
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
print('version', t.version[1], 'size', t.size)
for f in t.getall('TIT2') + t.getall('TPE1') + t.getall('TALB') + t.getall('TRCK') + \
         t.getall('TYER') + t.getall('TCON') + t.getall('COMM') + t.getall('TXXX') + \
         t.getall('WXXX') + t.getall('TCOM') + t.getall('TDRC'):
    print(f.HashKey, getattr(f, 'url', None) or f.text[0])
    print('encoding', f.HashKey, int(getattr(f, 'encoding', 0)))
for f in t.getall('APIC'):
    print('APIC', f.mime, f.desc, int(f.type), len(f.data), f.data[:4].hex())
for f in t.getall('PRIV'):
    print('PRIV', f.owner, f.data.hex())
)",
                         {file});
}

struct Sample {
    // Shared audio body; tests compare the bytes after the tag with it to show that a write leaves
    // the audio untouched.
    std::string audio = test::mp3Audio(50000);
};

// Sets seven plain ASCII fields, which the tests expect back as TIT2, TPE1, TALB, TRCK, TYER, TCON
// and COMM frames.
void setAll(TID3v2& tag) {
    tag.SetTitle("Title");
    tag.SetArtist("Artist");
    tag.SetAlbum("Album");
    tag.SetTrack(7);
    tag.SetYear("2009");
    tag.SetGenre("Pop");
    tag.SetComment("A comment");
}

} // namespace

TEST(ID3v2Write, NewTagIsPaddedTo4096Bytes) {
    orvel::testing::TempDir dir;
    const Sample s;
    const std::string file = dir.write("new.mp3", s.audio);
    TID3v2 tag;
    setAll(tag);
    tag.SetLink("http://example.org/");
    ASSERT_TRUE(tag.SaveToFile(file));
    const std::string bytes = readFile(file);
    // With no tag in the file, the new one goes in front: 4096 tag bytes plus 50000 audio bytes
    // make a 54096-byte file.
    ASSERT_EQ(bytes.size(), 4096 + s.audio.size());
    EXPECT_EQ(bytes.substr(4096), s.audio);
    // ID3 marker, major version 3, revision 0, no flags: the tag is written as ID3v2.3.
    EXPECT_EQ(bytes.substr(0, 6), std::string("ID3\x03\0\0", 6));
    EXPECT_EQ(tag.Size(), 4096);

    TID3v2 again;
    ASSERT_TRUE(again.ReadFromFile(file));
    EXPECT_EQ(again.Size(), 4096);
    EXPECT_EQ(again.Title(), "Title");
    EXPECT_EQ(again.Track(), 7);
    EXPECT_EQ(again.Comment(), "A comment");
    EXPECT_EQ(again.Link(), "http://example.org/");
    // mutagen's reported size of 4096 shows that the padding counts as part of the tag.
    const std::string seen = mutagenFrames(file);
    for (const char* line :
         {"version 3 size 4096", "TIT2 Title", "TPE1 Artist", "TALB Album", "TRCK 7", "TYER 2009",
          "TCON Pop", "COMM::eng A comment", "encoding TIT2 0", "encoding COMM::eng 0",
          "WXXX: http://example.org/"})
        EXPECT_NE(seen.find(line), std::string::npos) << line << "\n" << seen;
    // The audio is still found behind the tag.
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromFile(file));
    // FirstFrame at 4096 shows the MPEG reader skips the whole padded tag and lands on the first
    // audio byte.
    EXPECT_EQ(mpeg.FirstFrame(), 4096);
}

TEST(ID3v2Write, TextIso88591CannotHoldIsWrittenAsUtf16) {
    orvel::testing::TempDir dir;
    const std::string file = dir.write("unicode.mp3", Sample().audio);
    TID3v2 tag;
    // Only the artist fits ISO-8859-1, so it stays at encoding 0 while the title and comment must
    // be written with encoding 1.
    tag.SetTitle("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x8E\xB5"); // + U+1F3B5
    tag.SetArtist("Bj\xC3\xB6rk");                                                     // Latin-1
    tag.SetComment("\xE2\x98\x83 snow");
    ASSERT_TRUE(tag.SaveToFile(file));
    const std::string seen = mutagenFrames(file);
    EXPECT_NE(seen.find("encoding TIT2 1"), std::string::npos) << seen;
    EXPECT_NE(seen.find("encoding TPE1 0"), std::string::npos) << seen;
    EXPECT_NE(seen.find("encoding COMM::eng 1"), std::string::npos) << seen;
    EXPECT_NE(seen.find("TIT2 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xF0\x9F\x8E\xB5"),
              std::string::npos)
        << seen;
    EXPECT_NE(seen.find("TPE1 Bj\xC3\xB6rk"), std::string::npos) << seen;
    EXPECT_NE(seen.find("COMM::eng \xE2\x98\x83 snow"), std::string::npos) << seen;
    // The frame holds the byte-order mark and the UTF-16 units, and its size says so.
    const std::string bytes = readFile(file);
    const auto at = bytes.find("TIT2");
    ASSERT_NE(at, std::string::npos);
    // The frame header is four ID bytes, a four-byte big-endian size and two flag bytes; only the
    // low two size bytes are read, which is enough for a frame this short.
    const uint32_t size = uint32_t(uint8_t(bytes[at + 7])) | uint32_t(uint8_t(bytes[at + 6])) << 8;
    // 1 + 2 + 18 = 21 bytes.
    EXPECT_EQ(size, 1u + 2 + 2 * 9); // encoding, mark, 7 units, a surrogate pair
    // The body starts after the 10-byte frame header: encoding byte 1, then the little-endian
    // byte-order mark FF FE.
    EXPECT_EQ(bytes.substr(at + 10, 3), "\x01\xFF\xFE");
    TID3v2 again;
    again.ReadFromFile(file);
    EXPECT_EQ(again.Title(), tag.Title());
    EXPECT_EQ(again.Comment(), tag.Comment());
}

TEST(ID3v2Write, SmallOldTagIsRewrittenInPlaceAndLargeOneRebuilt) {
    orvel::testing::TempDir dir;
    const Sample s;
    // A 2048-byte old tag is overwritten in place at the same size; an 8192-byte one is replaced
    // by a rebuilt file whose tag is the default 4096 bytes, so that file shrinks by 4096.
    for (const int padding : {2048, 8192}) {
        SCOPED_TRACE(padding);
        const std::string file = dir.write(std::to_string(padding) + ".mp3", s.audio);
        // Saves once with no padding to learn how many bytes the frames use, then again with
        // padding equal to the target minus that, so the tag totals exactly padding bytes, as the
        // next read asserts.
        test::mutagen(R"(
from mutagen.id3 import ID3, TIT2
t = ID3()
t.add(TIT2(encoding=0, text='Old'))
t.save(sys.argv[1], v2_version=3, padding=lambda info: 0)
used = ID3(sys.argv[1]).size
t.save(sys.argv[1], v2_version=3, padding=lambda info: int(sys.argv[2]) - used)
)",
                      {file, std::to_string(padding)});
        TID3v2 old;
        ASSERT_TRUE(old.ReadFromFile(file));
        ASSERT_EQ(old.Size(), padding);
        // The inode before and after tells an in-place rewrite from a replaced file.
        struct stat before {};
        stat(file.c_str(), &before);
        setAll(old);
        ASSERT_TRUE(old.SaveToFile(file));
        struct stat after {};
        stat(file.c_str(), &after);
        const int expected = padding == 2048 ? 2048 : 4096;
        const std::string bytes = readFile(file);
        EXPECT_EQ(bytes.size(), expected + s.audio.size());
        EXPECT_EQ(bytes.substr(size_t(expected)), s.audio);
        // In place keeps the file itself; a rebuild replaces it with a new one.
        EXPECT_EQ(before.st_ino == after.st_ino, padding == 2048);
        TID3v2 again;
        again.ReadFromFile(file);
        EXPECT_EQ(again.Size(), expected);
        EXPECT_EQ(again.Title(), "Title");
        // The directory count below includes files from earlier rounds: one after the 2048 round
        // and two after the 8192 round, so any leftover temporary file would raise it.
        EXPECT_NE(mutagenFrames(file).find("size " + std::to_string(expected)), std::string::npos);
        // No temporary file is left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
                  padding == 2048 ? 1 : 2);
    }
}

TEST(ID3v2Write, FramesNotWrittenHereAreCarriedOver) {
    orvel::testing::TempDir dir;
    const Sample s;
    // Source tags of version 3 and version 4 are both expected back as version 3.
    for (const std::string version : {"3", "4"}) {
        SCOPED_TRACE(version);
        const std::string file = dir.write("carry" + version + ".mp3", s.audio);
        // The APIC data is the 4-byte PNG signature plus 256 bytes repeated 40 times: 4 + 10240 =
        // 10244 bytes, which the APIC line checks along with the first four bytes in hex.
        test::mutagen(R"(
from mutagen.id3 import ID3, TIT2, TPE1, APIC, COMM, PRIV, TXXX, TDRC, TCOM
t = ID3()
t.add(TIT2(encoding=3, text='Old title'))
t.add(TPE1(encoding=3, text='Old artist'))
t.add(TDRC(encoding=3, text='1990'))
t.add(TCOM(encoding=3, text='Comp\u00f6ser \u2603'))
t.add(APIC(encoding=3, mime='image/png', type=3, desc='Cover \u2603', data=b'\x89PNG' + bytes(range(256)) * 40))
t.add(COMM(encoding=3, lang='eng', desc='', text='Old main comment'))
t.add(COMM(encoding=3, lang='eng', desc='iTunNORM', text='00000001 00000002'))
t.add(PRIV(owner='org.example', data=b'\x00\x01\x02\xff'))
t.add(TXXX(encoding=3, desc='MOOD', text=['Calm \u2603']))
t.save(sys.argv[1], v2_version=int(sys.argv[2]))
)",
                      {file, version});
        TID3v2 tag;
        ASSERT_TRUE(tag.ReadFromFile(file));
        // Composer is read although no setter touches it; it must survive the save unchanged.
        EXPECT_EQ(tag.Composer(), "Comp\xC3\xB6ser \xE2\x98\x83");
        tag.SetTitle("New title");
        tag.SetComment("New comment");
        // The year is written as TYER, and the old TDRC value 1990 must be gone, so the year is
        // not stored twice.
        tag.SetYear("2020");
        ASSERT_TRUE(tag.SaveToFile(file));
        const std::string seen = mutagenFrames(file);
        // Only the undescribed English comment is replaced; the iTunNORM comment, TXXX, TCOM, APIC
        // and PRIV frames carry over. v2.3 has only encodings 0 and 1, so UTF-8 source text comes
        // back at encoding 1.
        for (const char* line :
             {"version 3", "TIT2 New title", "TPE1 Old artist", "TYER 2020",
              "COMM::eng New comment", "COMM:iTunNORM:eng 00000001 00000002",
              "TXXX:MOOD Calm \xE2\x98\x83", "encoding TXXX:MOOD 1",
              "TCOM Comp\xC3\xB6ser \xE2\x98\x83", "encoding TCOM 1",
              "APIC image/png Cover \xE2\x98\x83 3 10244 89504e47", "PRIV org.example 000102ff"})
            EXPECT_NE(seen.find(line), std::string::npos) << line << "\n" << seen;
        EXPECT_EQ(seen.find("Old main comment"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("Old title"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("1990"), std::string::npos) << seen;
        TID3v2 again;
        again.ReadFromFile(file);
        EXPECT_EQ(again.Comment(), "New comment");
        EXPECT_EQ(again.Year(), "2020");
        // Size() ends exactly where the untouched audio starts.
        EXPECT_EQ(readFile(file).substr(size_t(again.Size())), s.audio);
    }
}

TEST(ID3v2Write, RemoveAndFailures) {
    orvel::testing::TempDir dir;
    const Sample s;
    const std::string file = dir.write("remove.mp3", s.audio);
    TID3v2 tag;
    // On a file with no tag, removal reports failure.
    EXPECT_FALSE(tag.RemoveFromFile(file)); // no tag
    setAll(tag);
    ASSERT_TRUE(tag.SaveToFile(file));
    ASSERT_TRUE(tag.RemoveFromFile(file));
    // Removal strips the tag and all its padding, leaving only the original audio, and clears
    // Exists on the object.
    EXPECT_EQ(readFile(file), s.audio);
    EXPECT_FALSE(tag.Exists());

    // Saving to a missing path fails without creating the file; a directory path fails as well.
    EXPECT_FALSE(tag.SaveToFile(dir.file("missing.mp3")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.mp3")));
    EXPECT_FALSE(tag.SaveToFile(dir.path().string()));
    EXPECT_FALSE(tag.RemoveFromFile(dir.file("missing.mp3")));

    // A header whose size runs past the end of the file is no tag: the new tag goes in front
    // and every old byte stays behind it.
    const std::string bogus = std::string("ID3\x03\0\0\x7F\x7F\x7F\x7F", 10) + s.audio;
    // Each 0x7F is the largest synchsafe byte, so the header claims 2^28 − 1 = 268435455 bytes,
    // far past this file's end.
    const std::string past = dir.write("past.mp3", bogus);
    EXPECT_FALSE(tag.RemoveFromFile(past));
    ASSERT_TRUE(tag.SaveToFile(past));
    // The whole bogus input, header included, sits after the new 4096-byte tag.
    EXPECT_EQ(readFile(past).substr(4096), bogus);
}

TEST(ID3v2Write, ReadOnlyFileIsSavedAndStaysReadOnly) {
    orvel::testing::TempDir dir;
    const Sample s;
    // false: the file has no tag, so the save must rebuild it; true: a first save makes a
    // 4096-byte tag that the second save can rewrite in place.
    for (const bool inPlace : {false, true}) {
        const std::string file = dir.write(inPlace ? "ro2.mp3" : "ro.mp3", s.audio);
        TID3v2 tag;
        setAll(tag);
        if (inPlace) {
            ASSERT_TRUE(tag.SaveToFile(file)); // a 4096-byte tag to rewrite in place
        }
        // Both saves after this chmod must succeed and leave the mode at 0444.
        ASSERT_EQ(chmod(file.c_str(), 0444), 0);
        tag.SetTitle(inPlace ? "In place" : "Rebuilt");
        ASSERT_TRUE(tag.SaveToFile(file));
        struct stat st {};
        stat(file.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0444u);
        TID3v2 again;
        again.ReadFromFile(file);
        EXPECT_EQ(again.Title(), inPlace ? "In place" : "Rebuilt");
        EXPECT_EQ(readFile(file).substr(4096), s.audio);
    }
}
