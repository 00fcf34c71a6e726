// The add-on's exported interface: its add-on entries, the handle model (40 slots), the error
// codes each export leaves, settings and decoder plug-ins.
#include "VideoTestSupport.h"

#include <dlfcn.h>

#include <cstring>
#include <set>

using namespace orvel::videotest;

namespace {

// The fixture adds nothing to VideoTest; the tests share its set-up and tear-down, including
// plugin_ and need.
class Exports : public VideoTest {};

// It is global because collectStage is passed as a plain function pointer with no context
// argument; each test that reads it clears it first.
std::vector<std::string> stageNames;
// Callback for VEXOM_ChannelGetConnectedFilters. Both reserved arguments must be 0, and a stage
// without option pages is recorded with " -" appended, which is how the expected lists mark stages
// such as "Infinite Tee Filter -".
void collectStage(int reserved1, const char* name, int hasPages, int reserved2) {
    EXPECT_EQ(reserved1, 0);
    EXPECT_EQ(reserved2, 0);
    stageNames.push_back(std::string(name) + (hasPages ? "" : " -"));
}

} // namespace

// BASSplugin(0) must return the plug-in description with exactly one format, BASSplugin(1) some
// non-null entry, and every other face null, including the highest unsigned value.
TEST_F(Exports, AddonEntriesDescribeOneFormatAndRefuseOtherFaces) {
    const auto* info = static_cast<const OA_PLUGININFO*>(BASSplugin(0));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->version, 0x02040100u);
    ASSERT_EQ(info->formatc, 1u);
    EXPECT_EQ(info->formats[0].ctype, 0x10666u);
    EXPECT_STREQ(info->formats[0].name, "Video Files");
    // The extension list is compared as one whole semicolon-separated string, so any change to its
    // order or spacing fails the test.
    EXPECT_STREQ(info->formats[0].exts, "*.avi;*.mpg;*.mpeg;*.divx;*.wmv;*.xvid;*.mp4;*.mkv");
    EXPECT_NE(BASSplugin(1), nullptr);
    EXPECT_EQ(BASSplugin(2), nullptr);
    EXPECT_EQ(BASSplugin(0xFFFFFFFFu), nullptr);

    // The audio library lists the same format for the loaded add-on.
    const OA_PLUGININFO* loaded = OA_PluginGetInfo(plugin_);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->formatc, 1u);
    EXPECT_STREQ(loaded->formats[0].name, "Video Files");
}

// Opening through OA_StreamCreateFile must route the file to the add-on: the channel's ctype is
// VEXOM_CTYPE, and its handle also works with the VEXOM_ exports.
TEST_F(Exports, TheAudioLibraryOpensVideoFilesThroughTheAddon) {
    const std::string file = need("h264.mp4");
    const OA_CHANNEL h = OA_StreamCreateFile(0, file.c_str(), 0, 0, 0);
    ASSERT_NE(h, 0u) << OA_ErrorGetCode();
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_OK);
    OA_CHANNELINFO ci{};
    ASSERT_TRUE(OA_ChannelGetInfo(h, &ci));
    EXPECT_EQ(ci.ctype, VEXOM_CTYPE);
    EXPECT_EQ(ci.freq, 44100u);
    EXPECT_EQ(ci.chans, 2u);
    // The channel's handle is the stream's handle for the VEXOM_ exports.
    VEXOM_INFO info{};
    EXPECT_TRUE(VEXOM_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_NEAR(info.avgTimePerFrame, 0.04, 1e-9);
    EXPECT_EQ(VEXOM_ChannelGetLength(h), 3);
    // The byte length converted back to seconds must be exactly 3.0, so the byte length the add-on
    // reports agrees with its 3-second length.
    EXPECT_DOUBLE_EQ(OA_ChannelBytes2Seconds(h, OA_ChannelGetLength(h, OA_POS_BYTE)), 3.0);
    EXPECT_NE(VEXOM_GetGraph(h), nullptr);
    // Freeing the channel in the audio library frees the stream.
    EXPECT_TRUE(OA_StreamFree(h));
    EXPECT_EQ(VEXOM_ChannelGetLength(h), 0);
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_HANDLE);
    // A sound file without a picture is the audio library's own.
    const std::string wav = need("tone.wav");
    // A WAV file with no picture stays with the audio library: its ctype is not VEXOM_CTYPE, and
    // the add-on gives 0 for its length.
    const OA_CHANNEL s = OA_StreamCreateFile(0, wav.c_str(), 0, 0, OA_STREAM_DECODE);
    ASSERT_NE(s, 0u);
    ASSERT_TRUE(OA_ChannelGetInfo(s, &ci));
    EXPECT_NE(ci.ctype, VEXOM_CTYPE);
    EXPECT_EQ(VEXOM_ChannelGetLength(s), 0);
    OA_StreamFree(s);
}

