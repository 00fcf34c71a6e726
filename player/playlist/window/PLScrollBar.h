#pragma once
// TPLScrollBar: the playlist's skinned scroll bar: a track picture stretched over the bar and a
// thumb picture whose height is the thumb height.
#include <functional>
#include <QImage>
#include <QWidget>

namespace orvel {

class TPLScrollBar : public QWidget {
    Q_OBJECT
public:
    explicit TPLScrollBar(QWidget* parent = nullptr);

    void SetPictures(const QImage& thumb, const QImage& track);
    void SetPosition(int v);
    void SetMax(int v);
    int Position() const { return position_; }
    int Max() const { return max_; }
    int ThumbTop() const { return thumbTop_; }
    // Called on user drags only.
    std::function<void(int position)> onChange;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    int range() const { return std::max(0, height() - thumbHeight_); }
    int pixelToPosition(int px) const;
    int positionToPixel(int pos) const;
    void drag(double y);

    QImage thumb_, track_;
    int thumbHeight_ = 0;
    int thumbTop_ = 0;
    int position_ = 0;
    int max_ = 10;
    bool pressed_ = false;
};

} // namespace orvel
