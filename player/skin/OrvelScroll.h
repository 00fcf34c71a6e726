#pragma once
// TOrvelScroll: the scrolling title. Endless copies of the title, 20 pixels apart, move one pixel
// every 20 ms after a pause of about a second; the user can drag them either way; notices show
// centred for a moment.
#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace orvel::skin {

class SkinResourceModule;

class TOrvelScroll : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Leftward, Rightward };

    explicit TOrvelScroll(QWidget* parent = nullptr);

    QString TitleText = QStringLiteral("Orvel Media Player");
    Direction ScrollDirection = Direction::Leftward;

    void SetTitle(const QString& text);
    void ShowNotice(const QString& text);
    void SetTitleFont(const QFont& font, const QColor& color);
    // Background from bitmap "scroll"; SkinError when the module lacks it.
    void LoadBackground(const SkinResourceModule& module);
    void SetBackground(const QImage& background);

    // One timer step (public for tests).
    void tick();
    int pauseCounter() const { return pause_; }
    // Left edge of the copy nearest the control's left edge (0 or negative).
    int phase() const { return phase_; }
    // What the control shows.
    const QImage& buffer() const { return buffer_; }
    int period() const;
    QTimer& timer() { return timer_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void drawTitle();
    void normalisePhase();

    // One copy of the title and the gap after it, drawn once for each title, font, colour and
    // height: the scrolling only moves copies of it, so text is laid out once, not every step.
    struct Strip {
        QString text;
        QFont font;
        QColor color;
        int height = -1;
        int period = 1;
        QImage image;
    };
    const Strip& strip() const;
    mutable Strip strip_;

    QImage background_;
    QImage buffer_;
    QFont font_;
    QColor color_ = Qt::white;
    QTimer timer_;
    int phase_ = 0;
    int pause_ = 0;
    bool startAtOnce_ = true;
    bool dragging_ = false;
    int pressX_ = 0;
    int pressPhase_ = 0;
};

} // namespace orvel::skin
