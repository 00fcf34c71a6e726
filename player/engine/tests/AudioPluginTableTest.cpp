// The audio library's add-ons loaded at start-up, and the library version check.
#include "engine/AudioPluginTable.h"
#include "orvel/testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace orvel {
namespace {

using testing::TempDir;

// The core folder gives only its video add-on. Each plugin folder, in the order given, gives its
// audio_*.so files sorted by name. A folder that does not exist is passed over, and the results of
// the folders are joined.
TEST(AudioPluginTable, TheVideoAddOnComesFirstThenThePluginFoldersAddOnsByName) {
    TempDir dir;
    dir.write("core/libvexom.so", "x");
    dir.write("core/audio_core.so", "x"); // only plugins/ is searched for audio_*.so
    dir.write("plugins/audio_b.so", "x");
    dir.write("plugins/audio_a.so", "x");
    dir.write("plugins/audio_.so", "x");   // no name
    dir.write("plugins/dsp_echo.so", "x"); // another family
    dir.write("plugins/audio_c.so.bak", "x");
    dir.write("home/plugins/audio_z.so", "x");
    // A directory whose name fits the pattern must not be listed; only regular files count.
    std::filesystem::create_directories(dir.path() / "plugins" / "audio_dir.so");
    const auto files = AudioAddOnFiles(
        dir.file("core"), {dir.file("plugins"), dir.file("home/plugins"), dir.file("missing")});
    EXPECT_EQ(files, (std::vector<std::string>{(dir.path() / "core/libvexom.so").string(),
                                               (dir.path() / "plugins/audio_a.so").string(),
                                               (dir.path() / "plugins/audio_b.so").string(),
                                               (dir.path() / "home/plugins/audio_z.so").string()}));
    // A core folder that does not exist, with no plugin folders, gives an empty list and raises no
    // error.
    EXPECT_EQ(AudioAddOnFiles(dir.file("nowhere"), {}), std::vector<std::string>{});
}

#ifdef ORVEL_TONE_ADDON
// 105 files are loaded: one real add-on, one file that is not a library and 103 junk files. This
// is more than the table can hold, so loading has to stop at kMaxRows.
TEST(AudioPluginTable, EachFileGetsARowAFailureKeepsAZeroHandleAndTheTableStopsAt101) {
    TempDir dir;
    const std::string good = dir.file("plugins/audio_tone.so");
    std::filesystem::create_directories(dir.path() / "plugins");
    std::filesystem::copy_file(ORVEL_TONE_ADDON, good);
    std::vector<std::string> files = {good, dir.write("plugins/audio_bad.so", "not a library")};
    for (int i = 0; i < 103; ++i)
        files.push_back(dir.write("plugins/audio_x" + std::to_string(i) + ".so", "junk"));

    AudioPluginTable table;
    // The return value counts the files that got no row: with 105 files and a full table of
    // kMaxRows, 105 - kMaxRows are left out.
    EXPECT_EQ(LoadAudioAddOns(files, table), files.size() - AudioPluginTable::kMaxRows);
    ASSERT_EQ(table.Rows().size(), AudioPluginTable::kMaxRows);
    EXPECT_TRUE(table.Full());
    EXPECT_EQ(table.Rows()[0].fileName, "audio_tone.so");
    EXPECT_NE(table.Rows()[0].handle, 0u);
    EXPECT_EQ(table.Rows()[0].formats, "Test Tones");
    EXPECT_EQ(table.Rows()[1].fileName, "audio_bad.so");
    // A file that fails to load still takes a row, with handle 0 and no format names.
    EXPECT_EQ(table.Rows()[1].handle, 0u);
    EXPECT_EQ(table.Rows()[1].formats, "");
    // Once the table is full, Add refuses any further row.
    EXPECT_FALSE(table.Add({"more.so", "", 0}));
    table.FreeAll();
    // FreeAll empties the table, failed rows included.
    EXPECT_TRUE(table.Rows().empty());
}
#endif

TEST(AudioPluginTable, FormatNamesSkipUnnamedFormats) {
    const OA_PLUGINFORM forms[] = {
        {1, "Video Files", "*.avi"}, {2, nullptr, "*.x"}, {3, "", "*.y"}, {4, "Tracker", "*.mod"}};
    const OA_PLUGININFO info{1, 4, forms};
    EXPECT_EQ(AddOnFormatNames(&info), "Video Files,Tracker");
    // A null info pointer gives an empty string.
    EXPECT_EQ(AddOnFormatNames(nullptr), "");
}

TEST(AudioPluginTable, OnlyTheLibraryVersion2Point4IsAccepted) {
    EXPECT_TRUE(AudioVersionAccepted(OA_GetVersion()));
    // 0x0204FFFF passes just as the library's own version does, while 0x02050000 and 0x01040000
    // fail.
    EXPECT_TRUE(AudioVersionAccepted(0x0204FFFFu));
    AudioVersionProblem problem;
    // Only a rejected version fills the problem, and only when a problem is passed; the last call
    // passes none.
    EXPECT_FALSE(AudioVersionAccepted(0x02050000u, &problem));
    EXPECT_EQ(problem.caption, "Incorrect liborvelaudio.so");
    EXPECT_EQ(problem.text,
              "An incorrect version of liborvelaudio.so was loaded (2.4 is required)");
    EXPECT_FALSE(AudioVersionAccepted(0x01040000u));
}

} // namespace
} // namespace orvel
