// Add-ons: loading with the ABI check, formats, file streams they open, their function blocks.
#include "Fixtures.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <dlfcn.h>

using namespace orvel::audiotest;
using orvel::testing::TempDir;

namespace {

// Directory of the test add-on builds, taken from the ORVEL_ADDON_DIR macro.
const std::string kAddonDir = ORVEL_ADDON_DIR;

// Each failure mode gives a zero handle with its own error code: FILEOPEN for a missing file and
// VERSION for an add-on that declares a newer ABI. A valid add-on reports one format, and its info
// is gone once it is freed.
TEST(Addons, LoaderChecksTheAbiAndListsFormats) {
    EXPECT_EQ(OA_PluginLoad((kAddonDir + "/missing.so").c_str(), 0), 0u);
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_FILEOPEN);
    EXPECT_EQ(OA_PluginLoad((kAddonDir + "/tone_addon_future.so").c_str(), 0), 0u);
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_VERSION);
    const std::string plain = orvel::testing::testData("third_party/tinytag/cbr.mp3").string();
    // A readable file that is not a shared object is refused too; only the zero handle is checked
    // here, not the error code.
    EXPECT_EQ(OA_PluginLoad(plain.c_str(), 0), 0u); // not a shared object
    const OA_PLUGIN p = OA_PluginLoad((kAddonDir + "/tone_addon.so").c_str(), 0);
    ASSERT_NE(p, 0u) << OA_ErrorGetCode();
    const OA_PLUGININFO* info = OA_PluginGetInfo(p);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->formatc, 1u);
    EXPECT_STREQ(info->formats[0].name, "Test Tones");
    EXPECT_STREQ(info->formats[0].exts, "*.tone;*.avi");
    EXPECT_EQ(info->formats[0].ctype, 0x10666u);
    EXPECT_TRUE(OA_PluginFree(p));
    EXPECT_EQ(OA_PluginGetInfo(p), nullptr);
}

