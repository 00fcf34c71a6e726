/*
 * Tests TMPEGaudio, which finds the first MPEG audio frame, reads a Xing or VBRI header when
 * present, and derives duration, bit rate, version, channel mode and encoder text. Synthetic
 * frames are parsed from memory through readBytes. Files made by ffmpeg and third-party samples go
 * through ReadFromFile and are checked against mutagen or known lengths. The negative cases check
 * that input without a valid frame gives zero duration, Unknown texts and no tags.
 */
#include "orvel/taglib/MPEGaudio.h"
#include "Fixtures.h"
#include "orvel/taglib/Source.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace orvel::taglib;

namespace {

// Parses from a MemorySource, so these tests need no temporary file.
TMPEGaudio readBytes(const std::string& bytes) {
    TMPEGaudio mpeg;
    MemorySource source(bytes);
    mpeg.ReadFromSource(source);
    return mpeg;
}

// mutagen's length in seconds, parsed from its single printed line; it is the reference for
// encoder output.
double mutagenLength(const std::string& file) {
    return std::stod(
        test::mutagen("from mutagen.mp3 import MP3\nprint(MP3(sys.argv[1]).info.length)", {file}));
}

const std::string kHeader128(std::string("\xFF\xFB\x90\x00", 4)); // MPEG 1 L3 128k 44.1k

} // namespace

TEST(MPEGaudio, XingHeaderGivesTheDuration) {
    // 1000 frames of MPEG 1 Layer III at 44100 Hz: 1000 x 1152 / 44100 s.
    const std::string audio = test::mpegFrames(kHeader128, 417, 60000, 1000);
    const TMPEGaudio mpeg = readBytes(audio);
    ASSERT_TRUE(mpeg.Valid());
    EXPECT_TRUE(mpeg.VBR().Found);
    EXPECT_EQ(mpeg.VBR().ID, "Xing");
    EXPECT_EQ(mpeg.VBR().Frames, 1000);
    EXPECT_NEAR(mpeg.Duration(), 26.122, 0.001);
    EXPECT_EQ(mpeg.SampleRate(), 44100);
    EXPECT_EQ(mpeg.VersionText(), "MPEG 1");
    EXPECT_EQ(mpeg.LayerText(), "Layer III");
    EXPECT_EQ(mpeg.ChannelModeText(), "Stereo");
    EXPECT_EQ(mpeg.EncoderText(), "Xing");
    EXPECT_EQ(mpeg.Frame().Size, 417); // the whole part of 144 x 128000 / 44100
}

TEST(MPEGaudio, ConstantBitRateDurationFromTheAudioBytes) {
    orvel::testing::TempDir dir;
    // 16000 bytes per second is 128 kbit/s, so 160000 bytes with no Xing header give exactly 10 s.
    const std::string file = dir.write("cbr.mp3", test::mp3Audio(16000 * 10));
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromFile(file));
    ASSERT_TRUE(mpeg.Valid());
    EXPECT_FALSE(mpeg.VBR().Found);
    EXPECT_EQ(mpeg.BitRate(), 128);
    EXPECT_DOUBLE_EQ(mpeg.Duration(), 10.0);
    EXPECT_EQ(mpeg.FileLength(), 160000);
    // LastFrame equals the file length because no tag follows the audio.
    EXPECT_EQ(mpeg.LastFrame(), 160000);
}

TEST(MPEGaudio, RealEncoderOutputAgreesWithMutagen) {
    orvel::testing::TempDir dir;
    const std::string vbr = dir.file("vbr.mp3"), cbr = dir.file("cbr.mp3");
    // Quality-scaled LAME output with a Xing header and an ID3v2.3 title.
    test::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3.5:sample_rate=44100", "-ac",
                  "2", "-c:a", "libmp3lame", "-q:a", "4", "-id3v2_version", "3", "-metadata",
                  "title=Sine", vbr});
    // A 32 kbit/s mono encode at 22050 Hz, an MPEG 2 rate, with the Xing header turned off so the
    // duration must come from the byte count.
    test::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=22050", "-ac",
                  "1", "-c:a", "libmp3lame", "-b:a", "32k", "-write_xing", "0", cbr});
    for (const auto& file : {vbr, cbr}) {
        SCOPED_TRACE(file);
        TMPEGaudio mpeg;
        ASSERT_TRUE(mpeg.ReadFromFile(file));
        EXPECT_TRUE(mpeg.Valid());
        // Up to 0.06 s of difference from mutagen is allowed for both files.
        EXPECT_NEAR(mpeg.Duration(), mutagenLength(file), 0.06);
    }
    TMPEGaudio mpeg;
    mpeg.ReadFromFile(vbr);
    EXPECT_EQ(mpeg.ID3v2().Title(), "Sine");
    EXPECT_EQ(mpeg.VBR().ID, "Xing");
    EXPECT_EQ(mpeg.EncoderID(), 3);
    // rfind at position 0 only checks that the text starts with LAME.
    EXPECT_EQ(mpeg.EncoderText().rfind("LAME", 0), 0u);
    mpeg.ReadFromFile(cbr);
    EXPECT_EQ(mpeg.VersionText(), "MPEG 2");
    EXPECT_EQ(mpeg.ChannelModeText(), "Mono");
    EXPECT_EQ(mpeg.BitRate(), 32);
}

