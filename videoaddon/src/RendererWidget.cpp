/*
 * Shows a Surface's picture in a Qt widget and keeps the surface told the device-pixel size to
 * render for. The constructor ties the surface's wake descriptor to a repaint, so a present() on
 * the presenting thread becomes an update() here, and paintEvent hands the painter to
 * Surface::paint. Resize and show report the new size through noteSize, which also calls the
 * changed callback; hide reports an empty size. Full-screen mode reparents the widget to a
 * top-level window and later puts it back at its saved geometry.
 */
#include "RendererWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>

namespace orvel::vexom {

RendererWidget::RendererWidget(QWidget* parent, std::shared_ptr<Surface> surface,
                               std::function<void()> changed)
    : QWidget(parent), surface_(std::move(surface)), changed_(std::move(changed)), home_(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    // A negative descriptor means the surface has no eventfd; the widget then repaints only on
    // Qt's own paint events.
    if (surface_->wakeDescriptor() >= 0) {
        auto* notifier = new QSocketNotifier(surface_->wakeDescriptor(), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            // Draining the eventfd first resets it, so a later present() can make it readable
            // again.
            surface_->takeWake();
            update();
        });
    }
    surface_->attach(this);
}

RendererWidget::~RendererWidget() {
    surface_->detach();
}

void RendererWidget::noteSize() {
    const qreal dpr = devicePixelRatioF();
    // E.g. a 640x360 widget at ratio 1.5 asks for 960x540; a hidden widget asks for 0x0.
    const QSize device =
        isVisible() ? QSize(qRound(width() * dpr), qRound(height() * dpr)) : QSize();
    surface_->setTargetSize(device);
    if (changed_)
        changed_();
}

void RendererWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    surface_->paint(painter, devicePixelRatioF());
}

void RendererWidget::resizeEvent(QResizeEvent*) {
    noteSize();
}

void RendererWidget::showEvent(QShowEvent*) {
    noteSize();
}

void RendererWidget::hideEvent(QHideEvent*) {
    surface_->setTargetSize(QSize());
}

void RendererWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only reached in full screen (in a window the clicks go to the window below).
    if (fullScreen_)
        setFullScreenMode(false);
    event->accept();
}

void RendererWidget::setFullScreenMode(bool on) {
    if (on == fullScreen_)
        return;
    fullScreen_ = on;
    if (on) {
        // Saved before reparenting, because the top-level window's geometry replaces it.
        homeGeometry_ = geometry();
        setParent(nullptr);
        // A full-screen window has no window below it to pass clicks to, so it takes them; a
        // double click leaves full screen.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        setWindowFlag(Qt::FramelessWindowHint);
        showFullScreen();
    } else {
        setParent(home_);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(homeGeometry_);
        if (home_)
            show();
    }
    noteSize();
}

} // namespace orvel::vexom
