#pragma once
// Process-wide state of the video add-on: the last error code, the renderer mode and default
// window for streams created later, the video output flag and the DVD device. Read and written
// from any thread.
#include "orvel/vexom.h"

#include <atomic>
#include <string>

namespace orvel::vexom {

enum class RendererMode { Default, Overlay, Vmr9 };

void setError(int code);
int lastError();

struct Settings {
    std::atomic<RendererMode> mode{RendererMode::Default};
    std::atomic<bool> videoOutput{true};
    std::string dvdDevice() const;
    void setDvdDevice(const std::string& device);
};
Settings& settings();

// Option 95: the window pictures of later streams go to until they are given one (a QWidget*),
// kept so that a window destroyed since is not used. GUI thread.
void setDefaultWindow(void* window);
void* defaultWindow();

// Option 96: 99 VMR9, 98 overlay mixer, anything else the default renderer.
RendererMode rendererModeFor(intptr_t value);

} // namespace orvel::vexom
