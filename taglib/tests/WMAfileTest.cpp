/*
 * Checks the compact TWMAfile and the full TWMAFile reader against one file built per test suite.
 * ffmpeg encodes three seconds of WMA v2 with title, artist and comment, and a mutagen script adds
 * a picture, album, year, genre, two track attributes and lyrics. Third-party WMA files must give
 * the same validity from both readers, and non-WMA files must leave them reporting nothing.
 */
#include "orvel/taglib/WMAfile.h"
#include "Fixtures.h"
#include "orvel/taglib/OrvelWMAFile.h"

#include <gtest/gtest.h>

using namespace orvel::taglib;

namespace {

class WMAfileTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so both TEST_F cases read the same file; the folder is held
    // by a static pointer so it outlives each test, and TearDownTestSuite deletes it.
    static void SetUpTestSuite() {
        dir_ = new orvel::testing::TempDir;
        file_ = dir_->file("tagged.wma");
        test::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3:sample_rate=44100", "-ac",
                      "2", "-c:a", "wmav2", "-b:a", "64k", "-metadata", "title=Wma Title",
                      "-metadata", "artist=Wma Artist", "-metadata", "comment=Wma comment", file_});
        // A binary WM/Picture stands before WM/AlbumTitle in the Extended Content Description.
        test::mutagen(R"(
import struct
from mutagen.asf import ASF, ASFByteArrayAttribute, ASFUnicodeAttribute, ASFDWordAttribute
f = ASF(sys.argv[1])
def utf16z(s): return s.encode('utf-16-le') + b'\0\0'
picture = b'\xff\xd8\xff\xe0' + b'J' * 60
value = struct.pack('<BI', 3, len(picture)) + utf16z('image/jpg') + utf16z('cover') + picture
f.tags['WM/Picture'] = [ASFByteArrayAttribute(value)]
f.tags['WM/AlbumTitle'] = [ASFUnicodeAttribute('\u00c9t\u00e9 \u2603')]
f.tags['WM/Year'] = ['2009']
f.tags['WM/Genre'] = ['Jazz']
f.tags['WM/TrackNumber'] = [ASFDWordAttribute(7)]
f.tags['WM/Track'] = ['6']
f.tags['WM/Lyrics'] = ['La la']
f.save()
)",
                      {file_});
    }
    static void TearDownTestSuite() { delete dir_; }

    static orvel::testing::TempDir* dir_;
    static std::string file_;
};
orvel::testing::TempDir* WMAfileTest::dir_ = nullptr;
std::string WMAfileTest::file_;

} // namespace

TEST_F(WMAfileTest, CompactReader) {
    TWMAfile wma;
    ASSERT_TRUE(wma.ReadFromFile(file_));
    ASSERT_TRUE(wma.Valid());
    EXPECT_EQ(wma.Title(), "Wma Title");
    EXPECT_EQ(wma.Artist(), "Wma Artist");
    // The album, stored as UTF-16, comes back as these UTF-8 bytes.
    EXPECT_EQ(wma.Album(), "\xC3\x89t\xC3\xA9 \xE2\x98\x83");
    EXPECT_EQ(wma.Comment(), "Wma comment");
    EXPECT_EQ(wma.Year(), "2009");
    EXPECT_EQ(wma.Genre(), "Jazz");
    // The compact reader reports the WM/Track text value 6, not the WM/TrackNumber value 7 that
    // the full reader gives.
    EXPECT_EQ(wma.Track(), 6);
    EXPECT_EQ(wma.Channels(), 2);
    EXPECT_EQ(wma.SampleRate(), 44100u);
    EXPECT_EQ(wma.BitRate(), 64);
    EXPECT_EQ(wma.ChannelModeText(), "Stereo");
    // File size x 8 / maximum bit rate: the header counts too, so a little over 3 s.
    EXPECT_GT(wma.Duration(), 3.0);
    EXPECT_LT(wma.Duration(), 4.5);
}

TEST_F(WMAfileTest, FullReaderWithPicture) {
    TWMAFile wma;
    ASSERT_TRUE(wma.ReadFromFile(file_));
    EXPECT_TRUE(wma.Exists());
    EXPECT_TRUE(wma.Valid());
    EXPECT_EQ(wma.Title(), "Wma Title");
    EXPECT_EQ(wma.Album(), "\xC3\x89t\xC3\xA9 \xE2\x98\x83");
    EXPECT_EQ(wma.Track(), "7"); // WM/TrackNumber (a number) before WM/Track
    EXPECT_EQ(wma.Lyrics(), "La la");
    EXPECT_EQ(wma.PictureMime(), "image/jpeg");
    // Only the picture data comes back, without the type byte, the length and the UTF-16 MIME type
    // and description that precede it in the stored value. The expected MIME type differs from the
    // stored "image/jpg" text.
    EXPECT_EQ(wma.Picture(), "\xFF\xD8\xFF\xE0" + std::string(60, 'J'));
    EXPECT_FALSE(wma.Codec1().empty());
    EXPECT_GT(wma.HeaderSize(), 0u);
    EXPECT_NEAR(wma.Duration(), 3.0, 0.5);
}

TEST(WMAfile, ThirdPartyAndOtherFiles) {
    TWMAfile compact;
    TWMAFile full;
    for (const char* name : {"silence.wma", "test2.wma"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(compact.ReadFromFile(test::tinytag(name)));
        ASSERT_TRUE(full.ReadFromFile(test::tinytag(name)));
        EXPECT_TRUE(full.Exists());
        EXPECT_EQ(compact.Valid(), full.Valid());
    }
    for (const char* name : {"cbr.mp3", "test.ogg", "empty_file.mp3"}) {
        // Read results go unchecked here; even after a valid WMA read, each non-WMA file must drop
        // the readers to invalid, absent and a zero header size.
        compact.ReadFromFile(test::tinytag(name));
        full.ReadFromFile(test::tinytag(name));
        EXPECT_FALSE(compact.Valid()) << name;
        EXPECT_FALSE(full.Exists()) << name;
        EXPECT_EQ(full.HeaderSize(), 0u) << name;
    }
}
