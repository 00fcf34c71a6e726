/*
 * Tests TSettings against INI files in a temporary folder. Each read function fills one group of
 * values, accepts key and section names in other letter cases, clamps or rejects out-of-range
 * values, and yields zeroes when the file or a key is missing. save() first calls the registered
 * collectors, writes every owned key in a fixed order, keeps keys it does not own, and reads back
 * to the same values. keyOrder pulls the key names out of a saved file so that order can be
 * compared.
 */
#include "app/Settings.h"

#include "orvel/platform/Ini.h"
#include "orvel/testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using orvel::pmAdvance;
using orvel::pmRepeat;
using orvel::pmShuffle;
using orvel::TSettings;
using orvel::testing::readFile;
using orvel::testing::TempDir;

namespace {

// Keeps the text before '=' on each line; section headers and other lines without '=' are skipped.
std::vector<std::string> keyOrder(const std::string& text) {
    std::vector<std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos)
            keys.push_back(line.substr(0, eq));
    return keys;
}

} // namespace

TEST(Settings, OtherSpellingsNameTheSameKeys) {
    TempDir dir;
    // Section and key names differ from the saved spelling only in letter case; EQEnabled=-1 reads
    // as on.
    TSettings s(dir.write("orvel.ini", "[settings]\nPLheight=300\nPLwidth=410\nPlVisible=1\n"
                                       "EQEnabled=-1\n"));
    s.readPlaylistWindowSettings();
    s.readMainWindowSettings();
    EXPECT_EQ(s.values().plHeight, 300);
    EXPECT_EQ(s.values().plWidth, 410);
    EXPECT_EQ(s.values().plVisible, true);
    EXPECT_TRUE(s.values().eqEnabled);
    // Saving keeps the spelling already in the file; reading it back gives the same values.
    ASSERT_TRUE(s.save());
    TSettings again(s.path());
    again.readPlaylistWindowSettings();
    EXPECT_EQ(again.values().plHeight, 300);
    EXPECT_NE(readFile(s.path()).find("PLheight=300"), std::string::npos);
}

TEST(Settings, AMissingFileOrKeyGivesZeroes) {
    TempDir dir;
    // The configs folder does not exist either, and reading still yields zeroes.
    TSettings s(dir.file("configs/orvel.ini"));
    s.readMainWindowSettings();
    s.readEqualizerSettings();
    s.readPlaylistWindowSettings();
    EXPECT_EQ(s.values().volume, 0);
    EXPECT_EQ(s.values().playMode, pmAdvance);
    EXPECT_FALSE(s.values().counting);
    EXPECT_FALSE(s.values().eqEnabled);
    EXPECT_EQ(s.values().skin, "");
    EXPECT_EQ(s.values().plVisible, false); // a missing key reads 0, which hides the window
    EXPECT_EQ(s.values().preamp, 0);
}

TEST(Settings, ValuesAreClampedAndReadByTheirRules) {
    TempDir dir;
    // Volume 250 clamps to 100, Eq1 and Eq2 clamp to 15 and -15, Eq18 stays 7, and Preamp -13
    // clamps to -12, its lower limit.
    TSettings s(dir.write("orvel.ini", "[Settings]\nVolume=250\nEq1=99\nEq2=-40\nEq18=7\n"
                                       "Preamp=-13\nCounting=2\nPlayMode=Repeat\nPLVisible=3\n"));
    // Set first so the test can show that an unrecognised PLVisible leaves the value as it was
    // instead of clearing it.
    s.values().plVisible = true;
    s.readMainWindowSettings();
    s.readEqualizerSettings();
    s.readPlaylistWindowSettings();
    EXPECT_EQ(s.values().volume, 100);
    EXPECT_EQ(s.values().eq[0], 15);
    EXPECT_EQ(s.values().eq[1], -15);
    EXPECT_EQ(s.values().eq[17], 7);
    EXPECT_EQ(s.values().preamp, -12);
    EXPECT_FALSE(s.values().counting);         // only 1 means elapsed time
    EXPECT_EQ(s.values().playMode, pmAdvance); // the text is compared exactly
    EXPECT_EQ(s.values().plVisible, true);     // 3 is neither 0 nor 1: left as it was
}

TEST(Settings, EqualizerFlagReadsNumbersAndWords) {
    struct Case {
        const char* text;
        bool on;
    } cases[] = {{"0", false},     {"-1", true}, {"1", true},    {"17", true},  {"True", true},
                 {"FALSE", false}, {"", false},  {"yes", false}, {" -1 ", true}};
    for (const auto& c : cases)
        EXPECT_EQ(TSettings::parseBool(c.text), c.on) << '"' << c.text << '"';
}

TEST(Settings, RepeatAndShuffleTogetherAreStoredAsRepeat) {
    TempDir dir;
    TSettings s(dir.file("orvel.ini"));
    // Repeat and shuffle cannot both be stored: the saved word is repeat, so shuffle is gone on
    // reading back.
    s.values().playMode = pmAdvance | pmShuffle | pmRepeat;
    ASSERT_TRUE(s.save());
    TSettings next(s.path());
    next.readMainWindowSettings();
    EXPECT_EQ(next.values().playMode, pmAdvance | pmRepeat);
    EXPECT_EQ(orvel::platform::iniReadString(s.path(), "Settings", "PlayMode"), "repeat");
}

