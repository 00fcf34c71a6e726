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

    // Judge 100 ms windows from the first loud sample on and take the medians, so a dropout
    // of a busy machine does not decide the result.
    size_t first = 0;
    while (first < pcm.size() / 2 && std::abs(pcm[first * 2]) < 1000)
        ++first;
    constexpr size_t kWindow = 4410;
    std::vector<double> left, right, pitch;
    for (size_t at = first + kWindow; at + kWindow <= pcm.size() / 2 && left.size() < 12;
         at += kWindow) {
        std::vector<int16_t> w(pcm.begin() + static_cast<ptrdiff_t>(at * 2),
                               pcm.begin() + static_cast<ptrdiff_t>((at + kWindow) * 2));
        left.push_back(amplitudeAt(w, 2, 0, 1000, 44100, 0, 1.0 / 32768));
        right.push_back(amplitudeAt(w, 2, 1, 1000, 44100, 0, 1.0 / 32768));
        size_t crossings = 0;
        for (size_t i = 1; i < kWindow; ++i)
            if ((w[(i - 1) * 2] < 0) != (w[i * 2] < 0))
                ++crossings;
        pitch.push_back(crossings / 2.0 / (static_cast<double>(kWindow) / 44100.0));
    }
    ASSERT_GE(left.size(), 5u) << "too little tone recorded";
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    EXPECT_NEAR(median(left), 0.5, 0.05) << "level";
    EXPECT_NEAR(median(right), 0.5, 0.05) << "level";
    EXPECT_NEAR(median(pitch), 1000.0, 10.0) << "pitch";
}

} // namespace
