/*
 * The bar keeps a logical position in 0..max_ and the thumb's pixel top in 0..range(), converting
 * each into the other by proportional scaling. range() is the bar height minus the thumb height.
 * The setters move the thumb without calling onChange; only mouse drags reach it. Picture changes
 * and resizes recompute the pixel top from the position, so the position survives them.
 */
#include "playlist/window/PLScrollBar.h"

#include <cmath>
#include <QMouseEvent>
#include <QPainter>

namespace orvel {

TPLScrollBar::TPLScrollBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPLScrollBar::SetPictures(const QImage& thumb, const QImage& track) {
    thumb_ = thumb;
    track_ = track;
    thumbHeight_ = thumb.height();
    resize(track.width(), height());
    thumbTop_ = positionToPixel(position_);
    update();
}

int TPLScrollBar::pixelToPosition(int px) const {
    if (max_ == 0 || range() == 0)
        return 0;
    // Maps a pixel top to a position. Example: range 100, max 10, px 37 gives 3.7, rounded to 4.
    return static_cast<int>(std::nearbyint(double(px) / range() * max_));
}

int TPLScrollBar::positionToPixel(int pos) const {
    if (max_ == 0)
        return 0;
    // Maps a position to a pixel top. Example: range 100, max 10, pos 4 gives 40 px.
    return static_cast<int>(std::nearbyint(double(range()) / max_ * pos));
}

void TPLScrollBar::SetPosition(int v) {
    if (v == position_)
        return;
    position_ = std::clamp(v, 0, max_);
    thumbTop_ = positionToPixel(position_);
    update();
}

void TPLScrollBar::SetMax(int v) {
    max_ = std::max(0, v);
    position_ = pixelToPosition(thumbTop_);
    update();
}

void TPLScrollBar::resizeEvent(QResizeEvent*) {
    thumbTop_ = positionToPixel(position_);
}

void TPLScrollBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!track_.isNull())
        p.drawImage(rect(), track_);
    if (!thumb_.isNull())
        p.drawImage(0, thumbTop_, thumb_);
}

void TPLScrollBar::drag(double y) {
    // The thumb's centre follows the pointer. Example: thumb height 20 and y 57 give top 47, which
    // is then clamped to 0..range().
    const int top = std::clamp(static_cast<int>(y) - thumbHeight_ / 2, 0, range());
    position_ = pixelToPosition(top);
    thumbTop_ = positionToPixel(position_); // snapped to the nearest position
    if (onChange)
        onChange(position_);
    update();
}

void TPLScrollBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    // pressed_ limits moves to drags that started on this bar with the left button.
    pressed_ = true;
    drag(e->position().y());
}

void TPLScrollBar::mouseMoveEvent(QMouseEvent* e) {
    if (pressed_ && (e->buttons() & Qt::LeftButton))
        drag(e->position().y());
}

void TPLScrollBar::mouseReleaseEvent(QMouseEvent*) {
    pressed_ = false;
    // On release the position is read back from the snapped thumb top.
    position_ = pixelToPosition(thumbTop_);
    update();
}

} // namespace orvel
