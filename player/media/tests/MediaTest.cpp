/*
 * Unit tests for the media helpers: stream and extension classification, path splitting, length,
 * sample-rate, bit-rate and file-size formatting, half-even rounding, title cleaning, and the
 * artist and title lines built from tags. The tests do not depend on each other. The InfoText test
 * writes fake media files into a temporary folder and passes one FakeTagReader to every call, so
 * its results also depend on each read clearing what the previous read left.
 */
#include "FakeMediaInfo.h"
#include "media/Classify.h"
#include "media/Format.h"
#include "media/InfoText.h"
#include "media/MediaText.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

namespace orvel::media {
namespace {

TEST(Classify, StreamsAreTextsBeginningWithLowerCaseHttp) {
    EXPECT_TRUE(IsInternetStream("http://radio.example/stream"));
    EXPECT_TRUE(IsInternetStream("https://radio.example/stream"));
    EXPECT_TRUE(IsInternetStream("httpfoo"));
    EXPECT_FALSE(IsInternetStream("HTTP://radio.example/stream"));
    EXPECT_FALSE(IsInternetStream("htt"));
    EXPECT_FALSE(IsInternetStream("/music/http.mp3"));
}

// ".FLA" is both video and audio, so extension matching ignores letter case and the two sets
// overlap. The cases with a dot only in a folder, a trailing dot or a second extension show that
// only the text after the file name's last dot counts; URLs are classified by extension too.
TEST(Classify, ExtensionsDecideVideoAudioAndPlayable) {
    struct Case {
        const char* path;
        bool video, audio;
    } cases[] = {
        {"/m/clip.FLA", true, true},
        {"/m/song.Mp3", false, true},
        {"/m/notes.txt", false, false},
        {"/m/film.mpeg", true, false},
        {"/m/film.DivX", true, false},
        {"/m/a.flac", false, true},
        {"/m/a.ape", false, true},
        {"/m/a.mp4", true, false},
        {"/m/noext", false, false},
        {"/m/dir.mp3/noext", false, false},
        {"/m/.mp3", false, true},
        {"/m/a.mp3.txt", false, false},
        {"http://x/stream.ogg", false, true},
        {"/m/a.", false, false},
    };
    // IsPlayable must equal video-or-audio in every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsVideo(c.path), c.video);
        EXPECT_EQ(IsAudio(c.path), c.audio);
        EXPECT_EQ(IsPlayable(c.path), c.video || c.audio);
    }
}

// BaseName drops only the last extension of the file name ("song.x.mp3" gives "song.x") and
// ignores dots in folders. FolderPart keeps the trailing slash and is empty for a bare name.
TEST(Classify, PathParts) {
    EXPECT_EQ(FileName("/a/b/song.mp3"), "song.mp3");
    EXPECT_EQ(FileName("song.mp3"), "song.mp3");
    EXPECT_EQ(BaseName("/a/b.c/song.x.mp3"), "song.x");
    EXPECT_EQ(BaseName("/a/b.c/song"), "song");
    EXPECT_EQ(Extension("/a/b.c/song"), "");
    EXPECT_EQ(FolderPart("/a/b/song.mp3"), "/a/b/");
    EXPECT_EQ(FolderPart("song.mp3"), "");
}

// Minutes are not wrapped into hours: 3900 s is 65 min 0 s, "65:00".
TEST(Format, LengthText) {
    EXPECT_EQ(LengthText(187), "03:07");
    EXPECT_EQ(LengthText(65), "01:05");
    EXPECT_EQ(LengthText(3900), "65:00");
    EXPECT_EQ(LengthText(0), "00:00");
    EXPECT_EQ(LengthText(6000 * 60 + 1), "6000:01");
    EXPECT_EQ(LengthText(-1), "");
}

// Rates show in whole kHz, so 44100 gives "44 kHz".
TEST(Format, SampleRateText) {
    EXPECT_EQ(SampleRateText(44100), "44 kHz");
    EXPECT_EQ(SampleRateText(48000), "48 kHz");
    EXPECT_EQ(SampleRateText(11025), "11 kHz");
    EXPECT_EQ(SampleRateText(8000), "8 kHz");
    EXPECT_EQ(SampleRateText(192000), "192 kHz");
}

TEST(Format, BitRate) {
    // 4,000,000 bytes over 250 s: 128 kbit/s.
    EXPECT_EQ(BitRate(4'000'000, 250'000.0), 128);
    EXPECT_EQ(BitRate(4'000'000, 249'999.6), 128); // milliseconds are rounded first
    // A duration that rounds to zero milliseconds, or a negative one, gives 0 instead of a
    // division by it.
    EXPECT_EQ(BitRate(1000, 0.0), 0);
    EXPECT_EQ(BitRate(1000, 0.4), 0);
    EXPECT_EQ(BitRate(1000, -5.0), 0);
    // Files of several gigabytes do not overflow.
    EXPECT_EQ(BitRate(6'000'000'000ULL, 3'000'000.0), 16'000);
}

// Unit steps are strict: exactly 1024 bytes stays in bytes, and 1048576 stays "1024 KB". Up to two
// decimals are kept, with trailing zeros dropped: 1034/1024 ≈ 1.0098 gives "1.01 KB" and 1126/1024
// ≈ 1.0996 gives "1.1 KB". GB is the top unit, so 3 TiB shows as "3072 GB".
TEST(Format, FileSizeText) {
    struct Case {
        unsigned long long bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 bytes"},
        {1024, "1024 bytes"},
        {1025, "1 KB"},
        {1536, "1.5 KB"},
        {1048576, "1024 KB"},
        {1048577, "1 MB"},
        {1024 * 1024 * 3 + 1024 * 256, "3.25 MB"},
        {1073741824ULL, "1024 MB"},
        {1073741825ULL, "1 GB"},
        {2147483648ULL, "2 GB"},
        {5000000000ULL, "4.66 GB"},
        {1099511627776ULL * 3, "3072 GB"},
        {1024 * 1023 + 1014, "1023.99 KB"},
        {1024 * 1023 + 1020, "1024 KB"}, // 1023.996 rounds up
        {1024 + 10, "1.01 KB"},
        {1024 + 102, "1.1 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FileSizeText(c.bytes), c.text);
    }
}

// Exact halves go to the even neighbour (205.5 gives 206, 204.5 gives 204, -0.5 gives 0). Anything
// past a half rounds away (90.51 gives 91).
TEST(Format, RoundHalfEven) {
    EXPECT_EQ(RoundHalfEven(205.5), 206);
    EXPECT_EQ(RoundHalfEven(204.5), 204);
    EXPECT_EQ(RoundHalfEven(90.5), 90);
    EXPECT_EQ(RoundHalfEven(90.51), 91);
    EXPECT_EQ(RoundHalfEven(-0.5), 0);
}

// Each control byte, tab and DEL included, becomes one space, so "\r\n" leaves two. In these cases
// every invalid byte gets its own U+FFFD.
TEST(MediaText, CleanTitleTurnsControlsIntoSpacesAndKeepsUtf8) {
    EXPECT_EQ(CleanTitle("A\r\nB\tC\x7f"), "A  B C ");
    EXPECT_EQ(CleanTitle("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(CleanTitle("bad\xE9!"), "bad\xEF\xBF\xBD!");
    EXPECT_EQ(CleanTitle("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");                 // overlong "/"
    EXPECT_EQ(CleanTitle("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // surrogate
    EXPECT_EQ(CleanTitle("end\xE2\x82"), "end\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(IsCleanTitle("Caf\xC3\xA9 - Song (Live)"));
    EXPECT_FALSE(IsCleanTitle("a\tb"));
    EXPECT_FALSE(IsCleanTitle("bad\xE9"));
    // Only CR and LF count here; a tab is not a line break even though CleanTitle would change it.
    EXPECT_TRUE(HasLineBreak("a\rb"));
    EXPECT_TRUE(HasLineBreak("a\nb"));
    EXPECT_FALSE(HasLineBreak("a\tb"));
}

// Underscores become spaces ("My_Band" gives "My Band"). An empty artist tag falls back to the
// file's base name. An unrecognised file gives its base name but no title line. A missing file
// gives empty text for both.
TEST(InfoText, ArtistTextAndTitleLine) {
    testing::TempDir dir;
    const std::string tagged =
        dir.write("My_Band - x.mp3", testing::FakeMediaLine("My_Band", "Some_Song", 10));
    const std::string noArtist =
        dir.write("solo_track.mp3", testing::FakeMediaLine("", "Lone", 10));
    const std::string unknown = dir.write("plain_file.mp3", "not a media file");
    const std::string missing = dir.file("missing.mp3");
    testing::FakeTagReader reader;

    EXPECT_EQ(ArtistText(tagged, reader), "My Band");
    EXPECT_EQ(TitleLine(tagged, reader), "Some Song");
    EXPECT_EQ(ArtistText(noArtist, reader), "solo_track");
    EXPECT_EQ(TitleLine(noArtist, reader), "Lone");
    EXPECT_EQ(ArtistText(unknown, reader), "plain_file");
    EXPECT_EQ(TitleLine(unknown, reader), "");
    EXPECT_EQ(ArtistText(missing, reader), "");
    EXPECT_EQ(TitleLine(missing, reader), "");
}

} // namespace
} // namespace orvel::media
