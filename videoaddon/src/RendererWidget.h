#pragma once
// The widget a stream's picture is drawn in: a child filling the window handed over (or placed
// by VEXOM_ChannelResizeWindow), or a full-screen window of its own. It only draws the surface's
// front buffer; mouse and keys go through to the window below it, as the application expects of
// its own window. GUI thread only.
#include "Surface.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvel::vexom {

class RendererWidget : public QWidget {
public:
    // `changed` is called when the size the picture must be made for changes (or the widget is
    // shown or hidden).
    RendererWidget(QWidget* parent, std::shared_ptr<Surface> surface,
                   std::function<void()> changed);
    ~RendererWidget() override;

    const std::shared_ptr<Surface>& surface() const { return surface_; }
    // Full screen: the widget leaves its window for a top-level window covering the screen.
    void setFullScreenMode(bool on);
    bool fullScreenMode() const { return fullScreen_; }
    QWidget* home() const { return home_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void noteSize();
    std::shared_ptr<Surface> surface_;
    std::function<void()> changed_;
    QPointer<QWidget> home_;
    QRect homeGeometry_;
    bool fullScreen_ = false;
};

} // namespace orvel::vexom