TEST(Settings, SaveWritesEveryKeyInOrderAndRoundTrips) {
    TempDir dir;
    TSettings s(dir.file("orvel.ini"));
    auto& v = s.values();
    v.counting = true;
    v.balance = 35;
    v.playMode = pmAdvance | pmShuffle;
    v.songPos = 123;
    v.eqEnabled = true;
    v.volume = 77;
    for (int i = 0; i < 18; ++i)
        v.eq[static_cast<size_t>(i)] = i - 9;
    v.preamp = -7;
    v.plVisible = true;
    v.skin = "/home/u/skins/Debian.wsz";
    v.device = 1;
    v.trayMode = 2;
    int collected = 0;
    // Collectors run inside save() before writing, so a value a collector sets is the one saved.
    s.addCollector([&](orvel::SettingsValues& values) {
        ++collected;
        values.index = 4; // a window copies its live value in just before the save
    });
    ASSERT_TRUE(s.save());
    EXPECT_EQ(collected, 1);

    std::vector<std::string> expected = {"Counting", "PanPos",    "PlayMode",
                                         "SongPos",  "EQEnabled", "Volume"};
    for (int i = 1; i <= 18; ++i)
        expected.push_back("Eq" + std::to_string(i));
    for (const char* k :
         {"Preamp",   "MainTop", "MainHeight", "MainLeft", "PLTop",  "PLIndex",  "PLLeft",
          "PLHeight", "PLWidth", "PLVisible",  "Index",    "DSPS1",  "DSPS1Max", "DSPS1Min",
          "DSPS2",    "DSPS3",   "WinDSP",     "Skin",     "Device", "TrayMode"})
        expected.push_back(k);
    // Nothing ticked in the visual plug-ins menu and no language selected: neither is written.
    EXPECT_EQ(keyOrder(readFile(s.path())), expected);

    const std::string path = s.path();
    // Balance 35 is stored negated as PanPos -35, and a true flag is -1 for EQEnabled but 1 for
    // PLVisible: each key keeps its own encoding.
    EXPECT_EQ(orvel::platform::iniReadString(path, "Settings", "PanPos"), "-35");
    EXPECT_EQ(orvel::platform::iniReadString(path, "Settings", "EQEnabled"), "-1");
    EXPECT_EQ(orvel::platform::iniReadString(path, "Settings", "PLVisible"), "1");

    TSettings next(path);
    next.readMainWindowSettings();
    next.readEqualizerSettings();
    next.readPlaylistWindowSettings();
    next.readDeviceSetting();
    EXPECT_TRUE(next.values().counting);
    EXPECT_EQ(next.values().playMode, pmAdvance | pmShuffle);
    EXPECT_EQ(next.values().songPos, 123);
    EXPECT_TRUE(next.values().eqEnabled);
    EXPECT_EQ(next.values().volume, 77);
    EXPECT_EQ(next.values().eq, v.eq);
    EXPECT_EQ(next.values().preamp, -7);
    EXPECT_EQ(next.values().index, 4);
    EXPECT_EQ(next.values().skin, v.skin);
    EXPECT_EQ(next.values().device, 1);
    EXPECT_EQ(next.values().trayMode, 2);
}

TEST(Settings, ATrayModeOutsideTheThreeChoicesReadsAsTheFirst) {
    TempDir dir;
    // Values outside 0 to 2, negative numbers, words and empty text all read as 0.
    for (const char* value : {"3", "-1", "two", ""}) {
        TSettings s(dir.write("orvel.ini", std::string("[Settings]\nTrayMode=") + value + "\n"));
        s.readMainWindowSettings();
        EXPECT_EQ(s.values().trayMode, 0) << value;
    }
    TSettings s(dir.write("orvel.ini", "[Settings]\nTrayMode=1\n"));
    s.readMainWindowSettings();
    EXPECT_EQ(s.values().trayMode, 1);
}

TEST(Settings, KeysItDoesNotOwnSurviveTheSave) {
    TempDir dir;
    // The first save keeps VisTimer, Language and VisInteger as found; once language and
    // visInteger are given values, the second save writes them, and the Other section survives
    // both.
    TSettings s(dir.write("orvel.ini", "[Settings]\nVisTimer=25\nLanguage=Deutsch.lng\n"
                                       "VisInteger=3\n[Other]\nx=1\n"));
    EXPECT_EQ(s.readVisTimer(), "25");
    s.readMainWindowSettings();
    EXPECT_EQ(s.values().visIntegerRead, 3);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(s.readVisTimer(), "25");
    EXPECT_EQ(s.readLanguageSetting(), "Deutsch.lng");
    EXPECT_EQ(s.readInt("VisInteger"), 3);
    EXPECT_EQ(orvel::platform::iniReadInt(s.path(), "Other", "x"), 1);

    s.values().language = "English.lng";
    s.values().visInteger = 0;
    ASSERT_TRUE(s.save());
    EXPECT_EQ(s.readLanguageSetting(), "English.lng");
    EXPECT_EQ(s.readInt("VisInteger"), 0);
}

TEST(Settings, TheFirstStartWritesAudibleDefaultsButNeverOverAnExistingFile) {
    TempDir dir;
    TSettings fresh(dir.file("configs/orvel.ini"));
    std::filesystem::create_directories(dir.file("configs"));
    // Defaults are written only when no file exists; volume 100 and a visible playlist come from
    // them.
    EXPECT_TRUE(fresh.writeFirstRunDefaults());
    fresh.readMainWindowSettings();
    fresh.readPlaylistWindowSettings();
    EXPECT_EQ(fresh.values().volume, 100);
    EXPECT_EQ(fresh.values().plVisible, true);

    // A file that exists is the user's, even when it lacks these keys.
    TSettings existing(dir.write("old.ini", "[Settings]\nCounting=1\n"));
    EXPECT_FALSE(existing.writeFirstRunDefaults());
    existing.readMainWindowSettings();
    EXPECT_EQ(existing.values().volume, 0);
    EXPECT_EQ(readFile(existing.path()), "[Settings]\nCounting=1\n");
}