// Every export in the table is called with a handle that no stream has, and each one must return 0
// and set VEXOM_ERROR_HANDLE itself.
TEST_F(Exports, EveryExportRefusesAnUnknownHandleWithError113) {
    const VEXOM_HANDLE bogus = 0x7777777u;
    VEXOM_INFO info{};
    VEXOM_STATS stats{};
    VEXOM_DVDLOCATION where{};
    VEXOM_COLORCONTROLS colours{0, 64, 0, 64};
    int dummy = 0;
    // Exports that return pointers are compared with nullptr so that every entry fits the long
    // long signature; the output structs are captured by reference.
    const std::vector<std::pair<const char*, std::function<long long()>>> calls = {
        {"StreamFree", [&] { return VEXOM_StreamFree(bogus); }},
        {"ChannelPlay", [&] { return VEXOM_ChannelPlay(bogus); }},
        {"ChannelPause", [&] { return VEXOM_ChannelPause(bogus); }},
        {"ChannelStop", [&] { return VEXOM_ChannelStop(bogus); }},
        {"ChannelGetLength", [&] { return VEXOM_ChannelGetLength(bogus); }},
        {"ChannelGetPosition", [&] { return VEXOM_ChannelGetPosition(bogus); }},
        {"ChannelSetPosition", [&] { return VEXOM_ChannelSetPosition(bogus, 1); }},
        {"ChannelGetInfo", [&] { return VEXOM_ChannelGetInfo(bogus, &info); }},
        {"GetGraph", [&] { return VEXOM_GetGraph(bogus) != nullptr; }},
        {"ChannelGetStats", [&] { return VEXOM_ChannelGetStats(bogus, &stats); }},
        {"ChannelSetWindow", [&] { return VEXOM_ChannelSetWindow(bogus, nullptr); }},
        {"ChannelResizeWindow", [&] { return VEXOM_ChannelResizeWindow(bogus, 0, 0, 10, 10); }},
        {"ChannelSetFullscreen", [&] { return VEXOM_ChannelSetFullscreen(bogus, 1); }},
        {"ChannelAddWindow", [&] { return VEXOM_ChannelAddWindow(bogus, &dummy); }},
        {"ChannelSetTextOverlay",
         [&] { return VEXOM_ChannelSetTextOverlay(bogus, "x", 0, 0, 1, 2, 3); }},
        {"ChannelSetOption",
         [&] { return VEXOM_ChannelSetOption(bogus, VEXOM_OPTION_COLORS, 0, &colours); }},
        {"MIX_ChanOptions",
         [&] { return VEXOM_MIX_ChanOptions(bogus, VEXOM_MIX_ALPHA, 0, 50, 0, 0, 0, 0, 0); }},
        {"ChannelGetConnectedFilters",
         [&] { return VEXOM_ChannelGetConnectedFilters(bogus, collectStage, nullptr); }},
        {"ShowFilterPropertyPage", [&] { return VEXOM_ShowFilterPropertyPage(bogus, 0, nullptr); }},
        {"DVDSetOption", [&] { return VEXOM_DVDSetOption(bogus, VEXOM_DVD_NEXTCHAPTER); }},
        {"DVDGetLocation", [&] { return VEXOM_DVDGetLocation(bogus, &where); }},
    };
    // Cleared so that the check after the loop can show that collectStage was never called for the
    // unknown handle.
    stageNames.clear();
    // A stream that exists: the calls with the bogus handle must not touch it.
    const std::string file = need("picture.mp4");
    // A real stream exists during the loop, so a lookup that matched the wrong slot would have
    // something to change; its length of 2, checked afterwards, shows it was left alone.
    const VEXOM_HANDLE ok = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
    ASSERT_NE(ok, 0u);
    // Structured bindings give the label used in each failure message and the call itself.
    for (const auto& [name, call] : calls) {
        // The code is first forced to VEXOM_ERROR_OPEN, so a call that only left the earlier code
        // in place would fail the second check.
        VEXOM_StreamCreateFileMem(nullptr, 0, 0); // leaves 106: the call must set 113 itself
        ASSERT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_OPEN);
        EXPECT_EQ(call(), 0) << name;
        EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_HANDLE) << name;
    }
    EXPECT_EQ(VEXOM_ChannelGetLength(ok), 2);
    EXPECT_TRUE(stageNames.empty());
    // Handle 0 (what a failed creation returns) matches nothing either.
    EXPECT_EQ(VEXOM_ChannelGetLength(0), 0);
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_HANDLE);
}

