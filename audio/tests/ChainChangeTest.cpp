// Changing a channel's hooks and effects while it plays: no clicks. A decode channel plays a low
// sine; the chain changes between two reads, right at a peak of the sine, where an abrupt change
// jumps furthest. A click shows as a sample-to-sample step far above the sine's own steps.
#include "Fixtures.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace orvel::audiotest;
using orvel::testing::TempDir;

namespace {

constexpr uint32_t kRate = 44100;
constexpr double kHz = 100;  // one period is 441 frames
constexpr double kAmp = 0.2; // room for +12 dB without clipping
// The change falls on a peak of the sine: a quarter period after a whole number of periods.
constexpr uint32_t kChangeAt = 441 * 50 + 110;
constexpr uint32_t kAfter = kRate / 2;

void voiceRemoval(OA_DSP, OA_CHANNEL, void* buffer, uint32_t length, void*) {
    auto* s = static_cast<int16_t*>(buffer);
    for (uint32_t i = 0; i + 1 < length / 2; i += 2) {
        const int v = (s[i + 1] - s[i]) / 2;
        s[i] = s[i + 1] = static_cast<int16_t>(v);
    }
}

// The largest step between neighbouring samples of the left channel in [from, to).
double largestStep(const std::vector<int16_t>& s, size_t from, size_t to) {
    double most = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to && 2 * i < s.size(); ++i)
        most = std::max(most, std::fabs(static_cast<double>(s[2 * i]) - s[2 * i - 2]));
    return most;
}

struct Change {
    const char* name;
    std::function<void(OA_CHANNEL, uint32_t&)> setup;  // before the first read: applies at once
    std::function<void(OA_CHANNEL, uint32_t&)> change; // between two reads while playing
};

OA_FX_PEAKEQ_PARAMS band(float gain) {
    return OA_FX_PEAKEQ_PARAMS{0, 1.0f, 0.0f, static_cast<float>(kHz), gain, OA_FX_CHANALL};
}

void addEq(OA_CHANNEL h, uint32_t& fx, float gain) {
    fx = OA_ChannelSetFX(h, OA_FX_PEAKEQ, 0);
    const auto p = band(gain);
    ASSERT_TRUE(OA_FXSetParameters(fx, &p));
}
void addCompressor(OA_CHANNEL h, uint32_t& fx, float gain) {
    fx = OA_ChannelSetFX(h, OA_FX_COMPRESSOR, 0);
    OA_FX_COMPRESSOR_PARAMS p{gain, -40.0f, 1.0f, 10.0f, 200.0f, OA_FX_CHANALL};
    ASSERT_TRUE(OA_FXSetParameters(fx, &p));
}
void addEcho(OA_CHANNEL h, uint32_t& fx, float feedback) {
    fx = OA_ChannelSetFX(h, OA_FX_ECHO, 1);
    OA_FX_ECHO_PARAMS p{50.0f, feedback, 100.0f, 100.0f, 0};
    ASSERT_TRUE(OA_FXSetParameters(fx, &p));
}
void addReverb(OA_CHANNEL h, uint32_t& fx, float mix) {
    fx = OA_ChannelSetFX(h, OA_FX_REVERB, 1);
    OA_FX_REVERB_PARAMS p{0.0f, mix, 1500.0f, 0.1f};
    ASSERT_TRUE(OA_FXSetParameters(fx, &p));
}

class ChainChange : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("low.wav");
        writeWav(path_, kRate, 2, kChangeAt + kAfter + kRate, sine(kHz, kAmp, kRate));
    }
    // Plays the sine through a chain made by `setup`, changed by `change` after kChangeAt frames
    // (or at the start, or never); returns the samples.
    enum When { kMidway, kAtStart, kNever };
    std::vector<int16_t> play(const Change& c, When when) {
        const OA_CHANNEL h = OA_StreamCreateFile(0, path_.c_str(), 0, 0, OA_STREAM_DECODE);
        EXPECT_NE(h, 0u);
        uint32_t handle = 0;
        if (c.setup)
            c.setup(h, handle);
        if (when == kAtStart)
            c.change(h, handle);
        std::vector<int16_t> s(2 * (kChangeAt + kAfter));
        const uint32_t first = kChangeAt * 4;
        EXPECT_EQ(OA_ChannelGetData(h, s.data(), first), first);
        if (when == kMidway)
            c.change(h, handle);
        const uint32_t second = kAfter * 4;
        EXPECT_EQ(OA_ChannelGetData(h, s.data() + 2 * kChangeAt, second), second);
        OA_StreamFree(h);
        return s;
    }
    // The largest step from 50 ms before the change to the end: with the change made midway,
    // and the most the sound has without it, with the chain as before or as after the change
    // all along (echoes and reverberation build up in that time too).
    std::pair<double, double> run(const Change& c) {
        const size_t from = kChangeAt - kRate / 20, to = kChangeAt + kAfter;
        const double changed = largestStep(play(c, kMidway), from, to);
        const double reference = std::max(largestStep(play(c, kNever), from, to),
                                          largestStep(play(c, kAtStart), from, to));
        return {changed, reference};
    }
    TempDir dir_;
    std::string path_;
};

