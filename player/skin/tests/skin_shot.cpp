// Shows the four skinned windows in a skin at fixed places, for screenshots under Xvfb:
//   skin_shot default SKIN_IMAGE READY_FILE
//   skin_shot winamp SKIN_IMAGE FOLDER READY_FILE   (the default skin first, as at start-up)
// Writes READY_FILE once everything is shown and painted, then runs until killed.
#include "mainwindow/PlayerMain.h"
#include "playlist/window/PlaylistForm.h"
#include "skin/SkinLoader.h"
#include "skin/WinampSkin.h"
#include "sound/EqualizerForm.h"
#include "vis/VisForm.h"

#include <cstdio>
#include <QApplication>
#include <QFile>
#include <QTimer>

using namespace orvel;

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5)
        return 2;
    const char* readyFile = argv[argc - 1];
    QApplication app(argc, argv);
    TPlayerMain main;
    TEqualizerForm eq;
    TPlaylistForm pl;
    TVis vis;
    main.Repeatbtn->State = 2; // repeat on, shuffle off: both looks show
    eq.EkImgBtn8->State = 2;
    skin::SkinTargets targets = main.skinTargets(&eq, &pl, &vis);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    skin::SkinLoadResult result;
    QFile f(QString::fromLocal8Bit(argv[2]));
    if (!f.open(QIODevice::ReadOnly))
        return 3;
    result = skin::LoadDefaultSkin(targets, f.readAll());
    if (result && mode == QLatin1String("winamp"))
        result = skin::LoadWinampSkin(targets, QString::fromLocal8Bit(argv[3]));
    if (!result) {
        std::fprintf(stderr, "skin failed at step %d: %s\n", result.step, qPrintable(result.error));
        return 4;
    }
    main.OrvelMain1->SetProgress(QStringLiteral("0342"));
    main.scroll->SetTitle(QStringLiteral("Orvel - Default skin"));
    main.vsslider1->SetValue(70);
    main.bar->SetValue(35);
    for (int i = 0; i < 18; ++i)
        eq.bands[i]->SetValue((i * 7) % 21 - 10);
    eq.Preamp->SetValue(-4);
    pl.tabNames << QStringLiteral("Rock") << QStringLiteral("Jazz");
    pl.resize(std::max(349, pl.skin.pltop.width()), 232);
    main.move(10, 10);
    eq.move(mode == QLatin1String("winamp") ? 300 : 220, 10);
    pl.move(10, 240);
    vis.move(400, 240);
    main.show();
    eq.show();
    pl.show();
    vis.show();
    pl.relayout();
    QTimer::singleShot(1500, [&] {
        QFile ready(QString::fromLocal8Bit(readyFile));
        ready.open(QIODevice::WriteOnly);
    });
    return app.exec();
}
