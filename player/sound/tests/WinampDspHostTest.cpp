// The Winamp-layout DSP host with plug-ins built for these tests (tests/dsp/): which files are
// listed, what a running module gets and does to the sound, and that it is stopped only after
// its hooks are gone.
#include "sound/DspPluginHost.h"
#include "SoundTestSupport.h"

#include <cstddef>
#include <dlfcn.h>
#include <filesystem>

using namespace orvel::sound;
using namespace orvel::soundtest;
using orvel::testing::TempDir;

namespace {

const std::string kDspDir = ORVEL_DSP_TEST_DIR;

// The counters of a test plug-in (the host loaded it; this finds the same copy).
struct Counters {
    void* lib = nullptr;
    explicit Counters(const std::string& path) {
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (lib)
            reinterpret_cast<void (*)()>(dlsym(lib, "dspTestReset"))();
    }
    ~Counters() {
        if (lib)
            dlclose(lib);
    }
    int get(const char* name) const { return *static_cast<int*>(dlsym(lib, name)); }
    void* pointer(const char* name) const { return *static_cast<void**>(dlsym(lib, name)); }
};

// A folder holding the test plug-ins, a text file and a shared object for another machine,
// all named dsp_*.so, and a working plug-in under a name the host does not look at.
std::string pluginFolder(const TempDir& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.file("plugins"));
    for (const char* name :
         {"dsp_invert", "dsp_initfails", "dsp_badversion", "dsp_nomodule", "dsp_noexport"})
        fs::copy_file(kDspDir + "/" + name + ".so",
                      dir.file(std::string("plugins/") + name + ".so"),
                      fs::copy_options::overwrite_existing);
    dir.write("plugins/dsp_readme.so", "This is not a plug-in.\n");
    std::string arm(64, '\0'); // an ELF header of a 64-bit little-endian AArch64 shared object
    arm.replace(0, 4,
                "\x7f"
                "ELF");
    arm[4] = 2;
    arm[5] = 1;
    arm[6] = 1;
    arm[16] = 3;                      // ET_DYN
    arm[18] = static_cast<char>(183); // EM_AARCH64
    dir.write("plugins/dsp_arm.so", arm);
    fs::copy_file(kDspDir + "/dsp_invert.so", dir.file("plugins/invert.so"));
    return dir.file("plugins");
}

// Plug-ins of this family built for 64-bit Linux see these records with exactly this layout.
TEST(WinampDspHost, TheRecordLayoutIsPinned) {
    EXPECT_EQ(offsetof(winampDSPHeader, version), 0u);
    EXPECT_EQ(offsetof(winampDSPHeader, description), 8u);
    EXPECT_EQ(offsetof(winampDSPHeader, getModule), 16u);
    EXPECT_EQ(sizeof(winampDSPHeader), 24u);
    EXPECT_EQ(offsetof(winampDSPModule, description), 0u);
    EXPECT_EQ(offsetof(winampDSPModule, hwndParent), 8u);
    EXPECT_EQ(offsetof(winampDSPModule, hDllInstance), 16u);
    EXPECT_EQ(offsetof(winampDSPModule, Config), 24u);
    EXPECT_EQ(offsetof(winampDSPModule, Init), 32u);
    EXPECT_EQ(offsetof(winampDSPModule, ModifySamples), 40u);
    EXPECT_EQ(offsetof(winampDSPModule, Quit), 48u);
    EXPECT_EQ(offsetof(winampDSPModule, userData), 56u);
    EXPECT_EQ(sizeof(winampDSPModule), 64u);
    EXPECT_EQ(DSP_HDRVER, 0x20);
}

TEST(WinampDspHost, ListsOnlyPluginsThatLoadAndSaysWhyOthersAreLeftOut) {
    TempDir dir;
    const std::string folder = pluginFolder(dir);
    std::vector<SkippedPlugin> skipped;
    const auto found = FindWinampDsps({folder, dir.file("missing")}, &skipped);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].description, "Orvel test: init fails");
    EXPECT_EQ(std::filesystem::path(found[1].path).filename(), "dsp_invert.so");
    std::map<std::string, std::string> why;
    for (const auto& s : skipped)
        why[std::filesystem::path(s.path).filename()] = s.reason;
    ASSERT_EQ(why.size(), 5u);
    EXPECT_NE(why["dsp_readme.so"].find("no ELF header"), std::string::npos);
    EXPECT_NE(why["dsp_arm.so"].find("another architecture"), std::string::npos);
    EXPECT_NE(why["dsp_noexport.so"].find("winampDSPGetHeader2"), std::string::npos);
    EXPECT_NE(why["dsp_badversion.so"].find("header version 16"), std::string::npos);
    EXPECT_NE(why["dsp_nomodule.so"].find("no module"), std::string::npos);

    DspPluginHost host;
    host.Scan({folder}, {});
    const std::vector<std::string> lines = {"<None>", "Orvel test: init fails",
                                            "Orvel test: invert left"};
    EXPECT_EQ(host.lines(), lines);
}

