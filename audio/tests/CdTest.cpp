// CD audio tracks through FFmpeg's libcdio device, against a disc image written here: a BIN file
// of raw 16-bit stereo sectors and a CUE sheet listing the tracks.
#include "Fixtures.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace orvel::audiotest;
using orvel::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// 588 frames of 4 bytes make one 2352-byte sector; 75 sectors make one second at 44100 Hz.
constexpr uint32_t kSectorFrames = 588; // 2352 bytes
// Track lengths in sectors: 2 s, about 1.51 s, and 1 s.
constexpr uint32_t kTrackSectors[] = {150, 113, 75};

// A three-track disc: the left channel a tone per track, the right channel a ramp that tells
// every frame of the disc from its neighbours.
class CdImage : public ::testing::Test {
protected:
    // Both BIN files hold the same samples, and the two CUE sheets differ only in the mode of
    // track 1. The tracks start at sectors 0, 150 and 263.
    void SetUp() override {
        uint32_t sector = 0;
        const double tones[] = {440, 1000, 220};
        std::string cue = "FILE \"disc.bin\" BINARY\n";
        std::string mixed = "FILE \"mixed.bin\" BINARY\n"; // the first track marked as data
        for (int t = 0; t < 3; ++t) {
            starts_.push_back(sector * kSectorFrames);
            const std::string at = msf(sector);
            cue += "  TRACK 0" + std::to_string(t + 1) + " AUDIO\n    INDEX 01 " + at + "\n";
            // Track 1 of the mixed sheet is declared MODE1/2352 data even though its bytes are
            // audio.
            mixed += "  TRACK 0" + std::to_string(t + 1) + (t == 0 ? " MODE1/2352" : " AUDIO") +
                     "\n    INDEX 01 " + at + "\n";
            const uint32_t frames = kTrackSectors[t] * kSectorFrames;
            for (uint32_t i = 0; i < frames; ++i) {
                const uint32_t disc = starts_.back() + i;
                // The tone uses the track-local frame i, so each track's sine starts at phase 0.
                samples_.push_back(static_cast<int16_t>(
                    std::lround(12000 * std::sin(2 * kPi * tones[t] * i / 44100))));
                // The disc frame times 7 modulo 30000, minus 15000, stays in [-15000, 14999].
                // Neighbouring frames differ by 7 except at the wrap, so a seek that lands one
                // frame off shows up in the comparison.
                samples_.push_back(
                    static_cast<int16_t>(static_cast<int>(disc * 7 % 30000) - 15000));
            }
            sector += kTrackSectors[t];
        }
        // libcdio reads the BIN file named like the CUE sheet.
        for (const char* bin : {"disc.bin", "mixed.bin"})
            std::ofstream(dir_.file(bin), std::ios::binary)
                .write(reinterpret_cast<const char*>(samples_.data()),
                       static_cast<std::streamsize>(samples_.size() * 2));
        std::ofstream(dir_.file("disc.cue")) << cue;
        std::ofstream(dir_.file("mixed.cue")) << mixed;
    }
    // 4500 sectors per minute (75 * 60). For example, sector 263 gives "00:03:38".
    static std::string msf(uint32_t sector) {
        char text[16];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", sector / 4500, sector / 75 % 60,
                      sector % 75);
        return text;
    }
    // The CUE file's path stands in for the drive, with the track file name appended after a
    // slash.
    std::string track(int n, const std::string& image = "disc.cue") {
        return dir_.file(image) + "/Track0" + std::to_string(n) + ".cda";
    }
    // The samples of track `t` (0-based) from frame `from`, `count` frames (all by default).
    std::vector<int16_t> expected(int t, uint32_t from = 0, uint32_t count = 0xFFFFFFFFu) {
        const uint32_t frames = kTrackSectors[t] * kSectorFrames;
        // Precondition: from <= the track's frame count. The count is clipped to the frames that
        // remain, so a request near the end compares only what the channel can deliver.
        const uint32_t n = std::min(count, frames - from);
        // Samples are interleaved, so frame f starts at index 2 * f.
        const auto begin = samples_.begin() + 2 * (starts_[static_cast<size_t>(t)] + from);
        return std::vector<int16_t>(begin, begin + 2 * n);
    }
    TempDir dir_;
    std::vector<int16_t> samples_;
    std::vector<uint32_t> starts_;
};

