#pragma once
// Shared set-up of the video add-on's tests: the audio library on its manual "No sound" device
// (time moves only when a test renders), the add-on loaded as the player loads it, and helpers to
// render sound and wait for the presenting thread.
#include "orvel/audio.h"
#include "orvel/vexom.h"
#include "VideoFixtures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvel::videotest {

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The fixture's path; fails the test when it cannot be made.
    std::string need(const std::string& name);
    // Renders `seconds` of output on the manual device; the mix (stereo floats) is appended to
    // `mix` when given. Paced in real time when `realTime`.
    void render(double seconds, std::vector<float>* mix = nullptr, bool realTime = false);
    // Waits (processing Qt events) until `ready` or `timeout`.
    bool waitFor(const std::function<bool()>& ready,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Saves the stream's picture shown now and reads it back.
    QImage shownPicture(VEXOM_HANDLE h);
    // Waits until a picture has been shown.
    bool waitForPicture(VEXOM_HANDLE h);

    OA_PLUGIN plugin_ = 0;
};

// The add-on as the player loads it (build/dist/core/libvexom.so).
std::string addonPath();

} // namespace orvel::videotest