TEST(WinampDspHost, TheRunningModuleEditsEveryBlockOfTheStream) {
    TempDir dir;
    DspPluginHost host;
    WinampDspPlugin plugin;
    const std::string path = kDspDir + "/dsp_invert.so";
    ASSERT_TRUE(LoadWinampDsp(path, plugin, nullptr));
    const int line = host.Add(plugin);
    Counters counters(path);
    int owner = 0;
    host.SetOwnerWindow(&owner);

    Stream s(dir, "t.wav", 1.0, [](uint32_t i, uint32_t ch) { return ch ? 0.25 : 0.5 * (i % 2); });
    ASSERT_TRUE(host.Select(line, s));
    EXPECT_TRUE(host.running());
    EXPECT_EQ(counters.get("dspTestInit"), 1);
    EXPECT_EQ(counters.pointer("dspTestParent"), &owner);
    EXPECT_EQ(counters.pointer("dspTestInstance"), plugin.handle);

    // Blocks larger than what the module is handed at once go through in pieces.
    const auto out = s.rest();
    ASSERT_EQ(out.size(), 2u * kRate);
    for (size_t f = 0; f < kRate; ++f) {
        ASSERT_EQ(out[2 * f], f % 2 ? -16384 : 0) << f;
        ASSERT_EQ(out[2 * f + 1], 8192) << f;
    }
    EXPECT_EQ(counters.get("dspTestBps"), 16);
    EXPECT_EQ(counters.get("dspTestChans"), 2);
    EXPECT_EQ(counters.get("dspTestRate"), 44100);
    EXPECT_LE(counters.get("dspTestLargest"), 4096);

    host.Configure();
    EXPECT_EQ(counters.get("dspTestConfig"), 1);
    ASSERT_TRUE(host.Select(0, s));
    EXPECT_FALSE(host.running());
    EXPECT_EQ(host.attachedStreams(), 0u);
    EXPECT_EQ(counters.get("dspTestQuit"), 1);
    host.Configure(); // nothing runs: nothing to configure
    EXPECT_EQ(counters.get("dspTestConfig"), 1);
}

TEST(WinampDspHost, StoppingTakesTheHookOffEveryStreamBeforeQuit) {
    TempDir dir;
    DspPluginHost host;
    WinampDspPlugin plugin;
    const std::string path = kDspDir + "/dsp_invert.so";
    ASSERT_TRUE(LoadWinampDsp(path, plugin, nullptr));
    const int line = host.Add(plugin);
    Counters counters(path);

    Stream fading(dir, "a.wav", 1.0, tone(440, 0.3));
    Stream current(dir, "b.wav", 1.0, tone(440, 0.3));
    ASSERT_TRUE(host.Select(line, fading));
    ASSERT_TRUE(host.Select(line, current)); // a new stream: same plug-in, one hook more
    EXPECT_EQ(host.attachedStreams(), 2u);
    EXPECT_EQ(counters.get("dspTestInit"), 1);
    ASSERT_TRUE(host.Select(line, current)); // again on the same stream: still one hook there
    EXPECT_EQ(host.attachedStreams(), 2u);
    const auto before = fading.pull(0.1);
    EXPECT_NEAR(levelDb(before, 440, 0, 0), levelDb(before, 440, 1, 0), 0.1);
    EXPECT_LT(before[2 * 100] * before[2 * 100 + 1], 0) << "left inverted";

    ASSERT_TRUE(host.Select(0, current));
    EXPECT_EQ(counters.get("dspTestQuit"), 1);
    // The hook's last change fades out over a few milliseconds, then the sound is plain.
    const auto after = fading.rest();
    EXPECT_GT(after[2 * 1000] * after[2 * 1000 + 1], 0) << "the fading stream is plain again";
    current.rest();
    EXPECT_EQ(counters.get("dspTestAfterQuit"), 0);
}

TEST(WinampDspHost, AModuleWhoseInitFailsDoesNotRun) {
    TempDir dir;
    DspPluginHost host;
    WinampDspPlugin plugin;
    const std::string path = kDspDir + "/dsp_initfails.so";
    ASSERT_TRUE(LoadWinampDsp(path, plugin, nullptr));
    const int line = host.Add(plugin);
    Counters counters(path);
    Stream s(dir, "t.wav", 0.2, tone(440, 0.3));
    EXPECT_FALSE(host.Select(line, s));
    EXPECT_FALSE(host.running());
    EXPECT_EQ(host.attachedStreams(), 0u);
    s.rest();
    EXPECT_EQ(counters.get("dspTestModify"), 0);
    EXPECT_FALSE(host.Select(99, s));
}

TEST(WinampDspHost, FloatStreamsAreHandedOverAs16BitSamples) {
    TempDir dir;
    DspPluginHost host;
    WinampDspPlugin plugin;
    const std::string path = kDspDir + "/dsp_invert.so";
    ASSERT_TRUE(LoadWinampDsp(path, plugin, nullptr));
    const int line = host.Add(plugin);
    Stream s(
        dir, "t.wav", 0.2, [](uint32_t, uint32_t ch) { return ch ? 0.25 : 0.5; }, OA_SAMPLE_FLOAT);
    ASSERT_TRUE(host.Select(line, s));
    std::vector<float> out(2000);
    ASSERT_EQ(OA_ChannelGetData(s, out.data(), 8000), 8000u);
    EXPECT_NEAR(out[0], -0.5f, 1e-4);
    EXPECT_NEAR(out[1], 0.25f, 1e-4);
}

} // namespace