TEST(Addons, FilesTheLibraryCannotReadOrThatHavePicturesGoToAddons) {
    TempDir dir;
    const std::string tone = dir.write("a.tone", "1000\n");
    EXPECT_EQ(OA_StreamCreateFile(0, tone.c_str(), 0, 0, OA_STREAM_DECODE), 0u);
    const OA_PLUGIN p = OA_PluginLoad((kAddonDir + "/tone_addon.so").c_str(), 0);
    ASSERT_NE(p, 0u);
    // RTLD_NOLOAD returns the copy that OA_PluginLoad already mapped instead of loading a second
    // one, so the test reads the same counters the host uses; this adds a reference that dlclose
    // at the end releases.
    void* self = dlopen((kAddonDir + "/tone_addon.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto frees = reinterpret_cast<int (*)()>(dlsym(self, "tone_addon_frees"));
    // Counting from the current value keeps the test independent of channels freed by earlier
    // tests.
    const int freedBefore = frees();

    const OA_CHANNEL h = OA_StreamCreateFile(0, tone.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(h, 0u) << OA_ErrorGetCode();
    OA_CHANNELINFO info{};
    ASSERT_TRUE(OA_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.ctype, 0x10666u);
    EXPECT_EQ(info.plugin, p);
    // One second of 16-bit stereo: 44100 frames of 4 bytes each.
    EXPECT_EQ(OA_ChannelGetLength(h, OA_POS_BYTE), 44100 * 4);
    std::vector<int16_t> pcm(2 * 22050);
    ASSERT_EQ(OA_ChannelGetData(h, pcm.data(), 22050 * 4), 22050u * 4);
    EXPECT_NEAR(amplitudeAt(pcm, 2, 0, 1000, 44100, 0, 1.0 / 32768), 0.5, 0.01);
    // Seeking goes through the add-on's functions.
    ASSERT_TRUE(OA_ChannelSetPosition(h, 44100, OA_POS_BYTE));
    EXPECT_EQ(OA_ChannelGetPosition(h, OA_POS_BYTE), 44100);
    // 44100 * 8 bytes is twice the length, so the add-on's setPosition refuses it and the error is
    // POSITION.
    EXPECT_FALSE(OA_ChannelSetPosition(h, 44100 * 8, OA_POS_BYTE));
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_POSITION);
    pcm.resize(2 * 44100);
    // The failed seek leaves the position at 44100 bytes, which is 11025 frames, so only 44100 -
    // 11025 = 33075 frames (132300 bytes) remain of the 44100 asked for.
    EXPECT_EQ(OA_ChannelGetData(h, pcm.data(), 44100 * 4), (44100u - 11025u) * 4);
    EXPECT_TRUE(OA_StreamFree(h));
    // Freeing the stream calls the add-on's free function exactly once.
    EXPECT_EQ(frees(), freedBefore + 1);

    // A file with a picture is offered to the add-ons before the library's own decoder.
    const std::string avi =
        orvel::testing::testData("third_party/avi/AudioVideoInterleave.avi").string();
    // The add-on lists *.avi, and this file has a video stream, so the add-on's ctype shows that
    // it was asked before FFmpeg.
    const OA_CHANNEL v = OA_StreamCreateFile(0, avi.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(v, 0u);
    ASSERT_TRUE(OA_ChannelGetInfo(v, &info));
    EXPECT_EQ(info.ctype, 0x10666u);
    // Freeing the add-on frees the channels it made.
    EXPECT_TRUE(OA_PluginFree(p));
    // The channel handle no longer resolves once its add-on is gone.
    EXPECT_FALSE(OA_ChannelGetInfo(v, &info));
    EXPECT_EQ(frees(), freedBefore + 2);
    dlclose(self);
}

TEST(Addons, HostTableConvertsIntegerSamplesAndAddonsRefuseOtherHosts) {
    const OA_PLUGIN p = OA_PluginLoad((kAddonDir + "/tone_addon.so").c_str(), 0);
    ASSERT_NE(p, 0u);
    void* self = dlopen((kAddonDir + "/tone_addon.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    auto convert = reinterpret_cast<void (*)(const void*, float*, uint32_t, uint32_t)>(
        dlsym(self, "tone_addon_convert"));
    ASSERT_NE(convert, nullptr);
    float out[2];
    // The last argument is bytes per sample. Unsigned 8-bit is offset by 128, so 0 gives -1 and
    // 192 gives (192 - 128) / 128 = 0.5.
    const uint8_t u8[] = {0, 192};
    convert(u8, out, 2, 1);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    const int16_t s16[] = {-32768, 16384};
    convert(s16, out, 2, 2);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    const uint8_t s24[] = {0x00, 0x00, 0xC0, 0x00, 0x00, 0x40}; // -0.5, 0.5 little-endian
    // Three little-endian bytes per sample: 0xC00000 is -4194304, which over 2^23 gives -0.5.
    convert(s24, out, 2, 3);
    EXPECT_FLOAT_EQ(out[0], -0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    const int32_t s32[] = {INT32_MIN, 1 << 30};
    // 1 << 30 over 2^31 gives 0.5.
    convert(s32, out, 2, 4);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    // An add-on sees the host's ABI version and may refuse a host of another major version.
    auto query = reinterpret_cast<OA_ADDON_QUERY>(dlsym(self, OA_ADDON_ENTRY));
    OA_ADDON_HOST other{};
    // The major version sits in the upper 16 bits (1.0 is 0x00010000), so this host claims major 2
    // and the add-on's query returns nullptr.
    other.abiVersion = 0x00020000;
    EXPECT_EQ(query(&other), nullptr);
    EXPECT_TRUE(OA_PluginFree(p));
    dlclose(self);
}

// These offsets assume 8-byte pointers: the two 32-bit fields fill the first 8 bytes, and each
// function pointer after them takes 8.
TEST(Addons, AbiRecordLayoutsArePinned) {
    // Changing any of these breaks add-ons built against ABI 1.0: append only, and bump the
    // minor version when appending.
    EXPECT_EQ(OA_ADDON_ABI_VERSION, 0x00010000u);
    EXPECT_EQ(offsetof(OA_ADDON_HOST, abiVersion), 0u);
    EXPECT_EQ(offsetof(OA_ADDON_HOST, size), 4u);
    EXPECT_EQ(offsetof(OA_ADDON_HOST, setError), 8u);
    EXPECT_EQ(offsetof(OA_ADDON_HOST, createStream), 16u);
    EXPECT_EQ(offsetof(OA_ADDON_HOST, fileName), 24u);
    EXPECT_EQ(offsetof(OA_ADDON_HOST, closeFile), 32u);
    EXPECT_EQ(offsetof(OA_ADDON_HOST, intToFloat), 40u);
    EXPECT_EQ(offsetof(OA_ADDON_HOST, channelFlush), 176u);
    EXPECT_EQ(sizeof(OA_ADDON_HOST), 184u);
    EXPECT_EQ(offsetof(OA_ADDON_FUNCTIONS, free), 8u);
    EXPECT_EQ(offsetof(OA_ADDON_FUNCTIONS, setPosition), 48u);
    EXPECT_EQ(sizeof(OA_ADDON_FUNCTIONS), 56u);
    EXPECT_EQ(offsetof(OA_ADDON, info), 8u);
    EXPECT_EQ(offsetof(OA_ADDON, streamCreate), 24u);
    EXPECT_EQ(sizeof(OA_ADDON), 40u);
    EXPECT_EQ(sizeof(OA_PLUGINFORM), 24u);
    EXPECT_EQ(sizeof(OA_CHANNELINFO), 32u);
    // Effect parameter records as callers fill them.
    EXPECT_EQ(sizeof(OA_FX_PEAKEQ_PARAMS), 24u);
    EXPECT_EQ(offsetof(OA_FX_PEAKEQ_PARAMS, fCenter), 12u);
    EXPECT_EQ(sizeof(OA_FX_COMPRESSOR_PARAMS), 24u);
    EXPECT_EQ(sizeof(OA_FX_ECHO_PARAMS), 20u);
    EXPECT_EQ(sizeof(OA_FX_REVERB_PARAMS), 16u);
}

} // namespace
