// Playing channels on the "No sound" device, mostly in manual mode where the test moves time.
#include "Fixtures.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace orvel::audiotest;
using orvel::testing::TempDir;

namespace {

constexpr uint32_t kRate = 44100;

// Manual mode: the mixer only advances when the test calls OA_DeviceRender, so positions follow
// rendered frames exactly.
class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before OA_Init; the slide tests rely on the 20 ms update period, allowing one period
        // of slack.
        OA_SetConfig(OA_CONFIG_UPDATEPERIOD, 20);
        OA_SetConfig(OA_CONFIG_BUFFER, 200);
        ASSERT_TRUE(OA_Init(OA_DEVICE_NOSOUND, kRate, OA_DEVICE_MANUAL, nullptr, nullptr))
            << OA_ErrorGetCode();
    }
    void TearDown() override { OA_Free(); }
    OA_CHANNEL file(uint32_t chans, uint32_t frames,
                    const std::function<double(uint32_t, uint32_t)>& gen, uint32_t flags = 0,
                    uint32_t rate = kRate) {
        // The counter gives each generated file its own name in the temporary directory.
        const std::string path = dir_.file("p" + std::to_string(++count_) + ".wav");
        writeWav(path, rate, chans, frames, gen);
        const OA_CHANNEL h = OA_StreamCreateFile(0, path.c_str(), 0, 0, flags);
        // EXPECT and not ASSERT, since gtest's ASSERT macros only work in functions returning
        // void; a failure returns 0 for the caller to check.
        EXPECT_NE(h, 0u) << OA_ErrorGetCode();
        return h;
    }
    // Renders `frames` of the device's stereo mix.
    std::vector<float> render(uint32_t frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(OA_DeviceRender(out.data(), frames));
        return out;
    }
    double seconds(OA_CHANNEL h) {
        return OA_ChannelBytes2Seconds(h, OA_ChannelGetPosition(h, OA_POS_BYTE));
    }
    TempDir dir_;
    int count_ = 0;
};

TEST_F(Playback, DevicesInfoAndReinitialisation) {
    OA_DEVICEINFO d{};
    ASSERT_TRUE(OA_GetDeviceInfo(0, &d));
    EXPECT_STREQ(d.name, "No sound");
    EXPECT_TRUE(d.flags & OA_DEVICE_INIT);
    OA_INFO info{};
    ASSERT_TRUE(OA_GetInfo(&info));
    // The No sound device reports itself as emulated.
    EXPECT_EQ(info.flags, OA_INFO_EMULATED);
    EXPECT_EQ(info.freq, kRate);
    EXPECT_GT(info.maxrate, info.minrate);
    EXPECT_GT(info.freestreams, 0u);
    // A second OA_Init while a device is open is refused with OA_ERROR_ALREADY.
    EXPECT_FALSE(OA_Init(OA_DEVICE_NOSOUND, kRate, 0, nullptr, nullptr));
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_ALREADY);
    const OA_CHANNEL h = file(2, kRate, sine(440, 0.5, kRate));
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    // Freeing the device frees its channels; a new device works at once.
    ASSERT_TRUE(OA_Free());
    // The handle is gone after OA_Free: OA_ChannelIsActive answers stopped and sets
    // OA_ERROR_HANDLE.
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_HANDLE);
    EXPECT_FALSE(OA_GetInfo(&info));
    ASSERT_TRUE(OA_Init(OA_DEVICE_NOSOUND, 48000, OA_DEVICE_MANUAL, nullptr, nullptr));
    ASSERT_TRUE(OA_GetInfo(&info));
    EXPECT_EQ(info.freq, 48000u);
    EXPECT_FALSE(OA_GetDeviceInfo(100000, &d));
    // Config values read back; unknown options are refused.
    EXPECT_TRUE(OA_SetConfig(OA_CONFIG_NET_BUFFER, 3000));
    EXPECT_EQ(OA_GetConfig(OA_CONFIG_NET_BUFFER), 3000u);
    EXPECT_TRUE(OA_SetConfig(OA_CONFIG_BUFFER, 1000));
    EXPECT_EQ(OA_GetConfig(OA_CONFIG_BUFFER), 1000u);
    EXPECT_TRUE(OA_SetConfig(OA_CONFIG_NET_PREBUF, 0));
    EXPECT_EQ(OA_GetConfig(OA_CONFIG_NET_PREBUF), 0u);
    // 77 is not an option, so setting it fails and reading it gives 0xFFFFFFFF.
    EXPECT_FALSE(OA_SetConfig(77, 1));
    EXPECT_EQ(OA_GetConfig(77), 0xFFFFFFFFu);
    // Put back to the value SetUp uses.
    OA_SetConfig(OA_CONFIG_BUFFER, 200);
}

