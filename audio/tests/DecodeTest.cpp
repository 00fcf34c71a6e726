// Decode-only channels: formats through FFmpeg, lengths, seeking, conversions, bad input.
#include "Fixtures.h"
#include "orvel/audio.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace orvel::audiotest;
using orvel::testing::TempDir;

namespace {

constexpr uint32_t kRate = 44100;

// A ramp that identifies every frame: frame i holds (i % 20000) on the left, its negation right.
double ramp(uint32_t i, uint32_t c) {
    // writeWav scales by 32767 and rounds, so each frame stores exactly i % 20000 as a 16-bit
    // sample: frame 20001 holds 1 on the left and -1 on the right.
    const double v = static_cast<double>(i % 20000) / 32767.0;
    return c == 0 ? v : -v;
}

// Length, position and state are checked both before and after the whole file is read, so this one
// test covers a channel from open to double free.
TEST(Decode, WavIsDeliveredSampleExactWithLengthAndInfo) {
    TempDir dir;
    const std::string wav = dir.file("ramp.wav");
    // Two seconds of stereo ramp: 88200 frames.
    writeWav(wav, kRate, 2, kRate * 2, ramp);
    const OA_CHANNEL h = OA_StreamCreateFile(0, wav.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(h, 0u) << OA_ErrorGetCode();
    OA_CHANNELINFO info{};
    ASSERT_TRUE(OA_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.freq, kRate);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.ctype, OA_CTYPE_STREAM_FILE);
    EXPECT_STREQ(info.filename, wav.c_str());
    // Bytes are frames times 2 channels times 2 bytes: 88200 × 4 = 352800.
    EXPECT_EQ(OA_ChannelGetLength(h, OA_POS_BYTE), static_cast<int64_t>(kRate) * 2 * 4);
    EXPECT_DOUBLE_EQ(OA_ChannelBytes2Seconds(h, OA_ChannelGetLength(h, OA_POS_BYTE)), 2.0);
    // At 4 bytes a frame, 1.5 s is 66150 frames, or 264600 bytes.
    EXPECT_EQ(OA_ChannelSeconds2Bytes(h, 1.5), static_cast<int64_t>(kRate * 1.5) * 4);
    // A decode channel counts as playing from creation, before any data is read.
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_PLAYING));

    const auto all = readAll(h);
    // 88200 frames × 2 channels = 176400 samples.
    ASSERT_EQ(all.size(), static_cast<size_t>(kRate) * 2 * 2);
    // Frames 19999 and 20000 sit on each side of the ramp's wrap back to 0, and 88199 is the last
    // frame (value 8199).
    for (uint32_t i : {0u, 1u, 19999u, 20000u, 88199u}) {
        EXPECT_EQ(all[i * 2], static_cast<int16_t>(i % 20000)) << i;
        EXPECT_EQ(all[i * 2 + 1], -static_cast<int16_t>(i % 20000)) << i;
    }
    EXPECT_EQ(OA_ChannelGetPosition(h, OA_POS_BYTE), static_cast<int64_t>(kRate) * 2 * 4);
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    int16_t more[4];
    // Once the data is exhausted, a further read returns 0xFFFFFFFF rather than 0, and the error
    // code says why; readAll stops on either value.
    EXPECT_EQ(OA_ChannelGetData(h, more, sizeof more), 0xFFFFFFFFu);
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_ENDED);
    EXPECT_TRUE(OA_StreamFree(h));
    // The handle is gone after the first free, so the second fails with a handle error instead of
    // acting twice.
    EXPECT_FALSE(OA_StreamFree(h));
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_HANDLE);
}

