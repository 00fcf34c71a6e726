#pragma once
// Ends the player in order when the session asks it to: SIGTERM (logout, shutdown, `kill`),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away) close the main window on the
// user-interface thread, so the settings and playlists are saved as on any other exit.
#include <functional>
#include <QObject>

class QSocketNotifier;

namespace orvel {

class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    // `onSignal` runs on the user-interface thread each time one of the signals arrives.
    explicit ShutdownSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~ShutdownSignals() override;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace orvel