TEST_F(Playback, PlayPauseStopAndPositionFollowTime) {
    const OA_CHANNEL h = file(2, kRate * 3, sine(440, 0.5, kRate));
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    EXPECT_FALSE(OA_ChannelPause(h));
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_PLAYING));
    // kRate / 2 frames is 0.5 s at 44100 Hz.
    render(kRate / 2);
    EXPECT_NEAR(seconds(h), 0.5, 0.01);
    ASSERT_TRUE(OA_ChannelPause(h));
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_PAUSED));
    // While paused, rendering the device does not move the channel's position.
    render(kRate / 2);
    EXPECT_NEAR(seconds(h), 0.5, 0.01);
    ASSERT_TRUE(OA_ChannelPlay(h, 0)); // resumes where it was
    render(kRate / 4);
    EXPECT_NEAR(seconds(h), 0.75, 0.01);
    ASSERT_TRUE(OA_ChannelSetPosition(h, static_cast<uint64_t>(OA_ChannelSeconds2Bytes(h, 2.0)),
                                      OA_POS_BYTE));
    // The position was set directly, so the tolerance is much tighter than after rendering.
    EXPECT_NEAR(seconds(h), 2.0, 0.001);
    render(kRate / 10);
    EXPECT_NEAR(seconds(h), 2.1, 0.01);
    // Dropping what was decoded ahead keeps the place.
    ASSERT_TRUE(OA_ChannelFlush(h));
    EXPECT_NEAR(seconds(h), 2.1, 0.01);
    render(kRate / 10);
    EXPECT_NEAR(seconds(h), 2.2, 0.01);
    ASSERT_TRUE(OA_ChannelStop(h));
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    // The 1 passed to OA_ChannelPlay restarts from the start instead of resuming.
    ASSERT_TRUE(OA_ChannelPlay(h, 1)); // restart from the beginning
    render(kRate / 10);
    EXPECT_NEAR(seconds(h), 0.1, 0.01);
    OA_StreamFree(h);
}

TEST_F(Playback, EndSyncFiresOnceAfterTheLastSampleAndCanFreeItsChannel) {
    // 22050 frames, half a second.
    const OA_CHANNEL h = file(2, kRate / 2, sine(440, 0.5, kRate));
    struct State {
        std::atomic<int> ends{0};
        std::atomic<int64_t> pos{-1};
    } st;
    ASSERT_NE(OA_ChannelSetSync(
                  h, OA_SYNC_END, 0,
                  [](OA_SYNC, OA_CHANNEL ch, uint32_t, void* u) {
                      auto* s = static_cast<State*>(u);
                      s->pos = OA_ChannelGetPosition(ch, OA_POS_BYTE);
                      s->ends.fetch_add(1);
                      EXPECT_TRUE(OA_StreamFree(ch)); // a sync may free its own channel
                  },
                  &st),
              0u);
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    // 1024 frames short of the end, so the end sync must not have fired yet.
    render(kRate / 2 - 1024);
    EXPECT_EQ(st.ends.load(), 0);
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_PLAYING));
    // 2048 more frames cross the end.
    render(2048);
    EXPECT_EQ(st.ends.load(), 1);
    // The sync sees the full length: kRate / 2 frames at 4 bytes each, 22050 * 4 = 88200.
    EXPECT_EQ(st.pos.load(), static_cast<int64_t>(kRate / 2) * 4);
    render(kRate / 10);
    // Rendering more does not fire the sync again.
    EXPECT_EQ(st.ends.load(), 1);
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    // OA_ChannelIsActive on the handle freed inside the sync sets OA_ERROR_HANDLE.
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_HANDLE); // freed by its sync
}

