// The presets file: reading what users and other versions left there, saving without losing it.
#include "sound/EqPresets.h"

#include "orvel/testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace orvel::sound;
using orvel::testing::readFile;
using orvel::testing::TempDir;

namespace {

// Builds one INI section: a "[name]" header and each line followed by "\n".
std::string section(const std::string& name, const std::vector<std::string>& lines) {
    std::string s = "[" + name + "]\n";
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

TEST(EqPresets, BadInputIsReadSafelyAndTheFileIsNeverRewrittenByReading) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += section("P" + std::to_string(i), {"eq1=" + std::to_string(i % 31 - 15)});
    // Out of range, missing, not numbers, spaces, another case.
    text = section("Odd", {"EQ1=20", "eq2=-99", "eq3=abc", "eq4= 7 ", "Eq5=-3", "eq18=15"}) + text;
    const char junk[] = "\x00\x01\xff\xfe[\x80\x90]\nEQ1=\xff\n";
    text += std::string(junk, sizeof junk - 1);
    const std::string path = dir.write("pressets.ini", text);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    EqPresetFile f(path);
    ASSERT_TRUE(f.Load());
    ASSERT_EQ(f.presets().size(), EqPresetFile::kMaxPresets);
    // There are 151 sections against a list of 100, so 51 stay unlisted. P98 is therefore the last
    // one listed, at index 99.
    EXPECT_EQ(f.unlisted(), 51u); // Odd, P0 ... P149; the junk line is no header
    const EqPreset& odd = f.presets()[0];
    EXPECT_EQ(odd.name, "Odd");
    const BandPositions want = {15, -15, 0, 7, -3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15};
    EXPECT_EQ(odd.values, want);
    EXPECT_EQ(f.presets()[1].name, "P0");
    EXPECT_EQ(f.presets()[1].values[0], -15);
    EXPECT_EQ(f.presets()[99].name, "P98");
    EXPECT_EQ(f.Find("odd"), 0);
    // Find searches only the listed presets.
    EXPECT_EQ(f.Find("P120"), -1); // in the file, not in the list

    EXPECT_EQ(readFile(path), text);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // The same inode, the same modification time and a single file in the folder show that reading
    // neither rewrote nor replaced the file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(EqPresets, AMissingOrJunkFileGivesAnEmptyListWithoutComplaint) {
    TempDir dir;
    EqPresetFile missing(dir.file("none.ini"));
    EXPECT_FALSE(missing.Load());
    EXPECT_TRUE(missing.presets().empty());
    const std::string junk(4096, '\xAA');
    EqPresetFile bad(dir.write("junk.ini", junk));
    bad.Load();
    EXPECT_TRUE(bad.presets().empty());
    EXPECT_EQ(readFile(dir.file("junk.ini")), junk);
}

TEST(EqPresets, SavingReplacesInPlaceAddsAtTheEndAndKeepsEverythingElse) {
    TempDir dir;
    // CRLF line ends, a comment, a foreign key and a section without eq keys must all survive a
    // save.
    const std::string original = "; my presets\r\n[Rock]\r\neq1=5\r\ncomment=keep\r\n"
                                 "[Jazz]\r\neq1=-2\r\n[Other]\r\nfoo=bar\r\n";
    const std::string path = dir.write("pressets.ini", original);
    EqPresetFile f(path);
    BandPositions v{};
    for (int b = 0; b < kBandCount; ++b)
        v[b] = b - 9;
    std::string error;
    // The name matches "Jazz" regardless of case, so that preset is replaced in place rather than
    // added.
    ASSERT_EQ(f.Save("JAZZ", v, &error), EqPresetFile::SaveResult::Saved) << error;
    ASSERT_EQ(f.presets().size(), 3u);
    EXPECT_EQ(f.presets()[1].name, "Jazz"); // the stored name and place stay
    EXPECT_EQ(f.presets()[1].values, v);
    v[6] = 40; // clamped when written
    ASSERT_EQ(f.Save("New one", v), EqPresetFile::SaveResult::Saved);
    ASSERT_EQ(f.presets().size(), 4u);
    EXPECT_EQ(f.presets()[3].name, "New one");
    // 40 is clamped to 15 and written as eq7=15.
    EXPECT_EQ(f.presets()[3].values[6], 15);

    const std::string text = readFile(path);
    EXPECT_NE(text.find("; my presets\r\n[Rock]\r\neq1=5\r\ncomment=keep\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Other]\r\nfoo=bar\r\n"), std::string::npos);
    EXPECT_NE(text.find("eq7=15\r\n"), std::string::npos);
    // Only one file remains, so saving leaves no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(EqPresets, AFullListRefusesNewNamesButTakesKnownOnes) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += section("P" + std::to_string(i), {"eq1=1"});
    const std::string path = dir.write("pressets.ini", text);
    EqPresetFile f(path);
    BandPositions v{};
    v[0] = -4;
    std::string error;
    // A new name is refused when the list is full; the message names the limit and the file is
    // untouched.
    EXPECT_EQ(f.Save("One too many", v, &error), EqPresetFile::SaveResult::Full);
    EXPECT_NE(error.find("100"), std::string::npos);
    EXPECT_EQ(readFile(path), text);
    // "p42" matches P42, so an existing preset can still be saved.
    EXPECT_EQ(f.Save("p42", v), EqPresetFile::SaveResult::Saved);
    EXPECT_EQ(f.presets()[42].values[0], -4);
    // Several at once: all or none.
    EXPECT_EQ(f.SaveAll({{"P1", v}, {"Brand new", v}}), EqPresetFile::SaveResult::Full);
    EXPECT_EQ(f.presets()[1].values[0], 1);
}

TEST(EqPresets, NamesThatCannotBeSectionsAreRefused) {
    TempDir dir;
    EqPresetFile f(dir.file("pressets.ini"));
    for (const std::string bad : {"", "   ", "a]b", "x[y", "line\nbreak", " padded"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(f.Save(bad, {}), EqPresetFile::SaveResult::BadName);
    }
    // None of the refused names created the file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("pressets.ini")));
    // Trims the ends, turns brackets into parentheses and the tab into a space.
    EXPECT_EQ(EqPresetFile::CleanName("  a]b[\tc  "), "a)b( c");
    EXPECT_EQ(f.Save(EqPresetFile::CleanName("a]b"), {}), EqPresetFile::SaveResult::Saved);
    EXPECT_EQ(f.presets().at(0).name, "a)b");
}

TEST(EqPresets, AFailedSaveSaysWhyAndLeavesTheFileAlone) {
    TempDir dir;
    // A regular file stands where the folder should be, so writing the presets file must fail.
    dir.write("notafolder", "x");
    EqPresetFile f(dir.file("notafolder/pressets.ini"));
    std::string error;
    EXPECT_EQ(f.Save("Rock", {}, &error), EqPresetFile::SaveResult::WriteFailed);
    EXPECT_NE(error.find("Can not save"), std::string::npos) << error;
    EXPECT_EQ(readFile(dir.file("notafolder")), "x");
}

} // namespace
