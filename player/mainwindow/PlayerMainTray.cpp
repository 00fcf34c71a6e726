// The notification-area icon, minimising and restoring the player.
#include "mainwindow/PlayerMain.h"
#include "mainwindow/WindowSystem.h"
#include "playlist/window/PlaylistForm.h"
#include "sound/EqualizerForm.h"
#include "vis/VisForm.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>
#include <utility>

namespace orvel {

namespace {

// The player's icon: a play sign on a round blue face.
QIcon PlayerIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2C, 0x96, 0xED));
        p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
        QPainterPath play;
        play.moveTo(size * 0.38, size * 0.27);
        play.lineTo(size * 0.76, size * 0.5);
        play.lineTo(size * 0.38, size * 0.73);
        play.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(play);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

void TPlayerMain::createTray() {
    setWindowIcon(PlayerIcon());
    tray = new QSystemTrayIcon(PlayerIcon(), this);
    tray->setObjectName(QStringLiteral("tray"));
    tray->setToolTip(QStringLiteral("Orvel Media Player"));
    tray->setContextMenu(AdvPopupMenu1);
    connect(tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            TrayClick();
    });
}

// 0 "Taskbar and Tray": taskbar button and icon; 1 "Only Taskbar": no icon; 2 "Only Tray": no
// taskbar button. Where the desktop has no notification area the taskbar button stays, since it
// is then the only way back to a minimised player.
void TPlayerMain::ApplyTrayMode(int mode) {
    trayMode_ = mode >= 0 && mode <= 2 ? mode : 0;
    tray->setVisible(trayMode_ != 1);
    SetSkipTaskbar(this, trayMode_ == 2 && QSystemTrayIcon::isSystemTrayAvailable());
}

void TPlayerMain::TrayClick() {
    // A click on the icon of a player that is out of sight brings it back (also after a plain
    // minimise, where a second minimise would do nothing); otherwise the player goes away.
    if (trayHidden_ || !isVisible() || isMinimized())
        Restore();
    else
        MinimizeApplication();
}

void TPlayerMain::MinimizeApplication() {
    if (trayMode_ == 2 && QSystemTrayIcon::isSystemTrayAvailable()) {
        hideIntoTray();
        return;
    }
    // Without a notification area the player never hides itself: it minimises.
    hideOthers();
    showMinimized();
}

// The player's other windows go and come back with the main window.
void TPlayerMain::hideOthers() {
    QList<QWidget*> others{links_.playlistWindow, links_.equalizerWindow, links_.visWindow};
    if (hooks_.videoWindow)
        others.append(hooks_.videoWindow());
    for (QWidget* w : others) {
        if (!w || !w->isVisible())
            continue;
        hiddenWithMain_.append(w);
        if (w == links_.playlistWindow)
            links_.playlistWindow->HideWithMainWindow();
        else
            w->hide();
    }
}

void TPlayerMain::showOthers() {
    const QList<QPointer<QWidget>> others = std::exchange(hiddenWithMain_, {});
    for (const QPointer<QWidget>& w : others) {
        if (!w)
            continue;
        if (w == links_.playlistWindow)
            links_.playlistWindow->ShowWithMainWindow();
        else
            w->show();
    }
}

void TPlayerMain::hideIntoTray() {
    if (trayHidden_ && !isVisible())
        return;
    trayHidden_ = true;
    hideOthers();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
}

void TPlayerMain::Restore() {
    trayHidden_ = false;
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    showOthers();
    raise();
    activateWindow();
}

void TPlayerMain::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange) {
        if (isMinimized() && trayMode_ == 2 && QSystemTrayIcon::isSystemTrayAvailable()) {
            // Minimised by the window system (its taskbar or a key): into the notification area.
            QMetaObject::invokeMethod(this, &TPlayerMain::hideIntoTray, Qt::QueuedConnection);
        } else if (isMinimized()) {
            hideOthers();
        } else if (!trayHidden_ && isVisible()) {
            showOthers(); // brought back by the window system
        }
    }
    QWidget::changeEvent(e);
}

} // namespace orvel
