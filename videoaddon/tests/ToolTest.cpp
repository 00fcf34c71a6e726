// orvel-video, the add-on's command-line tool: transcoding through FFmpeg's encoders.
#include "VideoFixtures.h"

#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

using namespace orvel::videotest;
using orvel::testing::run;

namespace {

std::string tool() {
    // The tool is found under the distribution folder given by ORVEL_DIST at build time.
    return std::string(ORVEL_DIST) + "/tools/orvel-video";
}

std::string probeStreams(const std::string& file) {
    // Prints one codec_name,codec_type line per stream, so a test can search for a pair such as
    // h264,video.
    return run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,codec_type", "-of",
                "csv=p=0", file})
        .output;
}

} // namespace

TEST(VideoTool, TranscodesWithTheContainersDefaultsOrChosenCodecs) {
    const std::string source = fixture("h264.mp4");
    ASSERT_FALSE(source.empty()) << fixtureLog();
    orvel::testing::TempDir dir;
    struct Row {
        std::string target;
        std::vector<std::string> options;
        std::string video, audio;
    };
    // Each row gives the target name, extra options and the codec names ffprobe should report. The
    // first row passes no options, so the container's defaults must yield h264 and vorbis.
    const std::vector<Row> rows = {
        {"out.mkv", {}, "h264", "vorbis"},
        {"out.avi", {"--video-codec", "mpeg4", "--audio-codec", "libmp3lame"}, "mpeg4", "mp3"},
        {"out.webm", {"--video-codec", "libvpx", "--audio-codec", "libopus"}, "vp8", "opus"},
    };
    for (const auto& row : rows) {
        const std::string target = dir.file(row.target);
        std::vector<std::string> argv = {tool(), "transcode", source, target};
        argv.insert(argv.end(), row.options.begin(), row.options.end());
        // Encoding may be slow, so each run is allowed 240 s.
        const auto r = run(argv, std::chrono::seconds(240));
        ASSERT_EQ(r.exitCode, 0) << row.target << ": " << r.output;
        EXPECT_NEAR(probeDuration(target), 3.0, 0.15) << row.target;
        const std::string streams = probeStreams(target);
        EXPECT_NE(streams.find(row.video + ",video"), std::string::npos) << streams;
        EXPECT_NE(streams.find(row.audio + ",audio"), std::string::npos) << streams;
    }
    // A codec the container cannot hold, and one FFmpeg does not have: no file, an error.
    const std::string bad = dir.file("bad.mp4");
    // Both failing runs share one target, so the existence check below covers both.
    EXPECT_NE(run({tool(), "transcode", source, bad, "--audio-codec", "pcm_s24be"}).exitCode, 0);
    EXPECT_NE(run({tool(), "transcode", source, bad, "--video-codec", "nosuchcodec"}).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(bad));
    // No temporary file is left behind.
    int others = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        others += e.path().filename().string().rfind(".orvel-video-", 0) == 0;
    EXPECT_EQ(others, 0);
}