TEST_F(CdImage, TracksHaveTheirLengthsAndSamples) {
    for (int t = 0; t < 3; ++t) {
        const OA_CHANNEL h = OA_StreamCreateFile(0, track(t + 1).c_str(), 0, 0, OA_STREAM_DECODE);
        ASSERT_NE(h, 0u) << "track " << t + 1 << " error " << OA_ErrorGetCode();
        // For example, track 2 is 113 * 2352 = 265776 bytes, which is 113 / 75 ≈ 1.507 s.
        const int64_t bytes = static_cast<int64_t>(kTrackSectors[t]) * 2352;
        EXPECT_EQ(OA_ChannelGetLength(h, OA_POS_BYTE), bytes);
        EXPECT_NEAR(OA_ChannelBytes2Seconds(h, bytes), kTrackSectors[t] / 75.0, 1e-9);
        // The file positions count bytes of the track, not of the BIN file.
        EXPECT_EQ(OA_StreamGetFilePosition(h, OA_FILEPOS_END), bytes);
        OA_CHANNELINFO info{};
        ASSERT_TRUE(OA_ChannelGetInfo(h, &info));
        EXPECT_EQ(info.freq, 44100u);
        EXPECT_EQ(info.chans, 2u);
        EXPECT_EQ(info.ctype, OA_CTYPE_STREAM_CD);
        EXPECT_EQ(info.origres, 16u);
        // The filename is reported as the .cda name that was given, not the image path.
        EXPECT_STREQ(info.filename, track(t + 1).c_str());
        const auto got = readAll(h);
        ASSERT_EQ(got.size(), expected(t).size()) << "track " << t + 1;
        EXPECT_TRUE(got == expected(t)) << "track " << t + 1;
        EXPECT_EQ(OA_ChannelGetPosition(h, OA_POS_BYTE), bytes);
        EXPECT_EQ(OA_StreamGetFilePosition(h, OA_FILEPOS_CURRENT), bytes);
        EXPECT_TRUE(OA_StreamFree(h));
    }
}

TEST_F(CdImage, SeeksLandOnTheExactFrame) {
    const OA_CHANNEL h = OA_StreamCreateFile(0, track(2).c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(h, 0u) << OA_ErrorGetCode();
    const uint32_t length = kTrackSectors[1] * kSectorFrames;
    // 588 is a sector boundary. At length - 100, only 100 frames remain, and expected() clips to
    // the same 100.
    for (uint32_t frame : {12345u, 588u, 0u, 40000u, length - 100}) {
        ASSERT_TRUE(OA_ChannelSetPosition(h, frame * 4ull, OA_POS_BYTE)) << frame;
        EXPECT_EQ(OA_ChannelGetPosition(h, OA_POS_BYTE), frame * 4ll);
        std::vector<int16_t> got(2 * 1000);
        const uint32_t n = OA_ChannelGetData(h, got.data(), 4000);
        got.resize(n / 2);
        EXPECT_TRUE(got == expected(1, frame, 1000)) << "at frame " << frame;
    }
    // A position one frame past the end is refused, while the exact end is accepted and then reads
    // nothing.
    EXPECT_FALSE(OA_ChannelSetPosition(h, (length + 1) * 4ull, OA_POS_BYTE));
    ASSERT_TRUE(OA_ChannelSetPosition(h, length * 4ull, OA_POS_BYTE)); // the very end
    int16_t buf[64];
    EXPECT_EQ(OA_ChannelGetData(h, buf, sizeof buf), 0u);
    OA_StreamFree(h);
}

TEST_F(CdImage, NamesInAnyCaseWithOneOrTwoDigitsAndTracksPlayOnTheDevice) {
    for (const std::string& name :
         {dir_.file("disc.cue") + "/track3.cda", dir_.file("disc.cue") + "//TRACK03.CDA"}) {
        const OA_CHANNEL h = OA_StreamCreateFile(0, name.c_str(), 0, 0, OA_STREAM_DECODE);
        ASSERT_NE(h, 0u) << name;
        EXPECT_TRUE(readAll(h) == expected(2)) << name;
        OA_StreamFree(h);
    }
    // A playing track keeps time and ends like a file.
    ASSERT_TRUE(OA_Init(OA_DEVICE_NOSOUND, 44100, OA_DEVICE_MANUAL, nullptr, nullptr));
    const OA_CHANNEL h = OA_StreamCreateFile(0, track(3).c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u) << OA_ErrorGetCode();
    std::atomic<int> ends{0};
    OA_ChannelSetSync(h, OA_SYNC_END, 0, countSync, &ends);
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    // 22050 frames are half a second, half of track 3.
    ASSERT_TRUE(OA_DeviceRender(nullptr, 22050));
    EXPECT_NEAR(OA_ChannelBytes2Seconds(h, OA_ChannelGetPosition(h, OA_POS_BYTE)), 0.5, 0.02);
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_PLAYING));
    // Rendering 44100 more frames runs past the remaining half second, so the channel stops and
    // the END sync fires once.
    ASSERT_TRUE(OA_DeviceRender(nullptr, 44100));
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    EXPECT_EQ(ends.load(), 1);
    OA_Free();
}

