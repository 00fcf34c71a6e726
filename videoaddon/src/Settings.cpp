/*
 * Holds the add-on's process-wide values: the last error in an atomic, the DVD device behind a
 * mutex with an environment-variable fallback, and a guarded pointer to the default window that
 * reads back null once that widget is destroyed.
 */
#include "Settings.h"

#include <QPointer>
#include <QWidget>

#include <cstdlib>
#include <mutex>

namespace orvel::vexom {

namespace {
std::atomic<int> errorCode{0};
std::mutex dvdMutex;
std::string dvdPath;
bool dvdSet = false;
} // namespace

void setError(int code) {
    errorCode.store(code);
}

int lastError() {
    return errorCode.load();
}

Settings& settings() {
    static Settings s;
    return s;
}

std::string Settings::dvdDevice() const {
    std::lock_guard<std::mutex> lock(dvdMutex);
    // An explicitly set device wins; otherwise ORVEL_DVD_DEVICE if set and non-empty, else
    // /dev/dvd.
    if (dvdSet)
        return dvdPath;
    const char* env = std::getenv("ORVEL_DVD_DEVICE");
    return env && *env ? env : "/dev/dvd";
}

void Settings::setDvdDevice(const std::string& device) {
    std::lock_guard<std::mutex> lock(dvdMutex);
    dvdPath = device;
    // Setting an empty string falls back to the environment variable and default again.
    dvdSet = !device.empty();
}

namespace {
QPointer<QWidget>& defaultWindowPointer() {
    static QPointer<QWidget> w;
    return w;
}
} // namespace

void setDefaultWindow(void* window) {
    defaultWindowPointer() = static_cast<QWidget*>(window);
}

void* defaultWindow() {
    return defaultWindowPointer().data();
}

// Only the two named renderer constants are mapped; any other value gives Default.
RendererMode rendererModeFor(intptr_t value) {
    if (value == VEXOM_RENDERER_VMR9)
        return RendererMode::Vmr9;
    if (value == VEXOM_RENDERER_OVERLAY)
        return RendererMode::Overlay;
    return RendererMode::Default;
}

} // namespace orvel::vexom
