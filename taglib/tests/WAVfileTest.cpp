/*
 * Checks TWAVfile's header parsing on one second of 16-bit stereo PCM made by ffmpeg, with and
 * without a LIST chunk before the data. It then reads third-party files and hand-made headers with
 * zero rates, a chunk chain that never reaches data, and zero channels.
 */
#include "orvel/taglib/WAVfile.h"
#include "Fixtures.h"
#include "orvel/taglib/Source.h"

#include <gtest/gtest.h>

using namespace orvel::taglib;

TEST(WAVfile, OneSecondOfCdAudio) {
    orvel::testing::TempDir dir;
    const std::string plain = dir.file("plain.wav"), listed = dir.file("listed.wav");
    const std::vector<std::string> input = {
        "-f",  "lavfi", "-i",   "sine=frequency=440:duration=1:sample_rate=44100",
        "-ac", "2",     "-c:a", "pcm_s16le"};
    auto with = [&](std::vector<std::string> extra, const std::string& out) {
        std::vector<std::string> args = input;
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(out);
        test::ffmpeg(args);
    };
    // Without metadata no LIST chunk is written, so the two files differ in whether one sits
    // between "fmt " and "data".
    with({"-fflags", "+bitexact", "-map_metadata", "-1"}, plain);
    // Metadata makes ffmpeg put a LIST chunk between "fmt " and "data".
    with({"-metadata", "title=Listed", "-metadata", "artist=Someone"}, listed);
    ASSERT_NE(orvel::testing::readFile(listed).find("LIST"), std::string::npos);
    for (const auto& file : {plain, listed}) {
        SCOPED_TRACE(file);
        TWAVfile wav;
        ASSERT_TRUE(wav.ReadFromFile(file));
        EXPECT_TRUE(wav.Valid());
        EXPECT_EQ(wav.Channels(), 2);
        EXPECT_EQ(wav.SampleRate(), 44100u);
        EXPECT_EQ(wav.BitsPerSample(), 16);
        // The expected values follow from each other: block align is 2 channels × 2 bytes = 4, and
        // 44100 frames at 44100 Hz last 1.0 s. The bit rate is 44100 × 4 × 8 = 1411200 bit/s,
        // reported as 1411.2 kbit/s.
        EXPECT_EQ(wav.BlockAlign(), 4);
        EXPECT_EQ(wav.SampleFrames(), 44100u);
        EXPECT_DOUBLE_EQ(wav.Duration(), 1.0);
        EXPECT_DOUBLE_EQ(wav.BitRate(), 1411.2);
        EXPECT_EQ(wav.FileName(), file);
    }
}

TEST(WAVfile, ThirdPartyAndBrokenFiles) {
    TWAVfile wav;
    ASSERT_TRUE(wav.ReadFromFile(test::tinytag("test.wav")));
    EXPECT_TRUE(wav.Valid());
    EXPECT_NEAR(wav.Duration(), 1.0, 0.01);
    ASSERT_TRUE(wav.ReadFromFile(test::tinytag("24bit_pcm.wav")));
    EXPECT_EQ(wav.BitsPerSample(), 24);
    EXPECT_FALSE(wav.ReadFromFile(test::tinytag("invalid_file.wav")));
    EXPECT_FALSE(wav.Valid());

    // Zero block align and rates: no division by zero, duration 0.
    std::string header = "RIFF" + std::string("\x24\0\0\0", 4) + "WAVEfmt " +
                         std::string("\x10\0\0\0\x01\0\x02\0", 8) + std::string(12, '\0') + "data" +
                         std::string("\xFF\xFF\xFF\xFF", 4);
    // The header declares PCM with 2 channels, then twelve zero bytes for sample rate, byte rate,
    // block align and bits per sample, and a data size of 0xFFFFFFFF.
    MemorySource zero(header);
    ASSERT_TRUE(wav.ReadFromSource(zero));
    EXPECT_TRUE(wav.Valid());
    EXPECT_EQ(wav.SampleFrames(), 0u);
    EXPECT_EQ(wav.Duration(), 0);
    // A chunk list that never reaches "data" (and a chunk size running past the file).
    std::string chained = header.substr(0, 36) + "junk" + std::string("\xF0\xFF\xFF\xFF", 4);
    MemorySource endless(chained);
    ASSERT_TRUE(wav.ReadFromSource(endless));
    EXPECT_EQ(wav.SampleFrames(), 0u);
    // Channels 0 is not valid.
    header[22] = 0;
    // Offset 22 is the low byte of the fmt chunk's channel count in the RIFF layout; the read
    // result is not checked, only that Valid turns false.
    MemorySource noChannels(header);
    wav.ReadFromSource(noChannels);
    EXPECT_FALSE(wav.Valid());
}