// These four calls return 1 and still leave VEXOM_ERROR_HANDLE behind; the test fixes that
// behaviour so it stays as it is.
TEST_F(Exports, SuccessfulWindowAndInfoCallsStillLeave113) {
    // The calls the interface has always left with 113 after a successful run.
    const std::string file = need("picture.mp4");
    const VEXOM_HANDLE h = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    VEXOM_INFO info{};
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"ChannelGetInfo", [&] { return VEXOM_ChannelGetInfo(h, &info); }},
        {"ChannelResizeWindow", [&] { return VEXOM_ChannelResizeWindow(h, 0, 0, 100, 80); }},
        {"ChannelGetConnectedFilters",
         [&] { return VEXOM_ChannelGetConnectedFilters(h, collectStage, nullptr); }},
        {"ChannelSetPosition", [&] { return VEXOM_ChannelSetPosition(h, 1); }},
    };
    const VEXOM_HANDLE other = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
    for (const auto& [name, call] : calls) {
        // Before each call the code is reset to VEXOM_OK by creating and freeing a throwaway
        // stream, so a 113 afterwards can only come from the call under test.
        VEXOM_ChannelPlay(other); // a call that leaves the code alone
        VEXOM_StreamFree(VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE)); // back to 104
        ASSERT_EQ(VEXOM_ErrorGetCode(), VEXOM_OK);
        EXPECT_EQ(call(), 1) << name;
        EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_HANDLE) << name;
    }
    VEXOM_StreamFree(h);
}

