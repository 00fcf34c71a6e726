// A stand-in for an in-process plug-in, preloaded into the real program by the end-to-end tests
// (LD_PRELOAD): it sends window messages to the main window through the program's exported
// orvel_SendMessage from a thread of its own, as a general-purpose plug-in's worker would.
//
// The test writes lines "message wparam lparam [text]" to $ORVEL_PROBE_DIR/request; the probe
// answers each with its result on one line of $ORVEL_PROBE_DIR/answer (written whole, then
// renamed into place). With "text" the result is an address and the line is the text found there
// (or 0 for a null address).
#include "orvel/messages.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The main window's handle, as the plug-in host hands it to a plug-in. User-interface thread.
void* MainWindowHandle() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowRole() == QLatin1String("Orvel"))
            return w;
    return nullptr;
}

void Answer(const std::string& dir, void* window, const std::string& request) {
    const auto send =
        reinterpret_cast<orvel_SendMessageProc>(dlsym(RTLD_DEFAULT, "orvel_SendMessage"));
    std::ostringstream out;
    std::istringstream lines(request);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        unsigned long message = 0, wparam = 0;
        long lparam = 0;
        std::string text;
        if (!(fields >> message >> wparam >> lparam))
            continue;
        fields >> text;
        if (!send) {
            out << "no-export\n";
            continue;
        }
        const intptr_t result = send(window, static_cast<uint32_t>(message), wparam, lparam);
        if (text == "text" && result != 0)
            out << reinterpret_cast<const char*>(result) << '\n';
        else
            out << result << '\n';
    }
    const std::string part = dir + "/answer.part";
    std::ofstream(part) << out.str();
    std::rename(part.c_str(), (dir + "/answer").c_str());
}

void StartProbe() {
    const char* dir = std::getenv("ORVEL_PROBE_DIR");
    if (!dir || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [folder = std::string(dir)] {
        const std::string path = folder + "/request";
        std::ifstream in(path);
        if (!in)
            return;
        std::ostringstream request;
        request << in.rdbuf();
        in.close();
        std::remove(path.c_str());
        // The sends come from another thread and wait for the user-interface thread.
        std::thread(Answer, folder, MainWindowHandle(), request.str()).detach();
    });
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
