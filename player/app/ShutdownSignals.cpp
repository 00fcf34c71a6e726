/*
 * Turns SIGTERM, SIGINT and SIGHUP into a callback on the user-interface thread. The signal
 * handler writes one byte into a non-blocking pipe. A socket notifier on the pipe's read end
 * drains it and runs the callback from the event loop.
 */
#include "app/ShutdownSignals.h"

#include <csignal>
#include <fcntl.h>
#include <QSocketNotifier>
#include <unistd.h>

namespace orvel {
namespace {

int gPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe.
void onUnixSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(gPipe[1], &byte, 1);
}

} // namespace

ShutdownSignals::ShutdownSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // The pipe is created once per process and shared by later instances. If pipe2 fails, neither
    // the notifier nor the handlers are installed.
    if (gPipe[0] < 0 && pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // Reads until the non-blocking pipe is empty, so signals that arrive together cause a
        // single callback and the notifier does not fire again for stale bytes.
        while (read(gPipe[0], buf, sizeof buf) > 0) {
        }
        if (onSignal_)
            onSignal_();
    });
    struct sigaction sa {};
    sa.sa_handler = onUnixSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

ShutdownSignals::~ShutdownSignals() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

} // namespace orvel