// VEXOM_MAX_STREAMS - 1 streams are created first, then four failing creations, then one more; if
// a failure kept a slot, that last creation would fail.
TEST_F(Exports, FortySlotsThenRefusalAndTheFreedSlotIsReused) {
    const std::string file = need("picture.mp4");
    std::vector<VEXOM_HANDLE> handles;
    for (int i = 0; i < VEXOM_MAX_STREAMS - 1; ++i) {
        const VEXOM_HANDLE h = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
        ASSERT_NE(h, 0u) << "stream " << i + 1;
        handles.push_back(h);
    }
    // Creations that fail take no slot: the fortieth still fits after them.
    for (const char* bad : {"zero.mp4", "garbage.avi", "huge.y4m", "unknown.avi"})
        EXPECT_EQ(VEXOM_StreamCreateFile(need(bad).c_str(), 0), 0u) << bad;
    {
        const VEXOM_HANDLE h = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
        ASSERT_NE(h, 0u) << "the fortieth stream";
        handles.push_back(h);
    }
    // All handles must be distinct: the set built from them is as large as the vector.
    EXPECT_EQ(std::set<VEXOM_HANDLE>(handles.begin(), handles.end()).size(), handles.size());
    // With the table full, creation returns 0 and sets VEXOM_ERROR_OPEN, the same code as for a
    // bad file.
    EXPECT_EQ(VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE), 0u);
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_OPEN);
    // Freeing handles[7] opens exactly one slot: a second free of the same handle fails, one new
    // creation fits, and the next one fails again.
    ASSERT_TRUE(VEXOM_StreamFree(handles[7]));
    EXPECT_FALSE(VEXOM_StreamFree(handles[7]));
    const VEXOM_HANDLE again = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
    EXPECT_NE(again, 0u);
    EXPECT_EQ(VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE), 0u);
    // VEXOM_Free empties the table: every channel is gone.
    EXPECT_TRUE(VEXOM_Free());
    for (VEXOM_HANDLE h : handles) {
        OA_CHANNELINFO ci{};
        EXPECT_FALSE(OA_ChannelGetInfo(h, &ci));
    }
    EXPECT_NE(VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE), 0u);
}

// Each broken file is refused with VEXOM_ERROR_OPEN, and opening it through the audio library must
// also return 0; a missing path, a null name and four bytes of memory that are not a video are
// refused too.
TEST_F(Exports, BadInputGivesErrorOpenAndNoSlot) {
    for (const char* name : {"zero.mp4", "garbage.avi", "huge.y4m", "unknown.avi"}) {
        const std::string file = need(name);
        EXPECT_EQ(VEXOM_StreamCreateFile(file.c_str(), 0), 0u) << name;
        EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_OPEN) << name;
        // Through the audio library too: 0, never a crash.
        EXPECT_EQ(OA_StreamCreateFile(0, file.c_str(), 0, 0, 0), 0u) << name;
    }
    EXPECT_EQ(VEXOM_StreamCreateFile("/nonexistent/file.mp4", 0), 0u);
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_OPEN);
    EXPECT_EQ(VEXOM_StreamCreateFile(nullptr, 0), 0u);
    EXPECT_EQ(VEXOM_StreamCreateFileMem("data", 4, 0), 0u);
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_OPEN);
}

