// The C exports for windows, picture options and the pipeline's stages.
#include "Settings.h"
#include "Streams.h"

#include <QApplication>
#include <QThread>

using namespace orvel::vexom;

namespace {

// Windows may only be touched on the GUI thread of a widget application.
bool onGuiThread() {
    // Without a QApplication (no application, or a non-widget QCoreApplication) this is false, so
    // every window call below fails there.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

extern "C" {

VEXOM_API VEXOM_BOOL VEXOM_ChannelSetWindow(VEXOM_HANDLE handle, void* window) {
    auto g = StreamTable::get().find(handle);
    bool ok = false;
    if (g) {
        // A real window is only accepted on the GUI thread. A null window off that thread reports
        // success without calling setWindow, because hiding a widget must not happen there.
        if (window && !onGuiThread())
            ok = false;
        else
            ok = window ? g->setWindow(window) : (!onGuiThread() || g->setWindow(nullptr));
    }
    setError(VEXOM_ERROR_HANDLE);
    return ok ? 1 : 0;
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelResizeWindow(VEXOM_HANDLE handle, int left, int top, int width,
                                               int height) {
    auto g = StreamTable::get().find(handle);
    const bool ok = g && onGuiThread() && g->resizeWindow(left, top, width, height);
    setError(VEXOM_ERROR_HANDLE);
    return ok ? 1 : 0;
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelSetFullscreen(VEXOM_HANDLE handle, VEXOM_BOOL on) {
    auto g = StreamTable::get().find(handle);
    const bool ok = g && onGuiThread() && g->setFullscreen(on != 0);
    setError(VEXOM_ERROR_HANDLE);
    return ok ? 1 : 0;
}

VEXOM_API int VEXOM_ChannelAddWindow(VEXOM_HANDLE handle, void* window) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    // Extra windows need the default renderer mode; -1 tells the caller the mode is the problem,
    // while 0 means the handle, the thread or the graph refused.
    if (g->mode() != RendererMode::Default)
        return -1;
    return onGuiThread() ? g->addWindow(window) : 0;
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelSetTextOverlay(VEXOM_HANDLE handle, const char* text, float x,
                                                 float y, int red, int green, int blue) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    return g->setTextOverlay(text, x, y, red, green, blue) ? 1 : 0;
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelSetOption(VEXOM_HANDLE handle, int option, uint32_t value,
                                            void* pointer) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    // Exceptions from the option code become a plain 0, so none cross the C boundary.
    try {
        return g->setOption(option, value, pointer) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// The trailing unnamed int is accepted for the signature but ignored.
VEXOM_API VEXOM_BOOL VEXOM_MIX_ChanOptions(VEXOM_HANDLE handle, int option, int stream, int value,
                                           int left, int top, int right, int bottom, int) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    return g->mixOption(option, stream, value, left, top, right, bottom) ? 1 : 0;
}

VEXOM_API VEXOM_BOOL VEXOM_ChannelGetConnectedFilters(VEXOM_HANDLE handle, VEXOM_FILTERPROC proc,
                                                      void*) {
    auto g = StreamTable::get().find(handle);
    if (g && proc) {
        // The callback is called once per stage in stages() order; its first and last arguments
        // are always 0 and the third is 1 only for stages with option pages.
        for (const auto& s : g->stages()) {
            // Names go out at most 128 characters long.
            const std::string name = s.name.substr(0, 128);
            proc(0, name.c_str(), s.hasPages ? 1 : 0, 0);
        }
    }
    setError(VEXOM_ERROR_HANDLE);
    return g ? 1 : 0;
}

// index picks a stage by its place in the list that VEXOM_ChannelGetConnectedFilters reports; the
// dialog needs the GUI thread.
VEXOM_API VEXOM_BOOL VEXOM_ShowFilterPropertyPage(VEXOM_HANDLE handle, int index, void* parent) {
    auto g = StreamTable::get().find(handle);
    const bool ok = g && onGuiThread() && g->showStageOptions(index, parent);
    setError(VEXOM_ERROR_HANDLE);
    return ok ? 1 : 0;
}

} // extern "C"
