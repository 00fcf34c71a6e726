#pragma once
// Where a stream's picture goes: a double-buffered image shared by the presenting thread, which
// converts each shown picture into the back buffer, and the renderer widget, which draws the
// front buffer when Qt paints it. The widget may go away at any time (its window is closed); the
// presenting thread then just keeps converting into nothing.
#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <mutex>

class QPainter;
class QWidget;

namespace orvel::vexom {

class Surface {
public:
    Surface();
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // ---- presenting thread ----
    // The widget's size in device pixels (0x0 while there is no widget or it is hidden).
    QSize targetSize() const;
    // The back buffer, made `size` (allocated only when the size changes).
    QImage& backBuffer(QSize size);
    // The back buffer becomes the front, drawn at `placement` (widget device pixels; the rest
    // is black); the widget is asked to repaint.
    void present(QRect placement);
    // Pictures replaced before the widget drew them.
    uint64_t unpainted() const { return unpainted_.load(); }

    // ---- GUI thread ----
    // Readable when the widget should repaint (an eventfd: waking the GUI thread this way
    // allocates nothing per picture). The widget reads it with takeWake().
    int wakeDescriptor() const { return wake_; }
    void takeWake();
    void attach(QWidget* widget);
    void detach();
    void setTargetSize(QSize size);
    void paint(QPainter& painter, qreal devicePixelRatio);

private:
    mutable std::mutex m_;
    QWidget* widget_ = nullptr;
    QSize target_;
    QImage front_, back_;
    QRect frontPlace_;
    bool fresh_ = false;        // front not yet drawn
    bool updatePosted_ = false; // a repaint is on its way to the widget
    std::atomic<uint64_t> unpainted_{0};
    int wake_ = -1;
};

} // namespace orvel::vexom
