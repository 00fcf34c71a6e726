// Real sound output through SDL2 into a private PulseAudio null sink, recorded from its monitor.
#include "Fixtures.h"
#include "orvel/testing/Pulse.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

using namespace orvel::audiotest;
using namespace std::chrono_literals;

namespace {

TEST(RealOutput, ToneIsRecordedFromTheSinkAtItsPitchAndLevel) {
    orvel::testing::PulseServer pulse;
    ASSERT_TRUE(pulse.start()) << pulse.log();
    pulse.exportToThisProcess();

    // The device list has "No sound" and then the server's sink.
    OA_DEVICEINFO d{};
    ASSERT_TRUE(OA_GetDeviceInfo(0, &d));
    EXPECT_STREQ(d.name, "No sound");
    ASSERT_TRUE(OA_GetDeviceInfo(1, &d)) << "no output device listed";
    EXPECT_TRUE(d.flags & OA_DEVICE_ENABLED);
    EXPECT_FALSE(OA_GetDeviceInfo(2, &d));

    ASSERT_TRUE(OA_Init(OA_DEVICE_DEFAULT_OUTPUT, 44100, 0, nullptr, nullptr)) << OA_ErrorGetCode();
    OA_INFO info{};
    ASSERT_TRUE(OA_GetInfo(&info));
    EXPECT_GT(info.latency, 0u);

    orvel::testing::TempDir dir;
    const std::string wav = dir.file("tone.wav");
    writeWav(wav, 44100, 2, 44100 * 3, sine(1000, 0.5, 44100));
    const OA_CHANNEL h = OA_StreamCreateFile(0, wav.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u) << OA_ErrorGetCode();
    auto rec = pulse.record();
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    // The position follows the device's clock: wait for 1.5 s of it (a busy machine may take
    // longer).
    EXPECT_TRUE(orvel::testing::waitUntil(
        [&] { return OA_ChannelBytes2Seconds(h, OA_ChannelGetPosition(h, OA_POS_BYTE)) >= 1.5; },
        15s));
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_PLAYING));
    std::this_thread::sleep_for(200ms);
    const auto pcm = rec->stop();
    OA_StreamFree(h);
    OA_Free();

    // Take the loudest second of the recording.
    size_t first = 0;
    while (first < pcm.size() / 2 && std::abs(pcm[first * 2]) < 1000)
        ++first;
    ASSERT_LT(first + 4410 + 22050, pcm.size() / 2) << "no tone recorded";
    std::vector<int16_t> second(
        pcm.begin() + static_cast<ptrdiff_t>((first + 4410) * 2),
        pcm.begin() + static_cast<ptrdiff_t>(std::min(pcm.size() / 2, first + 4410 + 22050) * 2));
    const double at1k = amplitudeAt(second, 2, 0, 1000, 44100, 0, 1.0 / 32768);
    EXPECT_NEAR(at1k, 0.5, 0.06) << "level";
    EXPECT_NEAR(amplitudeAt(second, 2, 1, 1000, 44100, 0, 1.0 / 32768), 0.5, 0.06);
    for (double other : {900.0, 1100.0, 2000.0, 500.0})
        EXPECT_LT(amplitudeAt(second, 2, 0, other, 44100, 0, 1.0 / 32768), 0.02) << other;
    // Pitch from the zero crossings of the left channel.
    size_t crossings = 0;
    for (size_t i = 1; i < second.size() / 2; ++i)
        if ((second[(i - 1) * 2] < 0) != (second[i * 2] < 0))
            ++crossings;
    const double hz = crossings / 2.0 / (static_cast<double>(second.size() / 2) / 44100.0);
    EXPECT_NEAR(hz, 1000.0, 5.0);
}

} // namespace
