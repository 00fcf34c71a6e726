/*
 * Draws and drives the skinned sliders. rendered() starts from a copy of the ruler, and each
 * subclass's render() paints the filled track and the thumb over it; paintEvent just shows that
 * image. Pointer positions become values through valueAt. In SeekMode a drag moves PendingValue
 * and reports it with OnChange2 while Value stays put, and the release commits it through
 * SetValue.
 */
#include "skin/OrvelSlider.h"

#include "skin/SkinImage.h"
#include "skin/SkinModule.h"

#include <algorithm>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>

namespace orvel::skin {

namespace {

// The thumb blended at `opacity` (0..255) with its fuchsia surround left out.
void blendThumb(QImage& target, int x, int y, const QImage& thumb, int opacity) {
    // Forcing alpha to opaque before comparing makes a fuchsia pixel match whatever its alpha
    // byte, and those pixels become fully transparent. At opacity 100 the rest is drawn at about
    // 39%.
    QImage ghost = thumb.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < ghost.height(); ++row) {
        auto* px = reinterpret_cast<QRgb*>(ghost.scanLine(row));
        for (int col = 0; col < ghost.width(); ++col)
            px[col] = (px[col] | 0xFF000000u) == kFuchsia ? 0u : px[col];
    }
    QPainter p(&target);
    p.setOpacity(opacity / 255.0);
    p.drawImage(x, y, ghost);
}

} // namespace

TOrvelSliderBase::TOrvelSliderBase(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
}

void TOrvelSliderBase::LoadImages(const SkinResourceModule& module, const QString& rulerName,
                                  const QString& thumbName, const QString& progressName) {
    // Read all three first, so a missing one leaves the slider as it was.
    const QImage ruler = module.bitmap(rulerName);
    const QImage thumb = module.bitmap(thumbName);
    const QImage progress = module.bitmap(progressName);
    SetImages(ruler, thumb, progress);
}

bool TOrvelSliderBase::onChange2Assigned() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TOrvelSliderBase::OnChange2));
}

// Maps linearly, then clamps and rounds. With Min 0, Max 100 and a 200-pixel extent, position 50
// gives 25 and position 250 gives 100. An empty or inverted range, or no extent, yields Min.
int TOrvelSliderBase::valueAt(double pos, double extent) const {
    if (Max <= Min || extent <= 0)
        return Min;
    const double v = Min + pos * (Max - Min) / extent;
    return roundEven(std::clamp(v, double(Min), double(Max)));
}

QImage TOrvelSliderBase::rendered() {
    if (!ruler_.isNull() && size() != ruler_.size())
        resize(ruler_.size());
    QImage buffer = ruler_.isNull() ? QImage(size(), QImage::Format_RGB32) : ruler_.copy();
    if (!ruler_.isNull())
        render(buffer);
    return buffer;
}

void TOrvelSliderBase::paintEvent(QPaintEvent*) {
    const QImage buffer = rendered();
    QPainter(this).drawImage(0, 0, buffer);
}

// ---- horizontal

TOrvelSlider::TOrvelSlider(QWidget* parent) : TOrvelSliderBase(parent) {}

void TOrvelSlider::SetImages(const QImage& ruler, const QImage& thumb, const QImage& progress) {
    ruler_ = ruler.convertToFormat(QImage::Format_RGB32);
    // The filled track is the ruler with the progress picture painted over it, so render can show
    // its left part up to the thumb.
    progress_ = ruler_.copy();
    {
        QPainter p(&progress_);
        p.drawImage(0, 0, progress.convertToFormat(QImage::Format_RGB32));
    }
    thumb_ = thumb.convertToFormat(QImage::Format_RGB32);
    resize(ruler_.size());
    update();
}

int TOrvelSlider::thumbX(int value) const {
    if (Max <= Min)
        return 0;
    // The thumb's left edge travels from 0 to the ruler width less the thumb width. A 200-pixel
    // ruler, a 20-pixel thumb and Value 50 in 0..100 give 90.
    return roundEven(double(ruler_.width() - thumb_.width()) * (value - Min) / (Max - Min));
}

void TOrvelSlider::render(QImage& buffer) {
    const int x = thumbX(Value);
    if (x > 0) {
        QPainter p(&buffer);
        p.drawImage(QPoint(0, 0), progress_, QRect(0, 0, x, progress_.height()));
    }
    TransparentBlit(buffer, x, 0, thumb_);
    // During a seek drag, a faded copy of the thumb marks PendingValue while the solid thumb stays
    // at Value.
    if (SeekMode && Dragging && Value <= Max)
        blendThumb(buffer, thumbX(PendingValue), 0, thumb_, 100);
}

