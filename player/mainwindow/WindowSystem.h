#pragma once
// What the window system is asked beyond Qt's own calls.
class QWidget;

namespace orvel {

// Keeps `window` off the taskbar (or puts it back). On X11 this is the window's
// _NET_WM_STATE_SKIP_TASKBAR state, kept across hiding and showing; elsewhere it does nothing.
void SetSkipTaskbar(QWidget* window, bool skip);
bool SkipsTaskbar(const QWidget* window);

} // namespace orvel