TEST(Decode, SeekLandsOnTheRequestedFrameInEveryFormat) {
    // The compressed files are made by ffmpeg, so the test is skipped without it.
    if (!orvel::testing::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    TempDir dir;
    const std::string wav = dir.file("ramp.wav");
    // Six seconds, 264600 frames, long enough for seeks up to 4.5 s plus the 64 frames read after
    // each.
    writeWav(wav, kRate, 2, kRate * 6, ramp);
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int tolerance; // frames
    };
    // Lossless FLAC must land exactly; the lossy codecs get a per-codec slack in frames.
    const std::vector<Case> cases = {
        {"ramp.flac", {}, 0},
        {"ramp.mp3", {"-b:a", "192k"}, 1152},
        {"ramp.ogg", {"-c:a", "libvorbis", "-q:a", "5"}, 1024},
    };
    for (const auto& c : cases) {
        const std::string file = dir.file(c.name);
        ASSERT_TRUE(encode(wav, file, c.args)) << c.name;
        const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, OA_STREAM_DECODE);
        ASSERT_NE(h, 0u) << c.name << " " << OA_ErrorGetCode();
        const double secs = OA_ChannelBytes2Seconds(h, OA_ChannelGetLength(h, OA_POS_BYTE));
        // 0.06 s is about 2646 frames, room for the padding that lossy encoders add.
        EXPECT_NEAR(secs, 6.0, 0.06) << c.name;
        // The targets go forward, back, then forward again, so both seek directions are exercised.
        for (double target : {3.25, 1.0, 4.5}) {
            const int64_t bytes = OA_ChannelSeconds2Bytes(h, target);
            ASSERT_TRUE(OA_ChannelSetPosition(h, static_cast<uint64_t>(bytes), OA_POS_BYTE))
                << c.name;
            // The reported position must equal the requested byte offset exactly, whatever the
            // codec.
            EXPECT_EQ(OA_ChannelGetPosition(h, OA_POS_BYTE), bytes) << c.name;
            int16_t buf[2 * 64];
            // 64 stereo frames are 256 bytes; the read must fill the buffer.
            ASSERT_EQ(OA_ChannelGetData(h, buf, sizeof buf), sizeof buf) << c.name;
            // The ramp tells which frame we are at (lossy codecs blur it: compare averages).
            const int expected = static_cast<int>(static_cast<int64_t>(target * kRate) % 20000);
            double mean = 0;
            // Subtracting i removes the ramp's rise over the 64 frames, so every term estimates
            // the first frame's value, and the mean smooths out codec noise.
            for (int i = 0; i < 64; ++i)
                mean += buf[2 * i] - i;
            mean /= 64;
            EXPECT_NEAR(mean, expected, c.tolerance + 40) << c.name << " at " << target;
        }
        // Sixty seconds lies far past the six-second length, so the seek is refused with a
        // position error.
        EXPECT_FALSE(OA_ChannelSetPosition(h, static_cast<uint64_t>(OA_ChannelSeconds2Bytes(h, 60)),
                                           OA_POS_BYTE));
        EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_POSITION);
        OA_StreamFree(h);
    }
}