TEST_F(Playback, SlidesReachTheirTargetWithinOneUpdatePeriodAndMinusOneStops) {
    const OA_CHANNEL h = file(2, kRate * 4, sine(440, 0.5, kRate));
    std::atomic<int> slides{0};
    // OA_SYNC_ONETIME removes the sync after its first call, which the check after the stop slide
    // shows.
    ASSERT_NE(OA_ChannelSetSync(h, OA_SYNC_SLIDE | OA_SYNC_ONETIME, 0, countSync, &slides), 0u);
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    // From the default volume of 1 to 0.2 over 300 ms; at 150 ms the linear value is 1 - 0.8 / 2 =
    // 0.6.
    ASSERT_TRUE(OA_ChannelSlideAttribute(h, OA_ATTRIB_VOL, 0.2f, 300));
    EXPECT_TRUE(OA_ChannelIsSliding(h, OA_ATTRIB_VOL));
    render(kRate * 150 / 1000);
    float v = 0;
    ASSERT_TRUE(OA_ChannelGetAttribute(h, OA_ATTRIB_VOL, &v));
    EXPECT_NEAR(v, 0.6f, 0.05f); // half way
    // The remaining 150 ms plus one 20 ms update period, the most the target may lag.
    render(kRate * 150 / 1000 + kRate * 20 / 1000);
    ASSERT_TRUE(OA_ChannelGetAttribute(h, OA_ATTRIB_VOL, &v));
    EXPECT_FLOAT_EQ(v, 0.2f);
    EXPECT_FALSE(OA_ChannelIsSliding(h, OA_ATTRIB_VOL));
    EXPECT_EQ(slides.load(), 1);
    // The heard level follows the volume.
    const auto out = render(4410);
    // A 0.5 tone at volume 0.2 is heard at 0.5 * 0.2 = 0.1.
    EXPECT_NEAR(amplitudeAt(out, 2, 0, 440, kRate, 0, 1.0), 0.1, 0.01);
    // The stop marker fades out, then stops (also a paused channel).
    ASSERT_TRUE(OA_ChannelPause(h));
    // Sliding to OA_SLIDE_STOP over 100 ms; 120 ms are rendered to allow one update period.
    ASSERT_TRUE(OA_ChannelSlideAttribute(h, OA_ATTRIB_VOL, OA_SLIDE_STOP, 100));
    render(kRate * 120 / 1000);
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    EXPECT_EQ(slides.load(), 1); // one-shot
    OA_StreamFree(h);
}

TEST_F(Playback, ASlideRightAfterASetStartsFromTheSetValue) {
    // A fade-in: volume 0 at once, then a slide up. The mixer never runs between the two calls,
    // yet the slide must start from silence (and a fade-out from where the level is now).
    const OA_CHANNEL h = file(2, kRate * 4, sine(440, 0.5, kRate));
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    render(kRate / 10);
    ASSERT_TRUE(OA_ChannelSetAttribute(h, OA_ATTRIB_VOL, 0.0f));
    ASSERT_TRUE(OA_ChannelSlideAttribute(h, OA_ATTRIB_VOL, 0.8f, 1000));
    // The first block ramps from the gain heard before (no click); after it, near silence
    // (without the set the slide would run from full volume: amplitude about 0.45).
    auto out = render(kRate / 20);
    // A slide from full volume would still give about 0.45 here.
    EXPECT_LT(amplitudeAt(out, 2, 0, 440, kRate, 512, 1.0), 0.03);
    // 0.5 s of the 1 s slide from 0 to 0.8 in total, so the volume is about 0.4.
    render(kRate / 2 - kRate / 20);
    float v = 0;
    ASSERT_TRUE(OA_ChannelGetAttribute(h, OA_ATTRIB_VOL, &v));
    EXPECT_NEAR(v, 0.4f, 0.03f);
    // A new slide takes over from the level reached.
    ASSERT_TRUE(OA_ChannelSlideAttribute(h, OA_ATTRIB_VOL, 0.0f, 400));
    render(kRate / 5);
    ASSERT_TRUE(OA_ChannelGetAttribute(h, OA_ATTRIB_VOL, &v));
    EXPECT_NEAR(v, 0.2f, 0.03f);
    OA_StreamFree(h);
}

