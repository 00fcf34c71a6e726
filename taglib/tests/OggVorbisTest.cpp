/*
 * Tests the compact TOggVorbis reader against full::TOggVorbis on files that ffmpeg encodes and
 * mutagen tags. The fixture encodes one two-second stereo source for the whole suite. Each test
 * copies that source under a new name, replaces its comments through the tag helper, and reads it
 * with both readers. The checks cover ordinary tags, the compact reader's field limit, fields only
 * the full reader falls back to, comment packets spread over several pages, and input that is not
 * Ogg Vorbis.
 */
#include "orvel/taglib/OggVorbis.h"
#include "Fixtures.h"
#include "orvel/taglib/OggVorbisFull.h"

#include <gtest/gtest.h>

using namespace orvel::taglib;

namespace {

// Tags an Ogg Vorbis file with mutagen: pairs of NAME VALUE in order (VALUE "*N" = N x's).
void tag(const std::string& file, const std::vector<std::string>& pairs) {
    // argv[1] is the file and the NAME VALUE pairs follow; the script clears every existing
    // comment, then walks the pairs two at a time.
    std::vector<std::string> args = {file};
    args.insert(args.end(), pairs.begin(), pairs.end());
    test::mutagen(R"(
from mutagen.oggvorbis import OggVorbis
f = OggVorbis(sys.argv[1])
f.tags.clear()
a = sys.argv[2:]
for name, value in zip(a[0::2], a[1::2]):
    f.tags[name] = ['x' * int(value[1:]) if value.startswith('*') else value]
f.save()
)",
                  args);
}

class OggVorbisTest : public ::testing::Test {
protected:
    // Runs once for the suite; the directory and the encoded source live in statics until
    // TearDownTestSuite deletes the directory.
    static void SetUpTestSuite() {
        dir_ = new orvel::testing::TempDir;
        source_ = dir_->file("source.ogg");
        test::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330:duration=2:sample_rate=44100", "-ac",
                      "2", "-c:a", "libvorbis", "-q:a", "2", source_});
    }
    static void TearDownTestSuite() { delete dir_; }

    // Each test works on its own copy, overwritten if it exists, so tagging one file never changes
    // the source or another test's file.
    std::string copy(const std::string& name) {
        const std::string to = dir_->file(name);
        std::filesystem::copy_file(source_, to, std::filesystem::copy_options::overwrite_existing);
        return to;
    }

    static orvel::testing::TempDir* dir_;
    static std::string source_;
};
orvel::testing::TempDir* OggVorbisTest::dir_ = nullptr;
std::string OggVorbisTest::source_;

} // namespace

TEST_F(OggVorbisTest, CompactAndFullReadersAgreeOnOrdinaryTags) {
    const std::string file = copy("tags.ogg");
    const std::string artist60(60, 'a');
    // The 60-byte artist and the multi-byte UTF-8 title check that both readers return whole
    // values.
    tag(file,
        {"TITLE", "Caf\xC3\xA9 \xE2\x98\x83", "ARTIST", artist60, "ALBUM", "Album", "TRACKNUMBER",
         "3/9", "DATE", "2011", "GENRE", "Ambient", "COMMENT", "Note", "COMPOSER", "Composer"});
    TOggVorbis compact;
    full::TOggVorbis fuller;
    ASSERT_TRUE(compact.ReadFromFile(file));
    ASSERT_TRUE(fuller.ReadFromFile(file));
    EXPECT_TRUE(compact.Valid());
    EXPECT_TRUE(fuller.Valid());
    EXPECT_EQ(compact.Title(), "Caf\xC3\xA9 \xE2\x98\x83");
    EXPECT_EQ(compact.Artist(), artist60);
    EXPECT_EQ(fuller.Artist(), artist60);
    EXPECT_EQ(compact.Album(), fuller.Album());
    // TRACKNUMBER 3/9 is read as track 3 by both readers.
    EXPECT_EQ(compact.Track(), 3);
    EXPECT_EQ(fuller.Track(), 3);
    EXPECT_EQ(compact.Date(), "2011");
    EXPECT_EQ(compact.Genre(), "Ambient");
    EXPECT_EQ(compact.Comment(), "Note");
    EXPECT_EQ(fuller.Composer(), "Composer");
    EXPECT_EQ(compact.Channels(), 2);
    EXPECT_EQ(compact.ChannelModeText(), "Stereo");
    EXPECT_EQ(compact.SampleRate(), 44100);
    EXPECT_FALSE(compact.Vendor().empty());
    EXPECT_EQ(compact.Vendor(), fuller.Vendor());
    const double length = std::stod(test::mutagen(
        "from mutagen.oggvorbis import OggVorbis\nprint(OggVorbis(sys.argv[1]).info.length)",
        {file}));
    // Both durations must match mutagen's within a microsecond.
    EXPECT_NEAR(compact.Duration(), length, 1e-6);
    EXPECT_NEAR(fuller.Duration(), length, 1e-6);
    EXPECT_NEAR(compact.Duration(), 2.0, 0.01);
    EXPECT_GT(fuller.BitRate(), 0);
    EXPECT_GT(fuller.CommentsEnd(), 0);
}

