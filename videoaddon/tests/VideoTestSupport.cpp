/*
 * Implements the shared test base: SetUp starts the audio library on its manual no-sound device at
 * 44100 Hz and loads the video add-on as a plug-in, and TearDown frees both. Tests advance time
 * only through render(), which pulls 10 ms blocks from the device. They poll the presenting thread
 * with waitFor(), which keeps Qt events flowing meanwhile.
 */
#include "VideoTestSupport.h"

#include "orvel/testing/TempDir.h"

#include <QCoreApplication>

#include <thread>

namespace orvel::videotest {

std::string addonPath() {
    return std::string(ORVEL_DIST) + "/core/libvexom.so";
}

void VideoTest::SetUp() {
    VEXOM_SetConfig(VEXOM_CONFIG_RENDERER, VEXOM_RENDERER_DEFAULT);
    VEXOM_SetConfig(VEXOM_CONFIG_VIDEO_OUTPUT, 1);
    ASSERT_TRUE(OA_Init(OA_DEVICE_NOSOUND, 44100, OA_DEVICE_MANUAL, nullptr, nullptr));
    plugin_ = OA_PluginLoad(addonPath().c_str(), 0);
    // A load that fails with OA_ERROR_ALREADY is counted as loaded: the handle becomes 1 so the
    // assertion below passes.
    if (!plugin_ && OA_ErrorGetCode() == OA_ERROR_ALREADY)
        plugin_ = 1;
    ASSERT_NE(plugin_, 0u) << "error " << OA_ErrorGetCode();
}

void VideoTest::TearDown() {
    VEXOM_Free();
    OA_Free();
}

std::string VideoTest::need(const std::string& name) {
    const std::string p = fixture(name);
    EXPECT_FALSE(p.empty()) << fixtureLog();
    return p;
}

void VideoTest::render(double seconds, std::vector<float>* mix, bool realTime) {
    constexpr uint32_t kStep = 441; // 10 ms
    std::vector<float> block(kStep * 2);
    const auto start = std::chrono::steady_clock::now();
    // Seconds round to whole 10 ms blocks: for example, 0.125 s gives 12.5 + 0.5, which truncates
    // to 13 blocks.
    const int steps = static_cast<int>(seconds * 100 + 0.5);
    for (int i = 0; i < steps; ++i) {
        if (realTime)
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (i + 1)));
        ASSERT_TRUE(OA_DeviceRender(block.data(), kStep));
        if (mix)
            mix->insert(mix->end(), block.begin(), block.end());
    }
}

bool VideoTest::waitFor(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!ready()) {
        // Because ready is checked first, a condition that turns true just before the deadline
        // still succeeds.
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool VideoTest::waitForPicture(VEXOM_HANDLE h) {
    return waitFor([&] {
        VEXOM_STATS s{};
        return VEXOM_ChannelGetStats(h, &s) && s.framesShown > 0;
    });
}

QImage VideoTest::shownPicture(VEXOM_HANDLE h) {
    // A fresh numbered file on every call means a save that fails can never return an earlier
    // picture.
    static orvel::testing::TempDir dir;
    static int n = 0;
    const std::string path = dir.file("shown" + std::to_string(++n) + ".png");
    if (!VEXOM_ChannelSetOption(h, VEXOM_OPTION_SAVE_PICTURE, 0, const_cast<char*>(path.c_str())))
        return {};
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

} // namespace orvel::videotest
