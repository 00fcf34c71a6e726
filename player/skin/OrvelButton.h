#pragma once
// TOrvelButton: an image button cut from a strip of frames. A push button has four frames
// (normal, pointer over, pressed, unused); a toggle button six, two states of three each.
#include <QImage>
#include <QWidget>

namespace orvel::skin {

class SkinResourceModule;

class TOrvelButton : public QWidget {
    Q_OBJECT
public:
    explicit TOrvelButton(QWidget* parent = nullptr);

    // false: four-frame push button; true: six-frame two-state button. Set by the owning window.
    bool Toggle = false;
    // Which half of a toggle strip is current (1 or 2); push buttons ignore it.
    int State = 1;

    // The strip becomes a copy of `strip`; the size is one frame; repaint.
    void SetImage(const QImage& strip);
    // The strip from bitmap `name` of `module`; SkinError when it is missing (nothing changes).
    void LoadImage(const SkinResourceModule& module, const QString& name);
    // n of 1 or 2 becomes State (any other n is ignored); repaints either way.
    void SetState(int n);

    int frameCount() const { return Toggle ? 6 : 4; }
    int frameWidth() const;
    const QImage& strip() const { return strip_; }
    // The frame on screen (-1: nothing), for tests and the screenshot tools.
    int shownFrame() const { return shown_; }
    // Shows the state's normal frame, as every full repaint does.
    void Repaint();

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int normalFrame() const;
    int overFrame() const;
    int pressedFrame() const;
    void showFrame(int frame);
    void fitSize();

    QImage strip_;
    int shown_ = 0;
};

} // namespace orvel::skin
