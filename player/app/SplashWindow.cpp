/*
 * Draws the start-up splash. It shows the given picture stretched to the fixed 320 x 123 size, or
 * a dark card with the program name when the picture is null. In both cases the current status
 * line is drawn at the bottom left.
 */
#include "app/SplashWindow.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

namespace orvel {

TSplashWindow::TSplashWindow(const QImage& picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(picture) {
    setObjectName(QStringLiteral("TSplashWindow"));
    setFixedSize(320, 123);
    if (const QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres the window on the primary screen's full geometry. Without a screen the window
        // keeps its default position.
        move(area.center() - rect().center());
    }
}

void TSplashWindow::setStatus(const QString& text) {
    status_ = text;
    // repaint paints immediately instead of queuing an update. processEvents, with user input
    // excluded, lets the window system show the result while start-up is still blocking the event
    // loop.
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) {
        p.drawImage(rect(), picture_);
    } else {
        // No picture in the library: a plain card in the default skin's colours.
        p.fillRect(rect(), QColor(0x1B, 0x1E, 0x24));
        p.setPen(QColor(0x4F, 0xC3, 0xF7));
        QFont title = font();
        title.setPointSize(18);
        title.setBold(true);
        p.setFont(title);
        p.drawText(rect().adjusted(0, 0, 0, -30), Qt::AlignCenter, QStringLiteral("Orvel"));
    }
    p.setFont(font());
    p.setPen(QColor(0xE0, 0xE0, 0xE0));
    // The status text sits 8 pixels in from each side and 6 pixels above the bottom edge.
    p.drawText(rect().adjusted(8, 0, -8, -6), Qt::AlignLeft | Qt::AlignBottom, status_);
}

} // namespace orvel
