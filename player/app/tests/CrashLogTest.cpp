/*
 * Checks that an exception escaping a Qt event handler, or a body run through runLogged, is
 * written to debug.log in the program folder, replacing any earlier report, and that the event
 * loop goes on to handle later events. The program folder is pointed at a temporary directory
 * first so the log lands there, and it is cleared at the end.
 */
#include "app/CrashLog.h"

#include "orvel/platform/Paths.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <stdexcept>

namespace {

// Its User event throws and its User+1 event is counted, so the test can tell whether the loop
// survived the first one.
class TPlayerMain : public QObject {
    Q_OBJECT
public:
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Access violation at address 0000");
        if (e->type() == QEvent::User + 1) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(CrashLog, AnExceptionInAHandlerIsLoggedAndTheProgramGoesOn) {
    orvel::testing::TempDir dir;
    orvel::platform::setProgramFolder(dir.path().string());
    dir.write("debug.log", "an older report\nwith more lines\nthan this one\n");
    int argc = 1;
    char name[] = "orvel";
    char* argv[] = {name, nullptr};
    orvel::OrvelApplication app(argc, argv);

    TPlayerMain window;
    QCoreApplication::postEvent(&window, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&window, new QEvent(QEvent::Type(QEvent::User + 1)));
    // Quits the loop after the two posted events, queued before this timer, have had their turn.
    QTimer::singleShot(50, &app, &QCoreApplication::quit);
    app.exec();

    EXPECT_EQ(window.handled, 1) << "events after the failure are still handled";
    EXPECT_EQ(orvel::testing::readFile(dir.file("debug.log")),
              "TPlayerMain - \nAccess violation at address 0000\n");

    // Thread entries log the same way.
    orvel::runLogged("TPlaylistThread", [] { throw 42; });
    EXPECT_EQ(orvel::testing::readFile(dir.file("debug.log")),
              "TPlaylistThread - \nException of type int\n");
    orvel::platform::setProgramFolder({});
}

#include "CrashLogTest.moc"
