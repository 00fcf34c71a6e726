#pragma once
// The skinned hint window: every tool tip of the application shows in it, drawn as a vertical
// gradient from the skin's Hint1 (top) to Hint2 (bottom) with light text, a rounded grey frame,
// rounded corners and the window system's drop shadow where it offers one.
//
// Start-up calls, once the QApplication exists and before the windows show their first tip:
//   orvel::skin::InstallHintWindow(app);
// From then on every tool tip (QWidget::setToolTip, item views' tips, QToolTip::showText) is
// drawn by TMyHintWindow; Qt still decides when a tip shows, moves and hides.
#include <QImage>
#include <QString>
#include <QWidget>

class QApplication;

namespace orvel::skin {

class TMyHintWindow : public QWidget {
    Q_OBJECT
public:
    TMyHintWindow();

    // Shows `text` with the window's top-left corner at `rect`'s top-left corner: the window is
    // the text's measured size plus 16 by 10 pixels, shaped as a rounded rectangle, and shown on
    // top without taking the focus. An empty text hides the window.
    void ActivateHint(const QRect& rect, const QString& text);

    const QString& text() const { return text_; }
    // The off-screen picture as last painted (the window's size).
    const QImage& picture() const { return picture_; }

    // The colour of row `y` of a gradient `height` rows high from `top` to `bottom`: each
    // component is top's plus ceil((bottom's - top's) * y / height).
    static QColor gradientRow(const QColor& top, const QColor& bottom, int y, int height);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintPicture();

    QString text_;
    QImage picture_;
};

// Makes TMyHintWindow the application's tool tip window. Calling it again changes nothing.
void InstallHintWindow(QApplication& app);

// The hint window while a tip is showing (or was shown and Qt still keeps the tip), else nullptr.
TMyHintWindow* HintWindow();

} // namespace orvel::skin
