/*
 * Exercises IniFile, an in-memory INI document that parses text, answers reads, edits lines in
 * place and gives the text back, along with the path-based helpers iniReadInt and iniReadString.
 * The tests fix these rules: section and key names match without regard to case, and anything
 * missing or malformed reads as zero or empty. Edits leave unrelated lines and line endings as
 * they were, saved keys keep their order, and repeated sections follow set rules.
 */
#include "orvel/platform/Ini.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

using orvel::platform::IniFile;
using orvel::testing::readFile;
using orvel::testing::TempDir;

TEST(Ini, NamesMatchWithoutRegardToCase) {
    IniFile ini;
    // The section and key spellings differ from the lookups below only in case, so every read must
    // still find them.
    ini.parse("[Settings]\nPLheight=300\nEqEnabled=-1\n");
    EXPECT_EQ(ini.readInt("settings", "PLHeight"), 300);
    EXPECT_EQ(ini.readString("SETTINGS", "EQEnabled"), "-1");
    EXPECT_TRUE(ini.hasKey("Settings", "plheight"));
}

TEST(Ini, MissingAndMalformedValuesReadAsZeroOrEmpty) {
    TempDir dir;
    // Each value tests one parsing rule: plain text, a number beyond int range, blanks around key
    // and value, hex notation, trailing junk, a negative, and quotes that are stripped from the
    // string.
    const auto path = dir.write("a.ini", "[Settings]\nVolume=abc\nBig=99999999999\nSpaced =  42 \n"
                                         "Hex=0x10\nPartly=12abc\nNeg=-7\nQuoted=\"a b\"\n");
    struct Case {
        const char* key;
        int number;
        const char* text;
    } cases[] = {
        {"Volume", 0, "abc"},   {"Big", 0, "99999999999"}, {"Spaced", 42, "42"}, {"Hex", 0, "0x10"},
        {"Partly", 0, "12abc"}, {"Neg", -7, "-7"},         {"Quoted", 0, "a b"}, {"Missing", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(orvel::platform::iniReadInt(path, "Settings", c.key), c.number);
        EXPECT_EQ(orvel::platform::iniReadString(path, "Settings", c.key), c.text);
    }
    // An absent section and an absent file both read as zero or empty rather than failing.
    EXPECT_EQ(orvel::platform::iniReadInt(path, "Nowhere", "Volume"), 0);
    EXPECT_EQ(orvel::platform::iniReadInt(dir.file("missing.ini"), "Settings", "Volume"), 0);
    EXPECT_EQ(orvel::platform::iniReadString(dir.file("missing.ini"), "Settings", "Skin"), "");
}

TEST(Ini, UpdateInPlaceKeepsEveryOtherLine) {
    // An older, longer playlist file: writing the first entries must keep File3 and the rest.
    IniFile ini;
    ini.parse("; saved by another player\r\n[playlist]\r\nFile1=/a.mp3\r\nTitle1=A\r\n"
              "File2=/b.mp3\r\nFile3=/c.mp3\r\nNumberOfEntries=3\r\n\r\n[other]\r\nx=1\r\n");
    // "Playlist" and "file1" still hit the existing "[playlist]" and "File1" lines, so the value
    // changes without a second key appearing.
    ini.writeString("Playlist", "file1", "/new.mp3");
    ini.writeInt("playlist", "NumberOfEntries", 1);
    // A new key in an existing section goes after that section's last key and before the blank
    // line, in the file's CRLF style; a new section goes at the end, after a blank line.
    ini.writeString("playlist", "Length1", "-1");
    ini.writeString("fresh", "Key", "v");
    EXPECT_EQ(ini.text(),
              "; saved by another player\r\n[playlist]\r\nFile1=/new.mp3\r\nTitle1=A\r\n"
              "File2=/b.mp3\r\nFile3=/c.mp3\r\nNumberOfEntries=1\r\nLength1=-1\r\n\r\n"
              "[other]\r\nx=1\r\n\r\n[fresh]\r\nKey=v\r\n");
}

TEST(Ini, WritesKeysInTheOrderGivenAndReadsThemBack) {
    TempDir dir;
    IniFile ini;
    const char* keys[] = {"Counting", "VisInteger", "PanPos", "PlayMode"};
    for (int i = 0; i < 4; ++i)
        ini.writeInt("Settings", keys[i], i);
    // With no parsed text to follow, the saved file uses plain LF line endings.
    ASSERT_TRUE(ini.save(dir.file("o.ini")));
    EXPECT_EQ(readFile(dir.file("o.ini")),
              "[Settings]\nCounting=0\nVisInteger=1\nPanPos=2\nPlayMode=3\n");
    IniFile back;
    ASSERT_TRUE(back.load(dir.file("o.ini")));
    EXPECT_EQ(back.keys("settings"),
              (std::vector<std::string>{"Counting", "VisInteger", "PanPos", "PlayMode"}));
}

TEST(Ini, EraseAndRepeatedSections) {
    IniFile ini;
    ini.parse("[A]\nk=1\n[B]\nk=2\n[a]\nj=3\nk=4\n");
    EXPECT_EQ(ini.readInt("a", "j"), 3); // a later copy of a section is still searched
    EXPECT_EQ(ini.readInt("a", "k"), 1); // the first occurrence wins
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"A", "B"}));
    // Erasing k removes it from both copies of the section, as the final text shows with k=4 gone
    // too.
    EXPECT_TRUE(ini.eraseKey("A", "K"));
    EXPECT_FALSE(ini.hasKey("a", "k"));
    // eraseSection drops the header together with its keys; a second call finds nothing and
    // returns false.
    EXPECT_TRUE(ini.eraseSection("b"));
    EXPECT_EQ(ini.text(), "[A]\n[a]\nj=3\n");
    EXPECT_FALSE(ini.eraseSection("b"));
}

TEST(Ini, Utf8ValuesSurvive) {
    IniFile ini;
    // Multi-byte UTF-8 must pass through writing and parsing byte for byte.
    ini.writeString("Settings", "Skin", "/home/zoë/skins/Ünïcode 日本.wsz");
    IniFile back;
    back.parse(ini.text());
    EXPECT_EQ(back.readString("settings", "skin"), "/home/zoë/skins/Ünïcode 日本.wsz");
}
