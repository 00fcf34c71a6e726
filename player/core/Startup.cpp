/*
 * Starts the player by building the Qt application, showing the main window and returning the
 * event loop's exit code.
 */
#include "core/Startup.h"

#include "core/PlayerMain.h"

#include <QApplication>

namespace orvel {

int runPlayer(int argc, char** argv) {
    QApplication app(argc, argv);
    TPlayerMain main;
    main.show();
    return app.exec();
}

} // namespace orvel
