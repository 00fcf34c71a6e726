#pragma once
// The splash window shown while the player starts: borderless, centred on the desktop, 320 x 123
// pixels, the companion library's "SPLASH" picture with a line of status text.
#include <QImage>
#include <QString>
#include <QWidget>

namespace orvel {

class TSplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit TSplashWindow(const QImage& picture, QWidget* parent = nullptr);
    // Shows `text` and repaints at once (start-up runs before the event loop).
    void setStatus(const QString& text);
    QString status() const { return status_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QString status_;
};

} // namespace orvel
