/*
 * Checks TTagInfo, which reads a file and reports validity, length in seconds, title, artist and a
 * display title. The first test writes synthetic MP3s into a temporary folder: ID3v2 in front,
 * ID3v1 at the end, or no tag. The second reuses one instance for third-party files of other
 * formats, and the third checks the static length formatter.
 */
#include "orvel/taglib/TagInfo.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace orvel::taglib;
using test::id3v2Frame;
using test::id3v2Tag;

namespace {

// MPEG 1 Layer III, 32 kbit/s at 32000 Hz: 144-byte frames, 4000 bytes a second.
std::string audioSeconds(double seconds) {
    // The third argument is seconds × 4000, so 205.5 s gives 822000 and 204.5 s gives 818000; the
    // half second survives into the audio length.
    return test::mpegFrames(std::string("\xFF\xFB\x18\x00", 4), 144, size_t(seconds * 4000));
}

std::string v2(const std::string& artist, const std::string& title) {
    // Builds an ID3v2.3 tag with artist and title frames; the leading zero byte is each frame's
    // text encoding byte (ISO-8859-1).
    return id3v2Tag(3, id3v2Frame(3, "TPE1", '\0' + artist) + id3v2Frame(3, "TIT2", '\0' + title));
}

} // namespace

TEST(TagInfo, DisplayTitlesAndHalvesRoundedToEven) {
    orvel::testing::TempDir dir;
    struct Case {
        std::string name, bytes, display, title, artist;
        int length;
    };
    const std::string v1 = test::id3v1Tag("B1", "A1", "", "", "", 0);
    // Expected lengths 206 and 204 show a half second rounded to the even whole second. Titles
    // fall back to the file name without its folder and last extension, and Artist returns its
    // argument when the file gives no artist.
    const Case cases[] = {
        // The audio of these files lies between the tag and the end: tag bytes don't count.
        {"half-up.mp3", v2("A", "B") + audioSeconds(205.5), "A - B(03:26)", "B", "A", 206},
        {"half-down.mp3", v2("A", "B") + audioSeconds(204.5), "A - B(03:24)", "B", "A", 204},
        {"v1.mp3", audioSeconds(61) + v1, "A1 - B1 (01:01)", "B1", "A1", 61},
        {"none.mp3", audioSeconds(3), "none (00:03)", "none", "kept", 3},
        {"empty-v2.mp3",
         id3v2Tag(3, id3v2Frame(3, "TPE1", std::string("\0X", 2))) + audioSeconds(2), "X - (00:02)",
         "", "X", 2},
        {"x.mp3", "just a text file\n", "x ()", "x", "kept", -1},
        {"dir.name/track.two.mp3", audioSeconds(1), "track.two (00:01)", "track.two", "kept", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.write(c.name, c.bytes);
        TTagInfo info;
        // Reading succeeds for any existing file, even a text file; Valid and a length of -1 tell
        // whether audio was found.
        ASSERT_TRUE(info.ReadFromFile(file));
        EXPECT_EQ(info.Valid(), c.length >= 0);
        EXPECT_EQ(info.Length(), c.length);
        EXPECT_EQ(info.Title(), c.title);
        EXPECT_EQ(info.Artist("kept"), c.artist);
        EXPECT_EQ(info.DisplayTitle(), c.display);
    }
}

TEST(TagInfo, OtherFormatsAndMissingFiles) {
    TTagInfo info;
    EXPECT_FALSE(info.ReadFromFile("/nonexistent/song.mp3"));
    EXPECT_FALSE(info.Valid());
    EXPECT_EQ(info.Length(), -1);

    ASSERT_TRUE(info.ReadFromFile(test::tinytag("test.ogg")));
    EXPECT_EQ(info.DisplayTitle(), "james brown - the boss (00:01)");
    EXPECT_EQ(info.Length(), 1);

    ASSERT_TRUE(info.ReadFromFile(test::tinytag("multipagecomment.ogg")));
    EXPECT_EQ(info.DisplayTitle(), "multipagecomment (00:04)");
    EXPECT_EQ(info.Artist("kept"), "");

    ASSERT_TRUE(info.ReadFromFile(test::tinytag("test.wav")));
    EXPECT_TRUE(info.Valid());
    EXPECT_EQ(info.Title(), "test");
    EXPECT_EQ(info.Artist("kept"), "kept");
    EXPECT_EQ(info.DisplayTitle(), "test (00:01)");

    // One instance serves file after file; nothing of the previous one stays.
    ASSERT_TRUE(info.ReadFromFile(test::tinytag("vbri.mp3")));
    EXPECT_EQ(info.Length(), 222);
    ASSERT_TRUE(info.ReadFromFile(test::tinytag("empty_file.mp3")));
    EXPECT_FALSE(info.Valid());
    EXPECT_EQ(info.DisplayTitle(), "empty_file ()");
}

TEST(TagInfo, FormatLength) {
    // Minutes are not folded into hours: 3725 s is 62 min 5 s, shown as 62:05, and 6000 s gives
    // 100:00, while -1, the unknown length, gives an empty string.
    EXPECT_EQ(TTagInfo::FormatLength(3725), "62:05");
    EXPECT_EQ(TTagInfo::FormatLength(187), "03:07");
    EXPECT_EQ(TTagInfo::FormatLength(0), "00:00");
    EXPECT_EQ(TTagInfo::FormatLength(6000), "100:00");
    EXPECT_EQ(TTagInfo::FormatLength(-1), "");
}
