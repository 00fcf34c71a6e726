// What a radio station says: its title packets and header lines.
#include "engine/RadioText.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

using namespace std::string_view_literals;

// Each case traces the rule: the title starts after "StreamTitle=" and an optional opening quote,
// and ends at the first "';" after it. Without "';" the title is the rest of the packet. Without
// an opening quote the text is taken raw, with its trailing ";" kept. The result is nullopt only
// when the key is missing; an empty title is present but empty.
TEST(RadioText, StreamTitleRunsFromItsQuoteToTheFirstQuoteSemicolonAfterIt) {
    struct Case {
        std::string_view packet;
        std::optional<std::string> title;
    };
    for (const Case& c : {
             Case{"StreamTitle='Artist - Song';StreamUrl='';", "Artist - Song"},
             Case{"StreamTitle='AC;DC - T.N.T.';", "AC;DC - T.N.T."}, // ";" inside
             Case{"StreamTitle='It's Me';", "It's Me"},               // "'" inside
             Case{"StreamTitle='No end here", "No end here"},         // no "';": the rest
             Case{"StreamTitle='Half';StreamUrl='x", "Half"},
             Case{"StreamTitle='';", ""},
             Case{"StreamTitle=", ""},
             Case{"StreamTitle=Bare;", "Bare;"}, // no opening quote
             Case{"StreamUrl='x';StreamTitle='Later';", "Later"},
             Case{"StreamUrl='x';", std::nullopt},
             Case{"", std::nullopt},
         }) {
        // Printing the packet after a failure names the case that broke.
        EXPECT_EQ(ReadStreamTitle(c.packet), c.title) << c.packet;
    }
}

TEST(RadioText, HeaderLinesGiveTheStationNameAndBitRateUntrimmedInOrder) {
    // The block is NUL-terminated lines that end at an empty line, the double NUL. Only "icy-br"
    // and lowercase "icy-name" lines give headers, so the key match is case-sensitive.
    // "ICY-NAME:upper" and the line after the double NUL are never read.
    const auto block = "ICY 200 OK\0icy-br:128\0icy-name: Orvel Radio\0icy-metaint:16000\0"
                       "icy-name:\0ICY-NAME:upper\0\0icy-name:after the end\0"sv;
    const std::vector<StationHeader> headers = StationHeaders(block);
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].code, kRadioBitRate);
    // A bit rate comes back as "bitrate: " and its value. The text after a name's colon keeps its
    // leading space.
    EXPECT_EQ(headers[0].text, "bitrate: 128");
    EXPECT_EQ(headers[1].code, kRadioStation);
    EXPECT_EQ(headers[1].text, " Orvel Radio");
    EXPECT_EQ(headers[2].code, kRadioStation);
    // A present but empty icy-name still gives a station header, with empty text.
    EXPECT_EQ(headers[2].text, "");
    // A block cut short (no final NUL) still reads its last line.
    EXPECT_EQ(StationHeaders("icy-br:64"sv).at(0).text, "bitrate: 64");
    EXPECT_TRUE(StationHeaders({}).empty());
    const char lines[] = "a\0icy-br:32\0\0";
    // HeaderBlock reads a raw pointer up to the double NUL and keeps the last line's NUL but not
    // the end marker. A null pointer gives an empty block.
    EXPECT_EQ(HeaderBlock(lines), "a\0icy-br:32\0"sv);
    EXPECT_EQ(HeaderBlock(nullptr), ""sv);
}

TEST(RadioText, StationTextIsUtf8WithLatin1ReadAsSuchAndNoControlCharacters) {
    EXPECT_EQ(StationText("Caf\xC3\xA9"), "Caf\xC3\xA9");
    EXPECT_EQ(StationText("Caf\xE9 del Mar"), "Caf\xC3\xA9 del Mar");
    // CR, LF and tab each become one space, so "\r\n" turns into two spaces.
    EXPECT_EQ(StationText("Line\r\nBreak\tTab"), "Line  Break Tab");
    EXPECT_EQ(StationText(""), "");
}

} // namespace
} // namespace orvel
