#include "mainwindow/WindowSystem.h"

#include <cstring>
#include <memory>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <vector>
#include <xcb/xcb.h>

namespace orvel {
namespace {

const char* const kFilterName = "orvel-skip-taskbar";

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Adds or removes the state on a window that is not mapped: the property is written directly,
// keeping the other states (Qt merges its own into it when it maps the window).
void SetOnUnmapped(xcb_connection_t* c, xcb_window_t window, xcb_atom_t state, xcb_atom_t skip,
                   bool on) {
    const auto cookie = xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        atoms.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    std::erase(atoms, skip);
    if (on)
        atoms.push_back(skip);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
}

// A mapped window's state belongs to the window manager: it is asked by a client message.
void AskWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t state, xcb_atom_t skip,
                      bool on) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = state;
    event.data.data32[0] = on ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
    event.data.data32[1] = skip;
    event.data.data32[3] = 1; // a normal application
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

void Apply(QWidget* window, bool on, bool mapped) {
    xcb_connection_t* c = X11Connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;
    if (mapped)
        AskWindowManager(c, id, state, skip, on);
    else
        SetOnUnmapped(c, id, state, skip, on);
    xcb_flush(c);
}

// Puts the state back each time the window is shown (a window manager drops it on hiding).
class SkipTaskbarFilter : public QObject {
public:
    explicit SkipTaskbarFilter(QWidget* window) : QObject(window) {
        setObjectName(QString::fromLatin1(kFilterName));
        window->installEventFilter(this);
    }
    bool skip = true;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && skip)
            Apply(static_cast<QWidget*>(watched), true, false);
        return false;
    }
};

// Only this file makes children of that name.
SkipTaskbarFilter* FilterOf(const QWidget* window) {
    return static_cast<SkipTaskbarFilter*>(
        window->findChild<QObject*>(QString::fromLatin1(kFilterName), Qt::FindDirectChildrenOnly));
}

} // namespace

void SetSkipTaskbar(QWidget* window, bool skip) {
    if (!window || !X11Connection())
        return;
    SkipTaskbarFilter* filter = FilterOf(window);
    if (!filter)
        filter = new SkipTaskbarFilter(window);
    filter->skip = skip;
    if (window->testAttribute(Qt::WA_WState_Created) || skip)
        Apply(window, skip, window->isVisible());
}

bool SkipsTaskbar(const QWidget* window) {
    const SkipTaskbarFilter* filter = window ? FilterOf(window) : nullptr;
    return filter && filter->skip;
}

} // namespace orvel
