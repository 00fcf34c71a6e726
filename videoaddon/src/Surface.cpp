/*
 * Hands pictures from the presenting thread to the GUI thread through two QImages swapped under a
 * mutex. The presenting thread reads targetSize, fills backBuffer, then present() swaps the
 * buffers and, if a widget is attached and no repaint is pending, writes once to the eventfd.
 * paint() clears both flags and draws the front buffer with black bands around it. A picture
 * replaced before any paint increments unpainted_.
 */
#include "Surface.h"

#include <QPainter>
#include <QWidget>

#include <sys/eventfd.h>
#include <unistd.h>

namespace orvel::vexom {

QSize Surface::targetSize() const {
    std::lock_guard<std::mutex> lock(m_);
    // Without a widget the size is 0x0, whatever size was set last.
    return widget_ ? target_ : QSize();
}

QImage& Surface::backBuffer(QSize size) {
    // Only the presenting thread touches back_ outside the lock; present() swaps under it.
    if (back_.size() != size)
        back_ = QImage(size, QImage::Format_RGB32);
    return back_;
}

void Surface::present(QRect placement) {
    std::lock_guard<std::mutex> lock(m_);
    std::swap(front_, back_);
    frontPlace_ = placement;
    // fresh_ still set means the previous front was never painted, so it is counted as lost.
    if (fresh_)
        ++unpainted_;
    fresh_ = true;
    // updatePosted_ merges wakes: several presents between two paints write to the eventfd only
    // once.
    if (widget_ && !updatePosted_ && wake_ >= 0) {
        updatePosted_ = true;
        const uint64_t one = 1;
        (void)!::write(wake_, &one, sizeof one);
    }
}

// Non-blocking, so takeWake never stalls the GUI thread; if eventfd fails, wake_ stays negative
// and no wakes are sent.
Surface::Surface() : wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Surface::~Surface() {
    if (wake_ >= 0)
        ::close(wake_);
}

void Surface::takeWake() {
    uint64_t count = 0;
    (void)!::read(wake_, &count, sizeof count);
}

void Surface::attach(QWidget* widget) {
    std::lock_guard<std::mutex> lock(m_);
    widget_ = widget;
    // A newly attached widget has no repaint pending yet.
    updatePosted_ = false;
}

void Surface::detach() {
    std::lock_guard<std::mutex> lock(m_);
    widget_ = nullptr;
}

void Surface::setTargetSize(QSize size) {
    std::lock_guard<std::mutex> lock(m_);
    target_ = size;
}

void Surface::paint(QPainter& painter, qreal devicePixelRatio) {
    std::lock_guard<std::mutex> lock(m_);
    updatePosted_ = false;
    fresh_ = false;
    // The placement is in device pixels; dividing by the ratio gives the painter's logical units,
    // e.g. 1920 at ratio 2 becomes 960.
    const QRectF place(frontPlace_.x() / devicePixelRatio, frontPlace_.y() / devicePixelRatio,
                       frontPlace_.width() / devicePixelRatio,
                       frontPlace_.height() / devicePixelRatio);
    const QRectF all = painter.window();
    // Black around the picture (letter box), drawn as up to four bands so the picture itself
    // is drawn only once.
    const QColor black(0, 0, 0);
    if (front_.isNull() || place.isEmpty()) {
        painter.fillRect(all, black);
        return;
    }
    painter.fillRect(QRectF(all.left(), all.top(), all.width(), place.top() - all.top()), black);
    painter.fillRect(QRectF(all.left(), place.bottom(), all.width(), all.bottom() - place.bottom()),
                     black);
    painter.fillRect(QRectF(all.left(), place.top(), place.left() - all.left(), place.height()),
                     black);
    painter.fillRect(
        QRectF(place.right(), place.top(), all.right() - place.right(), place.height()), black);
    // Drawn unscaled when the picture's pixels map one to one; otherwise scaled into place.
    if (devicePixelRatio == 1.0 && front_.size() == frontPlace_.size())
        painter.drawImage(place.topLeft(), front_);
    else
        painter.drawImage(place, front_);
}

} // namespace orvel::vexom
