// A window whose child carries a tool tip, with the skinned hint window installed, for the tests
// under Xvfb:   hint_shot READY_FILE
// The hint's two colours are one flat colour (#C81E64), so a screenshot finds it exactly. Writes
// READY_FILE once the window shows, then runs until killed.
#include "skin/HintWindow.h"
#include "skin/SkinLoader.h"

#include <cstdio>
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const char* readyFile = argv[1];
    QApplication app(argc, argv);
    orvel::skin::InstallHintWindow(app);
    auto& colours = orvel::skin::skinState().colours;
    colours.Hint1 = colours.Hint2 = QColor(0xC8, 0x1E, 0x64);

    QWidget window;
    window.setWindowTitle(QStringLiteral("hint-shot"));
    // No window manager runs under Xvfb to activate the window, and Qt shows tips only in an
    // active window unless asked otherwise.
    window.setAttribute(Qt::WA_AlwaysShowToolTips);
    window.setGeometry(100, 100, 400, 300);
    QWidget tipped(&window);
    tipped.setGeometry(50, 50, 100, 60);
    tipped.setToolTip(QStringLiteral("Play the current track"));
    window.show();
    QTimer::singleShot(500, [&] {
        if (FILE* f = std::fopen(readyFile, "w"))
            std::fclose(f);
    });
    return app.exec();
}
