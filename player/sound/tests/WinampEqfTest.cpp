// Winamp equalizer preset files: files written here from the format's description, round trips
// through our export, and files that must be refused whole.
#include "sound/WinampEqf.h"

#include <gtest/gtest.h>
#include <random>

using namespace orvel::sound;

namespace {

// A file as the format describes it, built byte by byte.
std::string winampFile(const std::vector<std::pair<std::string, std::array<int, 11>>>& presets) {
    std::string f = "Winamp EQ library file v1.1";
    f += '\x1a';
    f += "!--";
    for (const auto& [name, values] : presets) {
        std::string rec(257, '\0');
        rec.replace(0, name.size(), name);
        for (int v : values)
            rec += static_cast<char>(v);
        f += rec;
    }
    return f;
}

TEST(WinampEqf, AFileWrittenFromTheFormatsDescriptionImports) {
    // Flat (31 is 0.19 dB, rounds to 0), all at the top (+12 dB), and one band at the top.
    const std::string bytes = winampFile({
        {"Flat", {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31}},
        {"Loud", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20}},
        {"Peak", {31, 31, 31, 31, 0, 31, 31, 31, 31, 31, 63}},
    });
    const WinampEqfResult r = ParseWinampEqf(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.presets.size(), 3u);
    EXPECT_EQ(r.presets[0].name, "Flat");
    EXPECT_FALSE(r.presets[0].exact);
    EXPECT_EQ(PositionsOf(r.presets[0]), BandPositions{});
    BandPositions loud;
    loud.fill(-12); // +12 dB is a slider 12 steps above the middle
    EXPECT_EQ(PositionsOf(r.presets[1]), loud);
    EXPECT_EQ(r.presets[1].preamp, 20);

    // 1 kHz at +12 dB: our 1 kHz band takes it, the neighbours follow on a log axis.
    const BandPositions peak = PositionsOf(r.presets[2]);
    EXPECT_EQ(peak[7], -12); // 1000 Hz
    EXPECT_EQ(peak[6], -5);  // 750 Hz: 0.44 of the way from 600 Hz
    EXPECT_EQ(peak[8], -8);  // 1500 Hz: 0.37 of the way to 3 kHz
    EXPECT_EQ(peak[0], 0);   // below 60 Hz the lowest band holds
    EXPECT_EQ(peak[17], 0);
}

TEST(WinampEqf, OurExportImportsBackToTheSamePositions) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> position(kBandMin, kBandMax);
    std::vector<WinampEqPreset> out;
    std::vector<BandPositions> want;
    for (int i = 0; i < 20; ++i) {
        BandPositions p;
        for (int& v : p)
            v = position(random);
        want.push_back(p);
        out.push_back(ToWinampPreset("Preset " + std::to_string(i), p));
    }
    const std::string bytes = WriteWinampEqf(out);
    ASSERT_EQ(bytes.size(), 31u + 20 * 268);
    const WinampEqfResult r = ParseWinampEqf(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.presets.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(r.presets[i].name, "Preset " + std::to_string(i));
        EXPECT_EQ(PositionsOf(r.presets[i]), want[i]);
        EXPECT_EQ(r.presets[i].bands, PositionsToWinamp(want[i]));
    }
}

TEST(WinampEqf, ReadersOfTheFormatSeeTheNameAndTheTenBands) {
    BandPositions p{};
    p[7] = -12;
    const std::string bytes = WriteWinampEqf({ToWinampPreset("Vocal", p)});
    // The name is a zero-terminated text; 60 Hz .. 16 kHz follow at 257.
    EXPECT_EQ(std::string(bytes.c_str() + 31), "Vocal");
    const auto band = [&](int i) { return static_cast<unsigned char>(bytes[31 + 257 + i]); };
    EXPECT_EQ(band(4), 0);                                      // 1 kHz at +12 dB: the top
    EXPECT_EQ(band(0), 32);                                     // 60 Hz flat
    EXPECT_EQ(static_cast<unsigned char>(bytes[31 + 267]), 32); // preamp 0 dB
}

TEST(WinampEqf, PositionsKeptBesideTheNameAreDroppedWhenTheBandsNoLongerFit) {
    BandPositions p{};
    p[2] = 9;
    p[3] = -9; // between Winamp's bands: not representable by ten bands alone
    std::string bytes = WriteWinampEqf({ToWinampPreset("Edited", p)});
    ASSERT_EQ(PositionsOf(ParseWinampEqf(bytes).presets.at(0)), p);
    bytes[31 + 257 + 9] = 0; // another program moved 16 kHz to the top
    const WinampEqfResult r = ParseWinampEqf(bytes);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.presets[0].exact);
    EXPECT_EQ(PositionsOf(r.presets[0])[17], -12);
    // A damaged copy (check byte) is not trusted either.
    bytes = WriteWinampEqf({ToWinampPreset("X", p)});
    bytes[31 + 2 + 7 + 5] ^= 1;
    EXPECT_FALSE(ParseWinampEqf(bytes).presets.at(0).exact);
}

TEST(WinampEqf, MalformedFilesImportNothingAndSayWhy) {
    const std::string good = winampFile({{"A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}});
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "not a Winamp equalizer preset file"},
        {"other text", "[Rock]\neq1=3\n" + std::string(300, ' '), "not a Winamp equalizer"},
        {"other version", "Winamp EQ library file v1.2\x1a!--" + good.substr(31),
         "not a Winamp equalizer"},
        {"header only", good.substr(0, 31), "holds no presets"},
        {"truncated", good.substr(0, good.size() - 1), "truncated: preset 1"},
        {"second truncated", good + good.substr(31, 100), "truncated: preset 2"},
        {"value 64",
         winampFile({{"A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
                     {"B", {0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0}}}),
         "Preset 2 has a slider value of 64"},
        {"preamp 255", winampFile({{"A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255}}}),
         "slider value of 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WinampEqfResult r = ParseWinampEqf(c.bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.presets.empty());
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(WinampEqf, NamesFromWindowsBecomeUtf8AndLongNamesAreCut) {
    const WinampEqfResult r =
        ParseWinampEqf(winampFile({{"Caf\xe9 \xa9", {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31}},
                                   {"Caf\xc3\xa9", {31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31}},
                                   {std::string(257, 'x'), {}}}));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.presets[0].name, "Caf\xc3\xa9 \xc2\xa9");
    EXPECT_EQ(r.presets[1].name, "Caf\xc3\xa9");
    EXPECT_EQ(r.presets[2].name.size(), 257u); // no terminator: the whole field

    // Our export keeps at most 256 bytes and never splits a character.
    std::string longName(255, 'y');
    longName += "\xc3\xa9";
    const std::string bytes = WriteWinampEqf({ToWinampPreset(longName, {})});
    const WinampEqfResult back = ParseWinampEqf(bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.presets[0].name, std::string(255, 'y'));
    EXPECT_FALSE(back.presets[0].exact); // no room left beside the name
}

TEST(WinampEqf, ByteAndDecibelScales) {
    EXPECT_DOUBLE_EQ(WinampByteToDb(0), 12.0);
    EXPECT_DOUBLE_EQ(WinampByteToDb(63), -12.0);
    EXPECT_EQ(WinampDbToByte(12), 0);
    EXPECT_EQ(WinampDbToByte(-12), 63);
    EXPECT_EQ(WinampDbToByte(-15), 63); // beyond Winamp's range: clamped
    EXPECT_EQ(WinampDbToByte(15), 0);
    for (int v = 0; v <= 63; ++v)
        EXPECT_EQ(WinampDbToByte(WinampByteToDb(static_cast<uint8_t>(v))), v);
}

} // namespace
