// The orvel-tag command-line tool, run as users run it from the program folder.
#include "Fixtures.h"
#include "orvel/testing/Process.h"

#include <gtest/gtest.h>

namespace {

using orvel::testing::run;

// ORVEL_DIST is the build's program folder, so the tool runs from the same place users start it.
const std::string kTool = std::string(ORVEL_DIST) + "/tools/orvel-tag";

bool hasLine(const std::string& output, const std::string& line) {
    // Prefixing a newline lets the first line match, and requiring the trailing newline keeps
    // "length=1" from matching "length=10"; a last line without a newline is never found.
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

} // namespace

TEST(OrvelTag, PrintsWhatTheReadersSee) {
    const auto result = run({kTool, orvel::taglib::test::tinytag("test.ogg"),
                             orvel::taglib::test::tinytag("vbri.mp3"), "/nonexistent.mp3"});
    // The tool still prints both readable files and an exists=0 entry for the missing one; lines
    // from each of them must appear.
    EXPECT_EQ(result.exitCode, 1) << result.output; // one file is missing
    for (const char* line :
         {"valid=1", "artist=james brown", "title=the boss", "length=1",
          "displaytitle=james brown - the boss (00:01)", "ogg.samplerate=44100",
          "oggfull.comment=hello!",
          "displaytitle=Basshunter - I Can Walk On Water I Can Fly(03:42)", "mpeg.vbr.id=VBRI",
          "mpeg.encoder=FhG", "id3v2.version=3", "file=/nonexistent.mp3", "exists=0"})
        EXPECT_TRUE(hasLine(result.output, line)) << line << "\n" << result.output;
}

TEST(OrvelTag, SavesAndRemovesTags) {
    orvel::testing::TempDir dir;
    // The untagged audio is kept so the test can later check that removing both tags gives back
    // exactly these bytes.
    const std::string audio = orvel::taglib::test::mp3Audio(20000);
    const std::string file = dir.write("song.mp3", audio);
    auto tool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), kTool);
        return run(args);
    };
    EXPECT_EQ(
        tool({"--save-id3v2", "title=Zw\xC3\xB6lf", "artist=Band", "track=12", file}).exitCode, 0);
    EXPECT_EQ(
        tool({"--save-id3v1", "title=Old School", "genre=rock", "track=3", "lyrics=La\nla", file})
            .exitCode,
        0);
    auto printed = tool({file});
    EXPECT_EQ(printed.exitCode, 0);
    // The printed values show the tool's conversions: the genre text normalised to "Rock", the
    // lyrics newline escaped as \n, and the display title taken from the ID3v2 artist and title
    // rather than the ID3v1 ones.
    for (const char* line : {"id3v2.title=Zw\xC3\xB6lf", "id3v2.track=12", "id3v1.title=Old School",
                             "id3v1.genretext=Rock", "id3v1.track=3", "id3v1.lyrics=La\\nla",
                             "id3v1.haslyrics3=1", "displaytitle=Band - Zw\xC3\xB6lf(00:01)"})
        EXPECT_TRUE(hasLine(printed.output, line)) << line << "\n" << printed.output;

    // Keys not given keep their values.
    EXPECT_EQ(tool({"--save-id3v2", "album=LP", file}).exitCode, 0);
    printed = tool({file});
    EXPECT_TRUE(hasLine(printed.output, "id3v2.title=Zw\xC3\xB6lf")) << printed.output;
    EXPECT_TRUE(hasLine(printed.output, "id3v2.album=LP")) << printed.output;

    EXPECT_EQ(tool({"--remove-id3v2", file}).exitCode, 0);
    EXPECT_EQ(tool({"--remove-id3v1", file}).exitCode, 0);
    EXPECT_EQ(orvel::testing::readFile(file), audio);

    // Mistakes change nothing.
    EXPECT_EQ(tool({"--save-id3v1", "colour=red", file}).exitCode, 2);
    EXPECT_EQ(tool({"--save-id3v1", "track=300", file}).exitCode, 2);
    EXPECT_EQ(tool({"--save-id3v1", "genre=No Such Genre", file}).exitCode, 2);
    EXPECT_EQ(tool({"--remove-id3v2", file}).exitCode, 1); // no tag left
    EXPECT_EQ(tool({"--bogus", file}).exitCode, 2);
    EXPECT_EQ(tool({}).exitCode, 2);
    EXPECT_EQ(orvel::testing::readFile(file), audio);
}