TEST_F(Playback, TwoChannelsSumWithVolumeAndPan) {
    // a is mono at a constant 0.25; b is stereo with left -0.125 and right 0.5.
    const OA_CHANNEL a = file(1, kRate, [](uint32_t, uint32_t) { return 0.25; });
    const OA_CHANNEL b = file(2, kRate, [](uint32_t, uint32_t c) { return c ? 0.5 : -0.125; });
    ASSERT_TRUE(OA_ChannelSetAttribute(a, OA_ATTRIB_PAN, -0.5f)); // right at half
    ASSERT_TRUE(OA_ChannelSetAttribute(b, OA_ATTRIB_VOL, 0.5f));
    ASSERT_TRUE(OA_ChannelPlay(a, 0));
    ASSERT_TRUE(OA_ChannelPlay(b, 0));
    const auto out = render(4096);
    for (size_t i = 100; i < 4096; i += 997) {
        // Left is 0.25 from a plus half of -0.125 from b, 0.1875; right is 0.125 plus 0.25, 0.375.
        // Samples are taken every 997 frames from frame 100.
        EXPECT_NEAR(out[2 * i], 0.25 + 0.5 * -0.125, 1e-3) << i;
        EXPECT_NEAR(out[2 * i + 1], 0.25 * 0.5 + 0.5 * 0.5, 1e-3) << i;
    }
    OA_StreamFree(a);
    OA_StreamFree(b);
}

TEST_F(Playback, RateChangeIsHeardAtOnceAndMovesThePositionFaster) {
    const OA_CHANNEL h = file(1, kRate * 4, sine(1000, 0.5, kRate));
    std::atomic<int> attribs{0};
    ASSERT_NE(
        OA_ChannelSetSync(h, OA_SYNC_ATTRIB | OA_SYNC_MIXTIME, OA_ATTRIB_FREQ, countSync, &attribs),
        0u);
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    render(kRate / 10);
    // At 1.5 times the rate, the 1000 Hz tone is heard at 1500 Hz.
    ASSERT_TRUE(OA_ChannelSetAttribute(h, OA_ATTRIB_FREQ, kRate * 1.5f));
    EXPECT_EQ(attribs.load(), 1); // mix-time: on the setting thread
    ASSERT_TRUE(OA_ChannelSetAttribute(h, OA_ATTRIB_VOL, 0.9f));
    EXPECT_EQ(attribs.load(), 1); // another attribute
    render(2048);
    // The measured half second comes after the 2048 frames rendered just before, so it holds only
    // the new rate.
    const auto out = render(kRate / 2);
    // 0.5 tone at volume 0.9 gives 0.45.
    EXPECT_NEAR(amplitudeAt(out, 2, 0, 1500, kRate, 0, 1.0), 0.45, 0.02);
    EXPECT_LT(amplitudeAt(out, 2, 0, 1000, kRate, 0, 1.0), 0.01);
    // 0.1 s before the change, then 2048 + 22050 frames at 1.5 times the rate: 0.1 + (0.0464 +
    // 0.5) * 1.5, about 0.92 s.
    EXPECT_NEAR(seconds(h), 0.1 + (2048.0 / kRate + 0.5) * 1.5, 0.01);
    ASSERT_TRUE(OA_ChannelSetAttribute(h, OA_ATTRIB_FREQ, kRate * 0.5f));
    render(2048);
    const auto slow = render(kRate / 2);
    // At half the rate, 1000 Hz becomes 500 Hz.
    EXPECT_NEAR(amplitudeAt(slow, 2, 0, 500, kRate, 0, 1.0), 0.45, 0.02);
    OA_StreamFree(h);
}