TEST_F(OggVorbisTest, LongCommentsAndTheCompactReadersFieldLimit) {
    const std::string file = copy("long.ogg");
    // *300 becomes 300 x's, and the title follows the long comment.
    tag(file, {"COMMENT", "*300", "TITLE", "After"});
    TOggVorbis compact;
    full::TOggVorbis fuller;
    compact.ReadFromFile(file);
    fuller.ReadFromFile(file);
    EXPECT_EQ(fuller.Comment(), std::string(300, 'x'));
    // The 250-byte field holds "COMMENT=" and the first 242 characters; the next entry is
    // still read in its place.
    EXPECT_EQ(compact.Comment(), std::string(250 - 8, 'x'));
    EXPECT_EQ(compact.Title(), "After");
    EXPECT_EQ(fuller.Title(), "After");
}

TEST_F(OggVorbisTest, PerformerAndDescriptionAreFullReaderFallbacks) {
    const std::string file = copy("performer.ogg");
    tag(file, {"PERFORMER", "Performer", "DESCRIPTION", "Description", "TITLE", "T"});
    TOggVorbis compact;
    full::TOggVorbis fuller;
    compact.ReadFromFile(file);
    fuller.ReadFromFile(file);
    EXPECT_EQ(fuller.Artist(), "Performer");
    EXPECT_EQ(fuller.Comment(), "Description");
    // The compact reader has no such fallback, so the same file gives an empty artist and comment.
    EXPECT_EQ(compact.Artist(), "");
    EXPECT_EQ(compact.Comment(), "");
}

TEST_F(OggVorbisTest, CommentsSpanningSeveralPages) {
    // A 70,000-byte entry pushes the comment packet over several pages; entries after it are
    // read across the page headers.
    const std::string file = copy("pages.ogg");
    // 70000 bytes exceed the 255 × 255 = 65025 bytes one Ogg page can carry, so the comment packet
    // must continue onto later pages.
    tag(file, {"BIG", "*70000", "TITLE", "Behind the big one", "ARTIST", "Artist"});
    TOggVorbis compact;
    full::TOggVorbis fuller;
    compact.ReadFromFile(file);
    fuller.ReadFromFile(file);
    EXPECT_EQ(compact.Title(), "Behind the big one");
    EXPECT_EQ(compact.Artist(), "Artist");
    EXPECT_EQ(fuller.Title(), "Behind the big one");
    // The extra comment pages do not change the duration.
    EXPECT_NEAR(compact.Duration(), 2.0, 0.01);
}

TEST(OggVorbis, ThirdPartyAndBrokenFiles) {
    TOggVorbis compact;
    full::TOggVorbis fuller;
    ASSERT_TRUE(compact.ReadFromFile(test::tinytag("test.ogg")));
    EXPECT_EQ(compact.Title(), "the boss");
    EXPECT_EQ(compact.Artist(), "james brown");
    EXPECT_DOUBLE_EQ(compact.Duration(), 1.0);
    ASSERT_TRUE(fuller.ReadFromFile(test::tinytag("multipagecomment.ogg")));
    EXPECT_TRUE(fuller.Valid());
    // 162496 samples at 44100 Hz, about 3.685 s.
    EXPECT_NEAR(fuller.Duration(), 162496 / 44100.0, 1e-9);
    // The same two objects that just read valid files are reused, so these checks also show that a
    // failed read clears the earlier state.
    for (const char* name : {"cbr.mp3", "test.wav", "empty_file.mp3"}) {
        compact.ReadFromFile(test::tinytag(name));
        fuller.ReadFromFile(test::tinytag(name));
        EXPECT_FALSE(compact.Valid()) << name;
        EXPECT_FALSE(fuller.Valid()) << name;
        EXPECT_EQ(compact.Duration(), 0) << name;
    }
    // A missing file makes ReadFromFile return false.
    EXPECT_FALSE(compact.ReadFromFile("/nonexistent.ogg"));
}
