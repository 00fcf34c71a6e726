#pragma once
// TOrvelSlider and TOrvelSliderVertical: sliders drawn from a ruler (the empty track), a
// progress picture (the filled track) and a thumb, all keyed on fuchsia.
#include <QImage>
#include <QWidget>

namespace orvel::skin {

class SkinResourceModule;

// What both sliders share: the value, its range, seek mode and the pictures.
class TOrvelSliderBase : public QWidget {
    Q_OBJECT
public:
    int Value = 0;
    int Min = 0;
    int Max = 100;
    // A drag moves PendingValue instead of Value; Value is committed on release.
    bool SeekMode = false;
    int PendingValue = 0;
    bool Dragging = false;

    const QImage& ruler() const { return ruler_; }
    const QImage& progress() const { return progress_; }
    const QImage& thumb() const { return thumb_; }
    // The picture as painted (for tests).
    QImage rendered();

    // Bitmaps `rulerName`, `thumbName`, `progressName` of `module`; SkinError when one is missing.
    void LoadImages(const SkinResourceModule& module, const QString& rulerName,
                    const QString& thumbName, const QString& progressName);
    virtual void SetImages(const QImage& ruler, const QImage& thumb, const QImage& progress) = 0;
    virtual void SetValue(int v) = 0;

signals:
    void OnChange();
    void OnChange2();

protected:
    explicit TOrvelSliderBase(QWidget* parent);
    void paintEvent(QPaintEvent*) override;
    virtual void render(QImage& buffer) = 0;
    bool onChange2Assigned() const;
    // Position of `pos` along the travel (0 .. extent) as a clamped, rounded value.
    int valueAt(double pos, double extent) const;

    QImage ruler_, progress_, thumb_;
};

class TOrvelSlider : public TOrvelSliderBase {
    Q_OBJECT
public:
    explicit TOrvelSlider(QWidget* parent = nullptr);
    void SetImages(const QImage& ruler, const QImage& thumb, const QImage& progress) override;
    void SetValue(int v) override;
    // Where the thumb's left edge is drawn for `value`.
    int thumbX(int value) const;

protected:
    void render(QImage& buffer) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
};

// Min lies at the top of the travel, Max at the bottom; the filled part lies below the thumb.
class TOrvelSliderVertical : public TOrvelSliderBase {
    Q_OBJECT
public:
    explicit TOrvelSliderVertical(QWidget* parent = nullptr);
    void SetImages(const QImage& ruler, const QImage& thumb, const QImage& progress) override;
    void SetValue(int v) override;
    int thumbY(int value) const;

protected:
    void render(QImage& buffer) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void pointerValue(double y);
};

} // namespace orvel::skin