TEST_F(CdImage, DataTracksMissingTracksAndThingsThatAreNoDiscGiveZeroWithoutHanging) {
    const OA_CHANNEL audio =
        OA_StreamCreateFile(0, track(2, "mixed.cue").c_str(), 0, 0, OA_STREAM_DECODE);
    EXPECT_NE(audio, 0u); // the audio track beside a data track
    OA_StreamFree(audio);
    const std::string fifo = dir_.file("pipe");
    // Opening a FIFO with no writer would block, which is why each case is timed.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string wav = dir_.file("tone.wav");
    writeWav(wav, 44100, 2, 4410, sine(440, 0.5, 44100));
    std::ofstream(dir_.file("lost.cue")) << "FILE \"missing.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                            "    INDEX 01 00:00:00\n";
    std::filesystem::create_directory(dir_.file("folder"));
    struct Case {
        std::string name;
        int error;
    };
    std::vector<Case> cases = {
        {track(1, "mixed.cue"), OA_ERROR_NOTAUDIO},
        {track(4), OA_ERROR_FILEOPEN},
        {dir_.file("disc.cue") + "/Track00.cda", OA_ERROR_FILEOPEN},
        {dir_.file("disc.cue") + "/Track100.cda", OA_ERROR_FILEOPEN},
        {fifo + "/Track01.cda", OA_ERROR_FILEOPEN},
        {"/dev/null/Track01.cda", OA_ERROR_FILEOPEN},
        {wav + "/Track01.cda", OA_ERROR_FILEOPEN},
        {dir_.file("lost.cue") + "/Track01.cda", OA_ERROR_FILEOPEN},
        {dir_.file("folder") + "/Track01.cda", OA_ERROR_FILEOPEN}, // an ordinary missing file
        {"/Track01.cda", OA_ERROR_FILEOPEN},
        {"/dev/orvel-no-such-drive/Track01.cda", OA_ERROR_FILEOPEN},
    };
    // Drive names where this machine has no drive.
    for (const char* drive : {"/dev/sr0", "/dev/cdrom"}) {
        // Drive names are added only where no such device exists, so the expected error does not
        // depend on the machine's hardware.
        if (!std::filesystem::exists(drive))
            cases.push_back({std::string(drive) + "/Track01.cda", OA_ERROR_FILEOPEN});
    }
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const OA_CHANNEL h = OA_StreamCreateFile(0, c.name.c_str(), 0, 0, OA_STREAM_DECODE);
        EXPECT_EQ(h, 0u) << c.name;
        EXPECT_EQ(OA_ErrorGetCode(), c.error) << c.name;
        // The 5 s limit catches a blocked open, such as on the FIFO or a device probe.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.name;
        // Frees the channel only if creation unexpectedly succeeded, so a failing case leaks
        // nothing into later cases.
        if (h)
            OA_StreamFree(h);
    }
}

} // namespace