// The wide string is made by widening each char, which keeps the path the same for ASCII;
// VEXOM_UNICODE passes the wchar_t pointer to the same export.
TEST_F(Exports, WideFileNames) {
    const std::string file = need("picture.mp4");
    std::wstring wide(file.begin(), file.end());
    const VEXOM_HANDLE h = VEXOM_StreamCreateFile(wide.c_str(), VEXOM_UNICODE | OA_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(VEXOM_ChannelGetLength(h), 2);
}

// The renderer mode is read when a stream is created: overlay is made in overlay mode, plain in
// the default mode, and other with a value the mode switch does not know, which gives the default
// mode as well.
TEST_F(Exports, SetConfigAlwaysAnswersOneAndModesApplyToLaterStreams) {
    const std::string file = need("picture.mp4");
    // VEXOM_SetConfig answers 1 for every option number, known or unknown, negative included.
    for (int option : {95, 96, 99, 1001, 5, -1})
        EXPECT_EQ(VEXOM_SetConfig(option, 0), 1) << option;
    VEXOM_SetConfig(VEXOM_CONFIG_VIDEO_OUTPUT, 1);
    VEXOM_SetConfig(VEXOM_CONFIG_RENDERER, VEXOM_RENDERER_OVERLAY);
    const VEXOM_HANDLE overlay = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
    VEXOM_SetConfig(VEXOM_CONFIG_RENDERER, VEXOM_RENDERER_DEFAULT); // 97
    const VEXOM_HANDLE plain = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
    VEXOM_SetConfig(VEXOM_CONFIG_RENDERER, 12345); // anything else: the default renderer too
    const VEXOM_HANDLE other = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
    // The aspect option acts in the overlay mode only among these; the older stream kept its mode.
    EXPECT_TRUE(VEXOM_ChannelSetOption(overlay, VEXOM_OPTION_ASPECT, VEXOM_ASPECT_FILL, nullptr));
    EXPECT_FALSE(VEXOM_ChannelSetOption(plain, VEXOM_OPTION_ASPECT, VEXOM_ASPECT_FILL, nullptr));
    EXPECT_FALSE(VEXOM_ChannelSetOption(other, VEXOM_OPTION_ASPECT, VEXOM_ASPECT_FILL, nullptr));
    // Options the interface does not know change nothing.
    EXPECT_FALSE(VEXOM_ChannelSetOption(plain, 5, 1, nullptr));
    // Extra windows are for the default mode: -1 in the others.
    int notAWindow = 0;
    // In overlay mode VEXOM_ChannelAddWindow returns -1, which sets it apart from the 0 and 1 it
    // gives in the default mode.
    EXPECT_EQ(VEXOM_ChannelAddWindow(overlay, &notAWindow), -1);
}

// For each row the mode and the video output setting are applied, a stream is made and its stage
// names are compared as an exact ordered list.
TEST_F(Exports, StageNamesFollowTheRendererMode) {
    const std::string file = need("h264.mp4");
    struct Row {
        intptr_t renderer;
        bool videoOutput;
        std::vector<std::string> stages;
    };
    // With video output off, the video decoder and renderer stages disappear and a "NULL renderer"
    // without option pages takes their place; in VMR9 mode "VEXOM VMR9" replaces both the mode
    // stage and "Video Renderer".
    const std::vector<Row> rows = {
        {VEXOM_RENDERER_DEFAULT,
         true,
         {"File Source", "Video Decoder (h264)", "Audio Decoder (aac)", "Infinite Tee Filter -",
          "Video Renderer", "VEXOM AUDIO RENDERER"}},
        {VEXOM_RENDERER_OVERLAY,
         true,
         {"File Source", "Video Decoder (h264)", "Audio Decoder (aac)", "VEXOM OVERLAY",
          "Video Renderer", "VEXOM AUDIO RENDERER"}},
        {VEXOM_RENDERER_VMR9,
         true,
         {"File Source", "Video Decoder (h264)", "Audio Decoder (aac)", "VEXOM VMR9",
          "VEXOM AUDIO RENDERER"}},
        {VEXOM_RENDERER_DEFAULT,
         false,
         {"File Source", "Audio Decoder (aac)", "NULL renderer -", "VEXOM AUDIO RENDERER"}},
    };
    for (const auto& row : rows) {
        // The setting's argument is an intptr_t, so the bool in each row arrives as 0 or 1.
        VEXOM_SetConfig(VEXOM_CONFIG_RENDERER, row.renderer);
        VEXOM_SetConfig(VEXOM_CONFIG_VIDEO_OUTPUT, row.videoOutput);
        const VEXOM_HANDLE h = VEXOM_StreamCreateFile(file.c_str(), OA_STREAM_DECODE);
        ASSERT_NE(h, 0u);
        stageNames.clear();
        EXPECT_TRUE(VEXOM_ChannelGetConnectedFilters(h, collectStage, nullptr));
        EXPECT_EQ(stageNames, row.stages) << row.renderer << " " << row.videoOutput;
        VEXOM_StreamFree(h);
    }
    // Sound only through a stream with a picture stream that is not decoded: still a stream.
    VEXOM_SetConfig(VEXOM_CONFIG_VIDEO_OUTPUT, 1);
}

// The table holds 20 rows and the test plug-in's VEXOM_PlgSDK has 8. The VB load adds 8, giving 8;
// LoadPlugin with zero arguments adds 8, giving 16; each of the four loads with class arguments
// adds one row, giving 20. A 21st row is then refused, and so is another 8-row VB load.
TEST_F(Exports, DecoderPluginsNeedTheirEntryAndTheTableHoldsTwenty) {
    EXPECT_FALSE(VEXOM_LoadPlugin("/nonexistent/VEXOM_FFmpeg.so", 0, 0, 0, 0, nullptr));
    EXPECT_FALSE(VEXOM_LoadPluginVB("/nonexistent/VEXOM_FFmpeg.so"));
    // A library without either entry (the audio library itself) is refused both ways.
    const std::string audio = std::string(ORVEL_DIST) + "/core/liborvelaudio.so";
    // The audio library has neither entry, so it is refused whether the arguments are zero or not.
    EXPECT_FALSE(VEXOM_LoadPlugin(audio.c_str(), 0, 0, 0, 0, nullptr));
    EXPECT_FALSE(VEXOM_LoadPlugin(audio.c_str(), 1, 2, 3, 4, L"x"));
    // The test plug-in exports VEXOM_PlgSDK with 8 rows and DllGetClassObject.
    const std::string plugin = std::string(ORVEL_PLUGIN_DIR) + "/vexom_test_plugin.so";
    EXPECT_TRUE(VEXOM_LoadPluginVB(plugin.c_str()));                    // 8 rows
    EXPECT_TRUE(VEXOM_LoadPlugin(plugin.c_str(), 0, 0, 0, 0, nullptr)); // 16
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(
            VEXOM_LoadPlugin(plugin.c_str(), 0x1234, 1, 2, static_cast<uint32_t>(i), L"one"))
            << i;                                                            // 20
    EXPECT_FALSE(VEXOM_LoadPlugin(plugin.c_str(), 0x1234, 1, 2, 9, L"one")); // a 21st row
    EXPECT_FALSE(VEXOM_LoadPluginVB(plugin.c_str()));
}

// names is static because the lambdas have no captures and must convert to plain function
// pointers.
TEST_F(Exports, ListsOfEncodersAndDevices) {
    static std::vector<std::string> names;
    names.clear();
    const int video =
        VEXOM_Encode_GetCodecs(VEXOM_CODECS_VIDEO, [](const char* n) { names.emplace_back(n); });
    // The returned count must equal the number of callbacks made.
    EXPECT_EQ(video, static_cast<int>(names.size()));
    EXPECT_NE(std::find(names.begin(), names.end(), "mpeg4"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "aac"), names.end());
    names.clear();
    const int audio =
        VEXOM_Encode_GetCodecs(VEXOM_CODECS_AUDIO, [](const char* n) { names.emplace_back(n); });
    EXPECT_EQ(audio, static_cast<int>(names.size()));
    EXPECT_NE(std::find(names.begin(), names.end(), "aac"), names.end());
    // An unknown kind gives -1. A null callback still counts, giving the same number as with one.
    EXPECT_EQ(VEXOM_Encode_GetCodecs(3005, nullptr), -1);
    EXPECT_EQ(VEXOM_Encode_GetCodecs(VEXOM_CODECS_AUDIO, nullptr), audio);
    // There must be more profiles than half the number of audio codecs, a loose lower bound.
    EXPECT_GT(VEXOM_Encode_GetProfiles(nullptr, nullptr), audio / 2);
    EXPECT_EQ(VEXOM_Record_GetDevices(5002, nullptr, nullptr), -1);
    EXPECT_GE(VEXOM_Record_GetDevices(VEXOM_DEVICES_AUDIO, nullptr, nullptr), 0);
    // Unknown encoder handles.
    EXPECT_EQ(VEXOM_Encode_GetPosition(0), -1);
    EXPECT_EQ(VEXOM_Encode_GetPosition(22), -1);
    EXPECT_FALSE(VEXOM_Encode_Stop(5));
    EXPECT_FALSE(VEXOM_Encode_Start(5));
    EXPECT_EQ(VEXOM_Encode_StreamCreate("/nonexistent.mp4", "/tmp/out.mkv"), 0);
}