TEST_F(Playback, SampleDataAndSpectrumAreWhatIsHeard) {
    const OA_CHANNEL h = file(2, kRate * 2, [](uint32_t i, uint32_t) {
        // 172.265625 is 44100 / 256, the bin width of a 256-point FFT, so the tone at 4 times it,
        // about 689 Hz, falls exactly on bin 4 and stops after one second.
        return i < kRate ? 0.5 * std::sin(2 * kPi * 172.265625 * 4 * i / kRate) : 0.0;
    });
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    render(kRate / 2);
    std::vector<float> mag(128);
    // 128 magnitudes come back; the return is 256 * 4 = 1024.
    ASSERT_EQ(OA_ChannelGetData(h, mag.data(), OA_DATA_FFT256), 256u * 4);
    EXPECT_EQ(std::max_element(mag.begin(), mag.end()) - mag.begin(), 4);
    EXPECT_NEAR(mag[4], 0.5f, 0.02f);
    int16_t pcm[2 * 513];
    // 2052 bytes is 513 stereo int16 frames, exactly the size of pcm.
    ASSERT_EQ(OA_ChannelGetData(h, pcm, 2052), 2052u);
    int peak = 0;
    for (int16_t v : pcm)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    // Half of full scale in int16 is 16384.
    EXPECT_NEAR(peak, 16384, 200);
    // 0.5 + 0.75 = 1.25 s rendered in all, past the one-second tone.
    render(kRate * 3 / 4); // now past the tone
    ASSERT_EQ(OA_ChannelGetData(h, pcm, 2048), 2048u);
    // 2048 bytes is 1024 int16 values, all of them silent.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(pcm[i], 0);
    ASSERT_TRUE(OA_ChannelPause(h));
    // A paused channel gives no data, with OA_ERROR_NOPLAY.
    EXPECT_EQ(OA_ChannelGetData(h, pcm, 2048), 0xFFFFFFFFu);
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_NOPLAY);
    OA_StreamFree(h);
}

struct Tone {
    uint32_t produced = 0;
    uint32_t limit = 0;
};