TEST(MPEGaudio, ThirdPartyFiles) {
    struct Case {
        const char* file;
        bool valid;
        const char* vbr;
        double duration;
        const char* encoder;
    };
    // An empty vbr expects no VBR header; a null encoder skips the encoder check.
    const Case cases[] = {
        {"vbri.mp3", true, "VBRI", 222.198, "FhG"},
        {"vbr_xing_header.mp3", true, "Xing", 3.944, "LAME 3.99"},
        {"silence-44-s-v1.mp3", true, "", 3.736, nullptr},
        {"mpeg1_44_1khz_cbr.mp3", true, "", 0.157, nullptr},
        // Smaller than one search block: no frame is looked for.
        {"mpeg2_22050hz_vbr.mp3", false, "", 0, nullptr},
        {"empty_file.mp3", false, "", 0, nullptr},
        {"incomplete.mp3", false, "", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TMPEGaudio mpeg;
        mpeg.ReadFromFile(test::tinytag(c.file));
        EXPECT_EQ(mpeg.Valid(), c.valid);
        EXPECT_EQ(mpeg.VBR().ID, c.vbr);
        EXPECT_NEAR(mpeg.Duration(), c.duration, 0.001);
        if (c.encoder) {
            EXPECT_EQ(mpeg.EncoderText(), c.encoder);
        }
    }
}

TEST(MPEGaudio, TextFileNamedMp3IsNotValidAndTagsAreReset) {
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "This is only a text file, line " + std::to_string(i) + "\n";
    // Even with tags, no MPEG frame means everything is reset.
    const std::string tag = std::string("TAG") + "Title" + std::string(120, ' ');
    // The appended tag is 3 + 5 + 120 = 128 bytes, the ID3v1 size, yet it is not reported once no
    // frame is found.
    const TMPEGaudio mpeg = readBytes(text + tag);
    EXPECT_FALSE(mpeg.Valid());
    EXPECT_FALSE(mpeg.Frame().Found);
    EXPECT_FALSE(mpeg.ID3v1().Exists());
    EXPECT_EQ(mpeg.ID3v1().Title(), "");
    EXPECT_EQ(mpeg.Duration(), 0);
    EXPECT_EQ(mpeg.EncoderText(), "Unknown");
    EXPECT_EQ(mpeg.ChannelModeText(), "Unknown");
}

TEST(MPEGaudio, FrameSearchNeedsTwoHeadersAndSkipsFalseSyncs) {
    // A lone header-like pattern before the audio is not taken for the first frame.
    const std::string noise = std::string("\xFF\xFB\x90\x00", 4) + std::string(100, 'n');
    const std::string audio = test::mp3Audio(20000);
    // One header at offset 0 followed by 100 filler bytes; the first frame must be at 104, where
    // the real audio begins.
    const TMPEGaudio mpeg = readBytes(noise + audio);
    ASSERT_TRUE(mpeg.Valid());
    EXPECT_EQ(mpeg.Frame().Position, int64_t(noise.size()));
    // Audio after a tag is found in a later block; the first frame counts from the file start.
    const std::string gap(5000, '\0');
    const TMPEGaudio later = readBytes(gap + audio);
    EXPECT_EQ(later.Frame().Position, 5000);
    // 20000 audio bytes at 16000 bytes per second give 1.25 s; the 5000 leading zero bytes add
    // nothing.
    EXPECT_NEAR(later.Duration(), 20000 / 16000.0, 1e-9);
}