void TOrvelSlider::SetValue(int v) {
    v = Max < Min ? Min : std::clamp(v, Min, Max);
    // Changes of one step or none raise no OnChange: moving from 50 to 51 is silent.
    const bool counts = std::abs(v - Value) > 1;
    Value = v;
    update();
    // The position bar is moved by the playback timer on every tick; that is no user change.
    if (counts && objectName() != QLatin1String("bar"))
        emit OnChange();
}

void TOrvelSlider::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    Dragging = true;
    const int v = valueAt(e->position().x(), width());
    (SeekMode ? PendingValue : Value) = v;
    // A press emits OnChange only when nothing is connected to OnChange2; otherwise receivers wait
    // for the move or the release.
    if (!onChange2Assigned())
        emit OnChange();
    update();
}

void TOrvelSlider::mouseMoveEvent(QMouseEvent* e) {
    if (!Dragging)
        return;
    const int v = valueAt(e->position().x(), width());
    (SeekMode ? PendingValue : Value) = v;
    if (SeekMode)
        emit OnChange2();
    else
        emit OnChange();
    update();
}

void TOrvelSlider::mouseReleaseEvent(QMouseEvent*) {
    Dragging = false;
    // SetValue clamps the committed value and may emit OnChange itself; the next line emits it
    // again regardless.
    SetValue(SeekMode ? PendingValue : Value);
    emit OnChange();
    update();
}

// ---- vertical

TOrvelSliderVertical::TOrvelSliderVertical(QWidget* parent) : TOrvelSliderBase(parent) {
    Min = -15;
    Max = 15;
}

void TOrvelSliderVertical::SetImages(const QImage& ruler, const QImage& thumb,
                                     const QImage& progress) {
    ruler_ = ruler.convertToFormat(QImage::Format_RGB32);
    progress_ = progress.convertToFormat(QImage::Format_RGB32);
    thumb_ = thumb.convertToFormat(QImage::Format_RGB32);
    resize(ruler_.size());
    update();
}

int TOrvelSliderVertical::thumbY(int value) const {
    if (Max <= Min)
        return 0;
    return roundEven(double(ruler_.height() - thumb_.height()) * (value - Min) / (Max - Min));
}

void TOrvelSliderVertical::render(QImage& buffer) {
    const int h = buffer.height();
    const int y = thumbY(Value);
    // The filled picture is drawn from the thumb's top down to the bottom of the buffer, taking
    // the same rows of the progress picture.
    if (y < h) {
        QPainter p(&buffer);
        p.drawImage(QRect(0, y, progress_.width(), h - y), progress_,
                    QRect(0, y, progress_.width(), std::max(0, progress_.height() - y)));
    }
    if (Value < Min || Value > Max) {
        TransparentBlit(buffer, 0, h, thumb_); // parked below the visible area
    } else if (SeekMode && Dragging && Max > Min) {
        // While seeking, both thumbs are placed by scaling over the full buffer height rather than
        // thumbY's travel. With height 60, range -15..15 and Value 0, the thumb sits at 30.
        TransparentBlit(buffer, 0, roundEven(double(Value - Min) * h / (Max - Min)), thumb_);
        TransparentBlit(buffer, 0, roundEven(double(PendingValue - Min) * h / (Max - Min)), thumb_);
    } else {
        TransparentBlit(buffer, 0, y, thumb_);
    }
}

void TOrvelSliderVertical::SetValue(int v) {
    v = Max < Min ? Min : std::clamp(v, Min, Max);
    const bool counts = std::abs(v - Value) > 1;
    Value = v;
    if (counts)
        emit OnChange();
    update();
}

// Press and move share this step. In SeekMode only PendingValue moves and OnChange2 fires;
// otherwise Value itself changes and OnChange fires on every pointer event.
void TOrvelSliderVertical::pointerValue(double y) {
    const int v = valueAt(y, height());
    if (SeekMode) {
        PendingValue = v;
        emit OnChange2();
    } else {
        Value = v;
        emit OnChange();
    }
    update();
}

void TOrvelSliderVertical::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    Dragging = true;
    pointerValue(e->position().y());
}

void TOrvelSliderVertical::mouseMoveEvent(QMouseEvent* e) {
    if (Dragging)
        pointerValue(e->position().y());
}

void TOrvelSliderVertical::mouseReleaseEvent(QMouseEvent*) {
    Dragging = false;
    // Unlike the horizontal slider, the release emits OnChange only through SetValue, when the
    // committed value differs by more than one.
    SetValue(SeekMode ? PendingValue : Value);
    update();
}

} // namespace orvel::skin