TEST(Decode, SharedFixturesOpenOrFailCleanly) {
    const auto base = orvel::testing::testData("third_party/tinytag");
    struct Case {
        const char* file;
        bool opens;
    };
    const Case cases[] = {
        {"cbr.mp3", true},         {"classical.ogg", true},     {"lossless.wma", true},
        {"16bit_pcm.wav", true},   {"24bit_pcm.wav", true},     {"mpeg25_8khz_vbr.mp3", true},
        {"empty_file.mp3", false}, {"invalid_file.wav", false},
    };
    for (const auto& c : cases) {
        const std::string path = (base / c.file).string();
        const OA_CHANNEL h = OA_StreamCreateFile(0, path.c_str(), 0, 0, OA_STREAM_DECODE);
        // The handle's existence must match the expectation; the error code is printed to help
        // diagnose a mismatch.
        EXPECT_EQ(h != 0, c.opens) << c.file << " error " << OA_ErrorGetCode();
        if (h) {
            // Any file that opens must yield samples and report a positive length.
            const auto all = readAll(h);
            EXPECT_FALSE(all.empty()) << c.file;
            EXPECT_GT(OA_ChannelGetLength(h, OA_POS_BYTE), 0) << c.file;
            OA_StreamFree(h);
        }
    }
    // A tracker module (through libopenmpt): one square-wave note, made for this test.
    const std::string mod = std::string(ORVEL_CURRENT_SOURCE_DIR) + "/data/square.mod";
    const OA_CHANNEL m = OA_StreamCreateFile(0, mod.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(m, 0u) << OA_ErrorGetCode();
    OA_CHANNELINFO info{};
    ASSERT_TRUE(OA_ChannelGetInfo(m, &info));
    EXPECT_EQ(info.chans, 2u);
    int16_t pcm[2 * 4096];
    // 4096 stereo frames, 16384 bytes, must be delivered in full.
    ASSERT_EQ(OA_ChannelGetData(m, pcm, sizeof pcm), sizeof pcm);
    int peak = 0;
    for (int16_t v : pcm)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    // A peak above 1000 out of 32767 shows the note really sounds rather than decoding to silence.
    EXPECT_GT(peak, 1000);
    OA_StreamFree(m);
    // A truncated file plays what is there and ends.
    const std::string incomplete = (base / "incomplete.mp3").string();
    const OA_CHANNEL h = OA_StreamCreateFile(0, incomplete.c_str(), 0, 0, OA_STREAM_DECODE);
    // The truncated file may be refused at open; it is only read to its end when a handle is
    // returned.
    if (h) {
        readAll(h);
        EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
        OA_StreamFree(h);
    }
}

TEST(Decode, BadInputGivesZeroHandleWithAReason) {
    TempDir dir;
    // The fixed seed makes the noise bytes identical on every run.
    std::mt19937 rng(7);
    std::string noise(65536, '\0');
    for (auto& ch : noise)
        ch = static_cast<char>(rng());
    const std::string random = dir.write("noise.mp3", noise);
    const std::string empty = dir.write("empty.ogg", "");
    const std::string text = dir.write("notes.wav", "this is not a sound file\n");
    // A directory whose name looks like an MP3 must fail at open, like a missing file.
    std::filesystem::create_directory(dir.file("folder.mp3"));
    struct Case {
        std::string path;
        int error;
    };
    const Case cases[] = {
        {dir.file("missing.mp3"), OA_ERROR_FILEOPEN},
        {dir.file("folder.mp3"), OA_ERROR_FILEOPEN},
        {empty, OA_ERROR_FILEFORM},
        {text, OA_ERROR_FILEFORM},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OA_StreamCreateFile(0, c.path.c_str(), 0, 0, OA_STREAM_DECODE), 0u) << c.path;
        EXPECT_EQ(OA_ErrorGetCode(), c.error) << c.path;
    }
    // Random bytes either fail or decode to an early end; never anything worse.
    const OA_CHANNEL h = OA_StreamCreateFile(0, random.c_str(), 0, 0, OA_STREAM_DECODE);
    if (h) {
        readAll(h);
        OA_StreamFree(h);
    }
    // The memory form, with a length of 0, gives no handle.
    EXPECT_EQ(OA_StreamCreateFile(1, noise.data(), 0, 0, OA_STREAM_DECODE), 0u);
    EXPECT_EQ(OA_StreamCreateFile(0, nullptr, 0, 0, OA_STREAM_DECODE), 0u);
    // Without a device only decode channels can be made.
    const std::string wav = dir.file("ok.wav");
    writeWav(wav, kRate, 1, 1000, sine(440, 0.5, kRate));
    EXPECT_EQ(OA_StreamCreateFile(0, wav.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_INIT);
}

TEST(Decode, MemoryFilesAndFilePositions) {
    TempDir dir;
    const std::string wav = dir.file("mem.wav");
    // One second of 22050 Hz mono is 22050 frames, or 44100 bytes of PCM.
    writeWav(wav, 22050, 1, 22050, sine(1000, 0.5, 22050));
    const std::string bytes = orvel::testing::readFile(wav);
    // With the memory flag set, the second argument is the buffer and the last is its size; the
    // string stays alive until the handle is freed.
    const OA_CHANNEL h = OA_StreamCreateFile(1, bytes.data(), 0, bytes.size(), OA_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(OA_ChannelGetLength(h, OA_POS_BYTE), 22050 * 2);
    // For a memory file, both the end and the download positions count every byte, header
    // included.
    EXPECT_EQ(OA_StreamGetFilePosition(h, OA_FILEPOS_END), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(OA_StreamGetFilePosition(h, OA_FILEPOS_DOWNLOAD), static_cast<int64_t>(bytes.size()));
    readAll(h);
    // After the whole stream is decoded, the read position has reached the end of the file data.
    EXPECT_EQ(OA_StreamGetFilePosition(h, OA_FILEPOS_CURRENT), static_cast<int64_t>(bytes.size()));
    // An unknown mode value gives -1.
    EXPECT_EQ(OA_StreamGetFilePosition(h, 7), -1);
    OA_StreamFree(h);
}

TEST(Decode, EndSyncOfADecodeChannelFiresOnceWhenDataEnds) {
    TempDir dir;
    const std::string wav = dir.file("short.wav");
    // 5000 stereo frames, 20000 bytes.
    writeWav(wav, kRate, 2, 5000, sine(440, 0.5, kRate));
    const OA_CHANNEL h = OA_StreamCreateFile(0, wav.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    int ends = 0;
    // The lambda counts calls in `ends` through the user pointer; the stream is freed before
    // `ends` goes out of scope.
    ASSERT_NE(OA_ChannelSetSync(
                  h, OA_SYNC_END, 0,
                  [](OA_SYNC, OA_CHANNEL, uint32_t, void* u) { ++*static_cast<int*>(u); }, &ends),
              0u);
    int16_t buf[2 * 4096];
    // The first 4096 frames fill the buffer, and data remains, so no end yet.
    EXPECT_EQ(OA_ChannelGetData(h, buf, sizeof buf), sizeof buf);
    EXPECT_EQ(ends, 0);
    // The second read returns the remaining 904 frames (3616 bytes) and fires the end sync exactly
    // once.
    EXPECT_EQ(OA_ChannelGetData(h, buf, sizeof buf), (5000u - 4096u) * 4u);
    EXPECT_EQ(ends, 1);
    // A read after the end must not fire the sync again.
    OA_ChannelGetData(h, buf, sizeof buf);
    EXPECT_EQ(ends, 1);
    OA_StreamFree(h);
}

TEST(Decode, FloatStreamsAndFloatData) {
    TempDir dir;
    const std::string wav = dir.file("f.wav");
    // A constant left 0.25 and right -0.5, stored as 16-bit, so reading them back as float is
    // accurate to about 1e-4.
    writeWav(wav, kRate, 2, 1000, [](uint32_t, uint32_t c) { return c ? -0.5 : 0.25; });
    const OA_CHANNEL h =
        OA_StreamCreateFile(0, wav.c_str(), 0, 0, OA_STREAM_DECODE | OA_SAMPLE_FLOAT);
    ASSERT_NE(h, 0u);
    // Float samples take 4 bytes, so a stereo frame is 8 bytes: 1000 frames are 8000 bytes.
    EXPECT_EQ(OA_ChannelGetLength(h, OA_POS_BYTE), 1000 * 8);
    float f[4];
    ASSERT_EQ(OA_ChannelGetData(h, f, sizeof f), sizeof f);
    EXPECT_NEAR(f[0], 0.25f, 1e-4);
    EXPECT_NEAR(f[1], -0.5f, 1e-4);
    OA_StreamFree(h);
    const OA_CHANNEL h16 = OA_StreamCreateFile(0, wav.c_str(), 0, 0, OA_STREAM_DECODE);
    // OR-ing OA_DATA_FLOAT into the length asks a 16-bit channel for float output; 16 bytes is 4
    // floats, or 2 frames.
    ASSERT_EQ(OA_ChannelGetData(h16, f, sizeof f | OA_DATA_FLOAT), sizeof f);
    EXPECT_NEAR(f[0], 0.25f, 1e-4);
    OA_StreamFree(h16);
}

} // namespace