// length is in bytes, 4 per stereo int16 frame; the count is capped at what is left of the limit,
// and OA_STREAMPROC_END is set once the limit is reached.
uint32_t toneProc(OA_CHANNEL, void* buffer, uint32_t length, void* user) {
    auto* t = static_cast<Tone*>(user);
    auto* s = static_cast<int16_t*>(buffer);
    // produced never passes limit, so the subtraction cannot wrap.
    const uint32_t frames = std::min(length / 4, t->limit - t->produced);
    for (uint32_t i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = 1000;
    t->produced += frames;
    return frames * 4 | (t->produced >= t->limit ? OA_STREAMPROC_END : 0u);
}

TEST_F(Playback, UserPushLinkedAndAutoFreedStreams) {
    // kRate / 4 is 11025 frames, a quarter second.
    Tone tone{0, kRate / 4};
    const OA_CHANNEL user = OA_StreamCreate(kRate, 2, OA_STREAM_AUTOFREE, toneProc, &tone);
    ASSERT_NE(user, 0u);
    const OA_CHANNEL push = OA_StreamCreate(kRate, 2, 0, OA_STREAMPROC_PUSH, nullptr);
    ASSERT_NE(push, 0u);
    std::vector<int16_t> data(2 * 4410, -500);
    // 4410 frames of 4 bytes each: 17640 bytes accepted.
    EXPECT_EQ(OA_StreamPutData(push, data.data(), static_cast<uint32_t>(data.size() * 2)),
              4410 * 4);
    // 3 bytes is not a multiple of the 4-byte frame, so -1.
    EXPECT_EQ(OA_StreamPutData(push, data.data(), 3), -1); // not whole frames
    ASSERT_TRUE(OA_ChannelSetLink(user, push));
    // Adding the same link again is refused.
    EXPECT_FALSE(OA_ChannelSetLink(user, push));
    ASSERT_TRUE(OA_ChannelPlay(user, 0)); // starts the push stream too
    EXPECT_EQ(OA_ChannelIsActive(push), static_cast<uint32_t>(OA_ACTIVE_PLAYING));
    const auto out = render(2048);
    // Both streams summed: 1000 - 500 = 500, about 0.0153 of full scale.
    EXPECT_NEAR(out[2 * 1000], (1000 - 500) / 32768.0, 1e-4);
    // A flush drops what the push stream still held.
    ASSERT_TRUE(OA_ChannelFlush(push));
    EXPECT_EQ(OA_ChannelGetData(push, nullptr, OA_DATA_AVAILABLE), 0u);
    EXPECT_EQ(OA_StreamPutData(push, data.data(), static_cast<uint32_t>(data.size() * 2)),
              4410 * 4);
    // Only 4410 frames are queued against 6000 rendered.
    render(6000); // the push stream runs dry: stalled, not ended
    EXPECT_EQ(OA_ChannelIsActive(push), static_cast<uint32_t>(OA_ACTIVE_STALLED));
    // OR-ing OA_STREAMPROC_END into the length marks this as the last data.
    EXPECT_GT(OA_StreamPutData(push, data.data(),
                               static_cast<uint32_t>(data.size() * 2) | OA_STREAMPROC_END),
              0);
    // By now the user stream has had 2048 + 6000 + 11025 frames rendered, more than its 11025, so
    // it has ended.
    render(kRate / 4);
    EXPECT_EQ(OA_ChannelIsActive(push), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    // The user stream ended and freed itself.
    EXPECT_EQ(OA_ChannelIsActive(user), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_HANDLE);
    // Flags: auto-free on, then off again.
    EXPECT_EQ(OA_ChannelFlags(push, OA_STREAM_AUTOFREE, OA_STREAM_AUTOFREE) & OA_STREAM_AUTOFREE,
              OA_STREAM_AUTOFREE);
    EXPECT_EQ(OA_ChannelFlags(push, 0, OA_STREAM_AUTOFREE) & OA_STREAM_AUTOFREE, 0u);
    OA_StreamFree(push);
    // A decode push stream hands out what was pushed.
    const OA_CHANNEL dec = OA_StreamCreate(kRate, 2, OA_STREAM_DECODE, OA_STREAMPROC_PUSH, nullptr);
    // 400 bytes, 100 frames.
    ASSERT_EQ(OA_StreamPutData(dec, data.data(), 400), 400);
    int16_t got[400];
    EXPECT_EQ(OA_ChannelGetData(dec, got, sizeof got), 400u);
    EXPECT_EQ(got[0], -500);
    OA_StreamFree(dec);
}

// A decode user stream whose procedure pulls a decode push stream (the video add-on's output
// channel does this): the inner pull must not write into the buffer the outer one lent out.
uint32_t pullFromPush(OA_CHANNEL, void* buffer, uint32_t length, void* user) {
    // In two pulls, the second into the middle of the buffer.
    const OA_CHANNEL push = *static_cast<OA_CHANNEL*>(user);
    // Half the length, rounded down to whole 4-byte frames: 4100 gives 2048.
    const uint32_t half = length / 2 / 4 * 4;
    uint32_t got = OA_ChannelGetData(push, buffer, half);
    // An error on the first pull ends the outer stream.
    if (got == 0xFFFFFFFFu)
        return OA_STREAMPROC_END;
    const uint32_t more =
        OA_ChannelGetData(push, static_cast<uint8_t*>(buffer) + got, length - got);
    // An error on the second pull still keeps what the first one got.
    return more == 0xFFFFFFFFu ? got : got + more;
}

TEST_F(Playback, ADecodingStreamMayPullAnotherDecodingStreamInItsProcedure) {
    OA_CHANNEL push = OA_StreamCreate(kRate, 2, OA_STREAM_DECODE, OA_STREAMPROC_PUSH, nullptr);
    ASSERT_NE(push, 0u);
    std::vector<int16_t> ramp(2 * 20000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<int16_t>(i % 30000);
    ASSERT_GT(OA_StreamPutData(push, ramp.data(), static_cast<uint32_t>(ramp.size() * 2)), 0);
    const OA_CHANNEL outer = OA_StreamCreate(kRate, 2, OA_STREAM_DECODE, pullFromPush, &push);
    ASSERT_NE(outer, 0u);
    std::vector<int16_t> got(ramp.size());
    size_t have = 0;
    // n is in bytes, so n / 2 counts int16 values.
    while (have < got.size()) {
        const uint32_t n = OA_ChannelGetData(outer, got.data() + have,
                                             static_cast<uint32_t>((got.size() - have) * 2));
        if (n == 0 || n == 0xFFFFFFFFu)
            break;
        have += n / 2;
    }
    ASSERT_EQ(have, ramp.size());
    EXPECT_TRUE(got == ramp);
    OA_StreamFree(outer);
    OA_StreamFree(push);
}

TEST_F(Playback, HooksAddedAndRemovedWhilePlayingFromOtherThreads) {
    const OA_CHANNEL h = file(2, kRate * 10, sine(440, 0.5, kRate));
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    // Adds and removes a DSP and an echo FX over and over while the main thread renders.
    std::thread churn([&] {
        while (!stop) {
            const OA_DSP d = OA_ChannelSetDSP(
                h,
                [](OA_DSP, OA_CHANNEL, void*, uint32_t, void* u) {
                    static_cast<std::atomic<int>*>(u)->fetch_add(1);
                },
                &calls, 0);
            const OA_FX fx = OA_ChannelSetFX(h, OA_FX_ECHO, 1);
            // Keeps the hooks in place for part of the renders.
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            EXPECT_TRUE(OA_ChannelRemoveFX(h, fx));
            EXPECT_TRUE(OA_ChannelRemoveDSP(h, d));
        }
    });
    // 100 renders of 441 frames, one second of mixing.
    for (int i = 0; i < 100; ++i)
        render(441);
    stop = true;
    churn.join();
    const int after = calls.load();
    render(4410);
    EXPECT_EQ(calls.load(), after); // removed hooks are never called again
    OA_StreamFree(h);
}

TEST(RealTimeNoSound, PositionKeepsRealTime) {
    TempDir dir;
    const std::string path = dir.file("rt.wav");
    writeWav(path, kRate, 2, kRate * 3, sine(440, 0.5, kRate));
    // No manual flag, so the device runs on its own against real time.
    ASSERT_TRUE(OA_Init(OA_DEVICE_NOSOUND, kRate, 0, nullptr, nullptr));
    // Rendering by hand is refused outside manual mode.
    EXPECT_FALSE(OA_DeviceRender(nullptr, 100)); // only in manual mode
    const OA_CHANNEL h = OA_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u);
    std::atomic<int> ends{0};
    OA_ChannelSetSync(h, OA_SYNC_END, 0, countSync, &ends);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double pos = OA_ChannelBytes2Seconds(h, OA_ChannelGetPosition(h, OA_POS_BYTE));
    // The position tracks the wall clock within 0.1 s.
    EXPECT_NEAR(pos, elapsed, 0.1);
    // Jumping to 2.7 s of the 3 s file brings the end about 0.3 s away, well inside the 3 s wait.
    ASSERT_TRUE(OA_ChannelSetPosition(h, static_cast<uint64_t>(OA_ChannelSeconds2Bytes(h, 2.7)),
                                      OA_POS_BYTE));
    EXPECT_TRUE(
        orvel::testing::waitUntil([&] { return ends.load() == 1; }, std::chrono::seconds(3)));
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    OA_Free();
}

} // namespace