TEST_F(ChainChange, AddingRemovingAndRetuningHooksAndEffectsLeavesNoStep) {
    const std::vector<Change> changes = {
        {"add voice-removal hook", nullptr,
         [](OA_CHANNEL h, uint32_t&) {
             ASSERT_NE(OA_ChannelSetDSP(h, voiceRemoval, nullptr, 0), 0u);
         }},
        {"remove voice-removal hook",
         [](OA_CHANNEL h, uint32_t& d) { d = OA_ChannelSetDSP(h, voiceRemoval, nullptr, 0); },
         [](OA_CHANNEL h, uint32_t& d) { ASSERT_TRUE(OA_ChannelRemoveDSP(h, d)); }},
        {"add equalizer +12 dB", nullptr, [](OA_CHANNEL h, uint32_t& fx) { addEq(h, fx, 12); }},
        {"remove equalizer +12 dB", [](OA_CHANNEL h, uint32_t& fx) { addEq(h, fx, 12); },
         [](OA_CHANNEL h, uint32_t& fx) { ASSERT_TRUE(OA_ChannelRemoveFX(h, fx)); }},
        {"equalizer band 0 -> +12 dB", [](OA_CHANNEL h, uint32_t& fx) { addEq(h, fx, 0); },
         [](OA_CHANNEL, uint32_t& fx) {
             const auto p = band(12);
             ASSERT_TRUE(OA_FXSetParameters(fx, &p));
         }},
        {"equalizer band +12 -> -12 dB", [](OA_CHANNEL h, uint32_t& fx) { addEq(h, fx, 12); },
         [](OA_CHANNEL, uint32_t& fx) {
             const auto p = band(-12);
             ASSERT_TRUE(OA_FXSetParameters(fx, &p));
         }},
        {"equalizer band +12 -> 0 dB", [](OA_CHANNEL h, uint32_t& fx) { addEq(h, fx, 12); },
         [](OA_CHANNEL, uint32_t& fx) {
             const auto p = band(0);
             ASSERT_TRUE(OA_FXSetParameters(fx, &p));
         }},
        {"add compressor -12 dB", nullptr,
         [](OA_CHANNEL h, uint32_t& fx) { addCompressor(h, fx, -12); }},
        {"remove compressor -12 dB", [](OA_CHANNEL h, uint32_t& fx) { addCompressor(h, fx, -12); },
         [](OA_CHANNEL h, uint32_t& fx) { ASSERT_TRUE(OA_ChannelRemoveFX(h, fx)); }},
        {"compressor gain 0 -> -12 dB", [](OA_CHANNEL h, uint32_t& fx) { addCompressor(h, fx, 0); },
         [](OA_CHANNEL, uint32_t& fx) {
             OA_FX_COMPRESSOR_PARAMS p{-12.0f, -40.0f, 1.0f, 10.0f, 200.0f, OA_FX_CHANALL};
             ASSERT_TRUE(OA_FXSetParameters(fx, &p));
         }},
        {"add echo", nullptr, [](OA_CHANNEL h, uint32_t& fx) { addEcho(h, fx, 40); }},
        {"remove echo", [](OA_CHANNEL h, uint32_t& fx) { addEcho(h, fx, 40); },
         [](OA_CHANNEL h, uint32_t& fx) { ASSERT_TRUE(OA_ChannelRemoveFX(h, fx)); }},
        // Without feedback, so what the line holds is no louder than what it will hold.
        {"echo delay 100 -> 37 ms, mix 50 -> 90 %",
         [](OA_CHANNEL h, uint32_t& fx) { addEcho(h, fx, 0); },
         [](OA_CHANNEL, uint32_t& fx) {
             OA_FX_ECHO_PARAMS p{90.0f, 0.0f, 37.0f, 37.0f, 1};
             ASSERT_TRUE(OA_FXSetParameters(fx, &p));
         }},
        {"add reverb", nullptr, [](OA_CHANNEL h, uint32_t& fx) { addReverb(h, fx, -3); }},
        {"remove reverb", [](OA_CHANNEL h, uint32_t& fx) { addReverb(h, fx, -3); },
         [](OA_CHANNEL h, uint32_t& fx) { ASSERT_TRUE(OA_ChannelRemoveFX(h, fx)); }},
        {"reverb mix -96 -> 0 dB", [](OA_CHANNEL h, uint32_t& fx) { addReverb(h, fx, -96); },
         [](OA_CHANNEL, uint32_t& fx) {
             OA_FX_REVERB_PARAMS p{0.0f, 0.0f, 1500.0f, 0.1f};
             ASSERT_TRUE(OA_FXSetParameters(fx, &p));
         }},
    };
    for (const Change& c : changes) {
        const auto [changed, reference] = run(c);
        std::printf("%-42s largest step %6.0f, without the change %6.0f (x%.2f)\n", c.name, changed,
                    reference, changed / reference);
        EXPECT_GT(reference, 0) << c.name;
        EXPECT_LT(changed, 1.5 * reference) << c.name;
    }
}

} // namespace

