/*
 * Scrolls a title across a skin background. strip() renders one copy of the title plus a 20-pixel
 * gap and caches it, tick() moves phase_ one pixel per timer step, and drawTitle() tiles that
 * strip over a fresh copy of the background into buffer_, which paintEvent only copies to the
 * screen. A left drag stops the timer and moves phase_ directly, and its release picks the scroll
 * direction. ShowNotice replaces the buffer with centred text and resets the pause counter, so
 * once ticking has begun, the next 50 ticks leave the notice shown.
 */
#include "skin/OrvelScroll.h"

#include "skin/SkinImage.h"
#include "skin/SkinModule.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace orvel::skin {

namespace {
constexpr int kGap = 20;        // pixels between copies of the title
constexpr int kPauseTicks = 50; // about one second at 20 ms
} // namespace

TOrvelScroll::TOrvelScroll(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &TOrvelScroll::tick);
    timer_.start();
}

int TOrvelScroll::period() const {
    return strip().period;
}

// The strip is rebuilt only when the text, font, colour or height differ from the cached ones. The
// height is the buffer's once a background exists, else the widget's. Example: a title 100 pixels
// wide gives a period of 120 and a transparent strip 120 pixels wide.
const TOrvelScroll::Strip& TOrvelScroll::strip() const {
    const int height = buffer_.isNull() ? this->height() : buffer_.height();
    Strip& s = strip_;
    if (s.height == height && s.text == TitleText && s.font == font_ && s.color == color_)
        return s;
    s.text = TitleText;
    s.font = font_;
    s.color = color_;
    s.height = height;
    s.period = std::max(1, QFontMetrics(font_).horizontalAdvance(TitleText) + kGap);
    s.image = QImage(s.period, std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    s.image.fill(Qt::transparent);
    QPainter p(&s.image);
    p.setFont(font_);
    p.setPen(color_);
    p.drawText(QRect(0, 0, s.period, height), Qt::AlignLeft | Qt::AlignTop, TitleText);
    return s;
}

void TOrvelScroll::SetTitle(const QString& text) {
    TitleText = text;
}

void TOrvelScroll::SetTitleFont(const QFont& font, const QColor& color) {
    font_ = font;
    color_ = color;
}

void TOrvelScroll::LoadBackground(const SkinResourceModule& module) {
    SetBackground(module.bitmap(QStringLiteral("scroll")));
}

void TOrvelScroll::SetBackground(const QImage& background) {
    background_ = background.convertToFormat(QImage::Format_RGB32);
    buffer_ = background_.copy();
    resize(background_.size());
    update();
}

// Brings phase_ into (-period, 0]. The % operator keeps the sign of its left operand, so a
// positive remainder is shifted down by one period. With a period of 120, 5 becomes -115 and -121
// becomes -1. drawTitle relies on the first copy starting at or left of the edge.
void TOrvelScroll::normalisePhase() {
    const int p = std::max(1, period());
    phase_ %= p;
    if (phase_ > 0)
        phase_ -= p;
}

void TOrvelScroll::drawTitle() {
    buffer_ = background_.isNull() ? QImage(size(), QImage::Format_RGB32) : background_.copy();
    if (background_.isNull())
        buffer_.fill(Qt::black);
    const Strip& title = strip();
    QPainter p(&buffer_);
    for (int x = phase_; x < buffer_.width(); x += title.period)
        p.drawImage(x, 0, title.image);
    p.end();
    update();
}

void TOrvelScroll::tick() {
    // Only the very first tick skips the pause. Afterwards only ShowNotice resets the pause
    // counter, so otherwise scrolling never pauses again.
    if (startAtOnce_) {
        startAtOnce_ = false;
    } else if (pause_ < kPauseTicks) {
        ++pause_;
        return;
    }
    phase_ += ScrollDirection == Direction::Leftward ? -1 : 1;
    normalisePhase();
    drawTitle();
}

void TOrvelScroll::ShowNotice(const QString& text) {
    timer_.stop();
    buffer_ = background_.isNull() ? QImage(size(), QImage::Format_RGB32) : background_.copy();
    if (background_.isNull())
        buffer_.fill(Qt::black);
    QPainter p(&buffer_);
    p.setFont(font_);
    p.setPen(color_);
    const int tw = QFontMetrics(font_).horizontalAdvance(text);
    const int x = roundEven((buffer_.width() - tw) / 2.0);
    p.drawText(QRect(x, 0, tw, buffer_.height()), Qt::AlignLeft | Qt::AlignTop, text);
    p.end();
    update();
    timer_.start();
    pause_ = 0;
}

void TOrvelScroll::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, buffer_);
}

void TOrvelScroll::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    timer_.stop();
    dragging_ = true;
    pressX_ = qRound(e->position().x());
    pressPhase_ = phase_;
    setCursor(Qt::ClosedHandCursor);
}

void TOrvelScroll::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    // The grabbed point of the pattern stays under the pointer.
    phase_ = pressPhase_ + qRound(e->position().x()) - pressX_;
    normalisePhase();
    drawTitle();
}

void TOrvelScroll::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    const int x = qRound(e->position().x());
    // A release at the press position leaves the direction unchanged.
    if (x < pressX_)
        ScrollDirection = Direction::Leftward;
    else if (x > pressX_)
        ScrollDirection = Direction::Rightward;
    setCursor(Qt::OpenHandCursor);
    timer_.start();
}

} // namespace orvel::skin
