#pragma once
// The crash log: an error that reaches the event loop (or the top of a thread) is written to
// debug.log in the data folder, replacing the file: line 1 is the class name of the object that
// raised it followed by " - ", line 2 the message. Nothing is shown and the program goes on.
#include <exception>
#include <QApplication>
#include <string>

namespace orvel {

// Writes the two lines. Never throws.
void writeDebugLog(const std::string& className, const std::string& message) noexcept;

// Writes the current exception (call from a catch block) with `className` as its source.
void logCurrentException(const std::string& className) noexcept;

// The application object: every exception thrown by an event handler is caught here and logged.
class OrvelApplication : public QApplication {
    Q_OBJECT
public:
    OrvelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs `body`; an exception escaping it is logged under `className` (thread entries use this).
template <class F> void runLogged(const char* className, F&& body) noexcept {
    try {
        body();
    } catch (...) {
        logCurrentException(className);
    }
}

} // namespace orvel