namespace {

// A hook that replaces the sound by a tone of 20-frame period, noting calls after its removal.
struct ToneHook {
    std::atomic<int> calls{0};
    std::atomic<bool> removed{false};
    std::atomic<int> late{0};
    uint32_t phase = 0;
    static void proc(OA_DSP, OA_CHANNEL, void* buffer, uint32_t length, void* user) {
        auto* self = static_cast<ToneHook*>(user);
        if (self->removed.load())
            self->late++;
        auto* s = static_cast<int16_t*>(buffer);
        for (uint32_t i = 0; i + 1 < length / 2; i += 2, ++self->phase)
            s[i] = s[i + 1] = static_cast<int16_t>(16000 * std::sin(2 * kPi * self->phase / 20));
        self->calls++;
    }
};

TEST(ChainChangeWhilePlaying, ARemovedHookFadesOutWhileTheCallWaitsAndIsNeverCalledAfter) {
    TempDir dir;
    const std::string path = dir.file("silence.wav");
    writeWav(path, kRate, 2, kRate * 10, [](uint32_t, uint32_t) { return 0.0; });
    ASSERT_TRUE(OA_Init(OA_DEVICE_NOSOUND, kRate, 0, nullptr, nullptr)); // real time
    const OA_CHANNEL h = OA_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    ToneHook tone;
    const OA_DSP d = OA_ChannelSetDSP(h, ToneHook::proc, &tone, 0);
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    ASSERT_TRUE(
        orvel::testing::waitUntil([&] { return tone.calls.load() >= 3; }, std::chrono::seconds(5)));
    ASSERT_TRUE(OA_ChannelRemoveDSP(h, d));
    tone.removed = true;
    // What was heard up to now: the tone, then its fade, then the silent source.
    std::vector<float> heard(2 * 8192);
    ASSERT_EQ(OA_ChannelGetData(h, heard.data(), 8192 * 8 | OA_DATA_FLOAT), 8192u * 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(tone.late.load(), 0);
    size_t lastFull = 0;
    for (size_t i = 0; i < 8192; ++i)
        if (std::fabs(heard[2 * i]) > 0.45f)
            lastFull = i;
    ASSERT_GT(lastFull, 0u);
    // A true crossfade: the tone goes on swinging while it fades (the hook still ran), over
    // about 5 ms (220 frames), and silence follows.
    int swings = 0;
    for (size_t i = lastFull + 1; i < std::min<size_t>(lastFull + 300, 8192); ++i)
        if ((heard[2 * i] > 0) != (heard[2 * i - 2] > 0) && std::fabs(heard[2 * i]) > 1e-4f)
            ++swings;
    EXPECT_GE(swings, 10);
    for (size_t i = lastFull + 240; i < 8192; ++i)
        ASSERT_EQ(heard[2 * i], 0.0f) << i - lastFull;
    OA_StreamFree(h);
    OA_Free();
}

} // namespace
