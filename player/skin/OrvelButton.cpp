/*
 * An image button that shows one frame of a horizontal strip, chosen by hover, press and, for
 * toggle buttons, State. showFrame records the frame index and paintEvent cuts that frame from the
 * strip; Repaint resizes the widget to one frame and returns to the normal frame. A release inside
 * a toggle button flips State between 1 and 2 before OnClick is emitted.
 */
#include "skin/OrvelButton.h"

#include "skin/SkinImage.h"
#include "skin/SkinModule.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvel::skin {

TOrvelButton::TOrvelButton(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int TOrvelButton::frameWidth() const {
    // Example: a push strip 92 pixels wide gives 92 / 4 = 23 per frame.
    return roundEven(strip_.width() / double(frameCount()));
}

void TOrvelButton::fitSize() {
    const QSize size(frameWidth(), strip_.height());
    if (this->size() != size)
        resize(size);
}

void TOrvelButton::SetImage(const QImage& strip) {
    strip_ = strip.convertToFormat(QImage::Format_RGB32);
    Repaint();
}

void TOrvelButton::LoadImage(const SkinResourceModule& module, const QString& name) {
    SetImage(module.bitmap(name));
}

void TOrvelButton::SetState(int n) {
    if (n == 1 || n == 2)
        State = n;
    Repaint();
}

int TOrvelButton::normalFrame() const {
    if (!Toggle)
        return 0;
    // A State other than 1 or 2 gives -1, for which paintEvent draws nothing.
    return State == 1 ? 0 : State == 2 ? 3 : -1;
}
int TOrvelButton::overFrame() const {
    if (!Toggle)
        return 1;
    return State == 1 ? 1 : State == 2 ? 4 : -1;
}
int TOrvelButton::pressedFrame() const {
    if (!Toggle)
        return 2;
    return State == 1 ? 2 : State == 2 ? 5 : -1;
}

void TOrvelButton::Repaint() {
    fitSize();
    showFrame(normalFrame());
}

void TOrvelButton::showFrame(int frame) {
    shown_ = frame;
    update();
}

void TOrvelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (shown_ < 0 || strip_.isNull())
        return;
    const int fw = frameWidth();
    const int left = shown_ * fw;
    // The last frame of a toggle strip runs to the strip's right edge.
    const int right = (Toggle && shown_ == 5) ? strip_.width() : left + fw;
    p.drawImage(QPoint(0, 0), strip_, QRect(left, 0, right - left, strip_.height()));
}

void TOrvelButton::enterEvent(QEnterEvent*) {
    showFrame(overFrame());
}

void TOrvelButton::leaveEvent(QEvent*) {
    showFrame(normalFrame());
}

void TOrvelButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton)
        return;
    showFrame(pressedFrame());
}

void TOrvelButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton)
        return;
    const QPointF p = e->position();
    // Positions are widget-local, so the widget's own rectangle is the test.
    if (!(p.x() >= 0 && p.x() < width() && p.y() >= 0 && p.y() < height()))
        return; // released outside: no click, the pressed frame stays
    if (!Toggle) {
        // Repaint below replaces this frame with the normal frame of the new state: a toggle
        // clicked in State 1 ends on frame 3.
        showFrame(1);
    } else if (State == 1) {
        showFrame(2);
        State = 2;
    } else if (State == 2) {
        showFrame(5);
        State = 1;
    }
    // Emitted after State flips, so handlers read the new state.
    emit OnClick();
    Repaint();
}

} // namespace orvel::skin
