// The title texts by MediaKind, the time display and the taskbar scroll.
#include "engine/TitleTexts.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

// The index counts from zero and the tray hint shows it plus one: 2 gives "3.", and the stream's
// -1 gives "0.".
TEST(TitleTexts, EachKindBuildsItsThreeTexts) {
    AudioTitleFacts audio;
    audio.index = 2;
    audio.artist = "Artist";
    audio.titleLine = "Song";
    audio.bitRate = 128;
    audio.sampleRate = 44100;
    // The sizes shown: 1536 bytes shows as "1.5 KB", 3 × 1048576 as "3 MB", and 44100 Hz as whole
    // kHz, "44".
    audio.fileSize = 1536;
    audio.lengthText = "03:07";
    const TitleTexts a = AudioTitleTexts(audio);
    EXPECT_EQ(a.titleText, "Artist - Song");
    EXPECT_EQ(a.trayHint, "3. Artist - Song");
    EXPECT_EQ(a.scrollingTitle, ".::Artist - Song :: 128 Kbps :: 44 kHz :: 1.5 KB :: 03:07 ::. ");

    const TitleTexts v = VideoTitleTexts(0, "clip", 3u * 1048576u, "01:05");
    EXPECT_EQ(v.titleText, "clip");
    EXPECT_EQ(v.trayHint, "1. clip");
    EXPECT_EQ(v.scrollingTitle, ".::clip :: 3 MB :: 01:05 ::. ");

    const TitleTexts s =
        StreamTitleTexts(-1, "Artist - Song", "Orvel Radio", "bitrate: 128", 48000);
    EXPECT_EQ(s.titleText, "Artist - Song  Orvel Radio");
    EXPECT_EQ(s.trayHint, "0. Artist - Song  Orvel Radio");
    EXPECT_EQ(s.scrollingTitle,
              ".::Artist - Song  Orvel Radio :: bitrate: 128 Kbps :: 48 kHz ::. ");
}

// Without counting, the display shows minus the time left: 187−0 = 187 s gives "-0307", and
// 187−120 = 67 s gives "-0107". With counting it shows the elapsed time, 65 s as "0105". Streams
// always count up. Hours are dropped, so 3:02:05 shows "0205". Time left past the end clamps to
// "-0000", and a negative position clamps to "0000".
TEST(TitleTexts, TheTimeDisplayCountsDownOrUpAndDropsTheHours) {
    using media::MediaKind;
    struct Case {
        bool counting;
        MediaKind kind;
        int length, position;
        const char* text;
    };
    for (const Case c : {
             Case{false, MediaKind::Audio, 187, 0, "-0307"},
             Case{false, MediaKind::Video, 187, 120, "-0107"},
             Case{true, MediaKind::Audio, 187, 65, "0105"},
             Case{false, MediaKind::Stream, 0, 65, "0105"}, // streams count up
             Case{true, MediaKind::Audio, 20000, 3 * 3600 + 2 * 60 + 5, "0205"},
             Case{false, MediaKind::Audio, 10, 12, "-0000"}, // past the end
             Case{true, MediaKind::Audio, 10, -3, "0000"},
         }) {
        EXPECT_EQ(TimeDisplayText(c.counting, c.kind, c.length, c.position), c.text)
            << c.counting << " " << c.length << " " << c.position;
    }
}

// Each rotation moves the first whole UTF-8 character, not the first byte, to the end. Empty and
// one-character titles come back unchanged.
TEST(TitleTexts, TheTaskbarTitleScrollsByWholeCharacters) {
    EXPECT_EQ(RotateTitle(""), "");
    EXPECT_EQ(RotateTitle("abc"), "bca");
    EXPECT_EQ(RotateTitle("x"), "x");
    EXPECT_EQ(RotateTitle("\xC3\xA9t\xC3\xA9"), "t\xC3\xA9\xC3\xA9"); // "été"
    EXPECT_EQ(RotateTitle("\xE2\x82\xAC"
                          "1"),
              "1\xE2\x82\xAC"); // "€1"
}

} // namespace
} // namespace orvel
