// orvel-video capturing a private X server's screen and a PulseAudio null sink's sound.
#include "VideoFixtures.h"

#include "orvel/testing/Process.h"
#include "orvel/testing/Pulse.h"
#include "orvel/testing/TempDir.h"
#include "orvel/testing/Xvfb.h"

#include <gtest/gtest.h>

using namespace orvel::videotest;
using orvel::testing::run;

namespace {

// The path is built from the ORVEL_DIST build definition, so the test always runs the tool from
// the built distribution and never one found on PATH.
std::string tool() {
    return std::string(ORVEL_DIST) + "/tools/orvel-video";
}

} // namespace

// A PulseAudio server that fails to start skips the test with its log, while an X server that
// fails to start fails it; every run below gets the Pulse client environment plus DISPLAY, so the
// tool sees only these private servers.
TEST(VideoToolLive, CapturesTheScreenAndSoundForTwoSeconds) {
    orvel::testing::XvfbServer x;
    ASSERT_TRUE(x.started());
    orvel::testing::PulseServer pulse;
    if (!pulse.start())
        GTEST_SKIP() << pulse.log();
    orvel::testing::TempDir dir;
    const std::string target = dir.file("capture.mkv");
    auto env = pulse.clientEnvironment();
    env["DISPLAY"] = x.display();
    // The devices the tool lists include the X display and the null sink's monitor.
    const auto video = run({tool(), "devices", "video"}, std::chrono::seconds(30), env);
    EXPECT_NE(video.output.find("x11grab:" + x.display()), std::string::npos) << video.output;
    const auto audio = run({tool(), "devices", "audio"}, std::chrono::seconds(30), env);
    EXPECT_NE(audio.output.find("pulse:" + pulse.monitor()), std::string::npos) << audio.output;
    // The 120 s limit is far longer than the two seconds captured, leaving room for tool start-up,
    // encoding and writing the file.
    const auto r = run({tool(), "capture", target, "--seconds", "2", "--video",
                        "x11grab:" + x.display(), "--audio", "pulse:" + pulse.monitor()},
                       std::chrono::seconds(120), env);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The 0.6 s tolerance accepts any probed length from 1.4 to 2.6 s, so a capture that starts or
    // stops a little late still passes.
    EXPECT_NEAR(probeDuration(target), 2.0, 0.6);
    // With csv=p=0 ffprobe prints each stream's codec_type on a line of its own with no key, so a
    // substring search finds each kind.
    const std::string streams = run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type",
                                     "-of", "csv=p=0", target})
                                    .output;
    EXPECT_NE(streams.find("video"), std::string::npos) << streams;
    EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
    // The picture is the X screen's size.
    const auto size = run({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                           "stream=width,height", "-of", "csv=p=0", target});
    // Only the first nine characters are compared, exactly the length of "1280,1024", so a
    // trailing newline or separator in the output does not matter.
    EXPECT_EQ(size.output.substr(0, 9), "1280,1024");
}
