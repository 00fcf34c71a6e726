/*
 * Writes the debug log and names whatever exception is current. It also wraps Qt's event dispatch,
 * so an exception from any handler is caught and logged under the receiver's class name and the
 * program keeps running.
 */
#include "app/CrashLog.h"

#include "orvel/platform/AtomicFile.h"
#include "orvel/platform/Paths.h"

#include <cxxabi.h>
#include <memory>
#include <QMetaObject>
#include <typeinfo>

namespace orvel {
namespace {

// "orvel::TPlayerMain" -> "TPlayerMain": the window classes are known by their own names.
std::string withoutNamespace(const std::string& name) {
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

} // namespace

void writeDebugLog(const std::string& className, const std::string& message) noexcept {
    try {
        // Writes the whole file anew, so only the latest error is kept.
        platform::writeFileAtomically(platform::debugLogFile(),
                                      className + " - \n" + message + "\n");
    } catch (...) {
        // Nowhere left to report to.
    }
}

void logCurrentException(const std::string& className) noexcept {
    try {
        // Rethrows the exception being handled, so this must only be called from inside a catch
        // block.
        throw;
    } catch (const std::exception& e) {
        writeDebugLog(className, e.what());
    } catch (...) {
        // Not a standard exception: name its type, which is all there is to say.
        const std::type_info* type = abi::__cxa_current_exception_type();
        std::string name = type ? type->name() : "unknown";
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> demangled(
            abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
        if (status == 0 && demangled)
            name = demangled.get();
        writeDebugLog(className, "Exception of type " + name);
    }
}

OrvelApplication::OrvelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OrvelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Qt's class name includes the namespace, so "orvel::TPlayerMain" is logged as
        // "TPlayerMain".
        const char* name = receiver ? receiver->metaObject()->className() : "TApplication";
        logCurrentException(withoutNamespace(name));
        // Reports the event as not handled.
        return false;
    }
}

} // namespace orvel
