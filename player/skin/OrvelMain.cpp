/*
 * Draws the main panel: the skin's main picture, a spectrum surface, a visualization frame and a
 * four-digit time taken from a digit strip, and offers a full-screen view of the visualization.
 * LoadPanel and SetPanelBitmaps store the bitmaps, then setUp sizes the panel and its top-level
 * window and shapes that window with WindowRegionFromBitmap over the main picture. SetProgress
 * redraws the time into an overlay whose white pixels are transparent, and RenderFrame runs
 * renderHook and repaints only when something changed. Mouse presses are routed by zone: time,
 * visualization, spectrum, then the movable area.
 */
#include "skin/OrvelMain.h"

#include "skin/SkinImage.h"
#include "skin/SkinModule.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace orvel::skin {

namespace {

// The full-screen visualization: black, stay-on-top, no cursor; clicks act on the panel, a
// double click ends it.
class FullScreenVisWindow : public QWidget {
public:
    // A parentless top-level window, owned through fullScreen_ and destroyed when that is reset.
    explicit FullScreenVisWindow(TOrvelMain* panel)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          panel_(panel) {
        setCursor(Qt::BlankCursor);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        setPalette(pal);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        // Scales the panel's visualization frame to the whole window.
        p.drawImage(rect(), panel_->VisFrame());
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        // Queued because SetFullScreen(false) destroys this window, which must not happen inside
        // its own event handler.
        QMetaObject::invokeMethod(
            panel_, [p = panel_] { p->SetFullScreen(false); }, Qt::QueuedConnection);
    }

private:
    TOrvelMain* panel_;
};

} // namespace

TOrvelMain::TOrvelMain(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    visFrame_.fill(Qt::black);
    spectrum_.surface.fill(Qt::black);
}

TOrvelMain::~TOrvelMain() = default;

QWidget* TOrvelMain::owner() const {
    return parentWidget() ? parentWidget()->window() : nullptr;
}

void TOrvelMain::LoadPanel(const SkinResourceModule& module) {
    const QImage digits = module.bitmap(QStringLiteral("numbers"));
    const QImage visMain = module.bitmap(QStringLiteral("vismain"));
    const QImage main = module.bitmap(QStringLiteral("main"));
    digits_ = digits.convertToFormat(QImage::Format_RGB32);
    visMain_ = visMain;
    main_ = main.convertToFormat(QImage::Format_RGB32);
    setUp();
}

void TOrvelMain::SetPanelBitmaps(const QImage& main, const QImage& digits) {
    digits_ = digits.convertToFormat(QImage::Format_RGB32);
    main_ = main.convertToFormat(QImage::Format_RGB32);
    setUp();
}

void TOrvelMain::setUp() {
    // The strip holds twelve glyphs: digits 0 to 9, then the blank (10) and the minus (11) that
    // drawDigits uses. Example: a strip 108 wide gives 9.
    digitWidth_ = roundEven(digits_.width() / 12.0);
    // At least one row high, so an empty strip still yields a usable image.
    timeBuffer_ = QImage(8 * digitWidth_, std::max(1, digits_.height()), QImage::Format_RGB32);
    timeBuffer_.fill(Qt::white);
    drawDigits();
    move(0, 0);
    resize(main_.size());
    if (QWidget* w = owner()) {
        w->resize(main_.size());
        w->setMask(WindowRegionFromBitmap(main_, kFuchsia, 1));
    }
    update();
}

void TOrvelMain::SetProgress(const QString& text) {
    progress_ = text;
    drawDigits();
    update();
}

void TOrvelMain::drawDigits() {
    const int d = digitWidth_;
    if (d <= 0 || timeBuffer_.isNull())
        return;
    // Example: "-1234" shows a minus and 1234; "12:34" keeps "12:3", drawn as 1, 2, blank, 3,
    // since non-digits become blanks.
    const bool minus = progress_.startsWith(QLatin1Char('-'));
    const QString digits = minus ? progress_.mid(1, 4) : progress_.left(4);
    auto glyph = [&](int slotLeft, int g) {
        QPainter p(&timeBuffer_);
        p.drawImage(QPoint(slotLeft, 0), digits_, QRect(g * d, 0, d, digits_.height()));
    };
    // With d 9 the four digits start at x 10, 23, 40 and 53.
    const int slotX[4] = {d + 1, 2 * d + 5, 5 * d - 5, 6 * d - 1};
    for (int i = 0; i < 4; ++i) {
        int g = 10; // blank
        // isDigit also accepts digits of other scripts; only ASCII 0 to 9 index the strip.
        if (i < digits.size() && digits[i].isDigit() && digits[i].unicode() < 128)
            g = digits[i].unicode() - '0';
        glyph(slotX[i], g);
        glyph(0, minus ? 11 : 10); // the sign slot is redrawn after every digit
    }
    // Pure white pixels, including the buffer's white fill where nothing was drawn, become fully
    // transparent so the panel shows through.
    timeOverlay_ = timeBuffer_.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < timeOverlay_.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(timeOverlay_.scanLine(y));
        for (int x = 0; x < timeOverlay_.width(); ++x)
            if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                row[x] = 0;
    }
}

void TOrvelMain::SetVisRect(int left, int top, int width, int height) {
    visRect_ = QRect(left, top, width, height);
    // 0 by 0 means a default 320 by 280 frame; sizes outside 1..4096 keep the previous frame,
    // while visRect_ still takes the new values.
    const QSize frame = (width == 0 && height == 0) ? QSize(320, 280) : QSize(width, height);
    if (frame.width() > 0 && frame.height() > 0 && frame.width() <= 4096 &&
        frame.height() <= 4096) {
        visFrame_ = QImage(frame, QImage::Format_RGB32);
        visFrame_.fill(Qt::black);
    }
}

void TOrvelMain::PlaceSpectrum(int left, int top, int width, int height, const QColor& bar,
                               const QColor& peak) {
    spectrum_.left = left;
    spectrum_.top = top;
    spectrum_.width = width;
    spectrum_.height = height;
    spectrum_.bar = bar;
    spectrum_.peak = peak;
    if (width > 0 && height > 0 && width <= 4096 && height <= 4096) {
        spectrum_.surface = QImage(width, height, QImage::Format_RGB32);
        spectrum_.surface.fill(Qt::black);
    }
    spectrum_.target = QRect(left, top, width, height);
    // The source follows the surface actually kept, so an unaccepted size draws the old surface
    // scaled into the new target.
    spectrum_.source = QRect(0, 0, spectrum_.surface.width(), spectrum_.surface.height());
}

void TOrvelMain::SetSpectrumBackground(const QImage& back) {
    spectrum_.background = back.convertToFormat(QImage::Format_RGB32);
    spectrum_.surface = spectrum_.background.copy();
    update();
}

void TOrvelMain::RenderFrame() {
    if (QWidget* w = owner(); w && !w->isVisible())
        return;
    // With no hook, painting is skipped while shown() equals the value paintEvent last stored.
    if (!renderHook && shown() == shown_)
        return;
    if (renderHook)
        renderHook(*this);
    update();
    if (fullScreen_)
        fullScreen_->update();
}

void TOrvelMain::paintPanel(QPainter& p) const {
    if (main_.isNull())
        p.fillRect(QRect(QPoint(0, 0), size()), Qt::black);
    else
        p.drawImage(0, 0, main_);
    p.drawImage(spectrum_.target, spectrum_.surface, spectrum_.source);
    // The frame appears on the panel only when it is neither full screen nor in a separate window.
    if (!FullScreenVis() && !VisInWindow)
        p.drawImage(visRect_.topLeft(), visFrame_);
    p.drawImage(TimeLeft, TimeTop, timeOverlay_);
}

QImage TOrvelMain::rendered() const {
    // An off-screen copy at the main picture's size, or at the widget's size when no picture is
    // loaded.
    QImage out(main_.isNull() ? size() : main_.size(), QImage::Format_RGB32);
    QPainter p(&out);
    paintPanel(p);
    return out;
}

void TOrvelMain::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p);
    shown_ = shown();
}

QRect TOrvelMain::visHitRect() const {
    // Uses the frame's size, not visRect_'s, since visRect_ can be 0 by 0 while the frame is the
    // default.
    return QRect(visRect_.topLeft(), visFrame_.size());
}

void TOrvelMain::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton &&
        QRect(TimeLeft, TimeTop, timeBuffer_.width(), timeBuffer_.height()).contains(pos)) {
        emit OnTimerClick();
        return;
    }
    if (e->button() == Qt::LeftButton && visHitRect().contains(pos))
        emit visClicked(pos - visRect_.topLeft());
    if (e->button() == Qt::RightButton) {
        // While the visualization is in its own window, a right press does nothing at all on the
        // panel.
        if (VisInWindow)
            return;
        if (visHitRect().contains(pos)) {
            if (visMenu)
                visMenu->popup(e->globalPosition().toPoint());
            return;
        }
    }
    if (spectrum_.target.contains(pos)) {
        if (e->button() != Qt::RightButton) {
            // A non-right press flips the display between 0 and 1; a right press inside the
            // spectrum is consumed unchanged.
            spectrum_.display = spectrum_.display == 0 ? 1 : 0;
            emit spectrumDisplayChanged(spectrum_.display);
        }
        return;
    }
    bool canMove = true;
    // Emitted only for presses that fell into no other zone.
    emit OnMovableZone(canMove);
    QWidget::mousePressEvent(e);
}

void TOrvelMain::mouseDoubleClickEvent(QMouseEvent* e) {
    if (VisEnabled && !VisInWindow && visHitRect().contains(e->position().toPoint()))
        SetFullScreen(true);
}

void TOrvelMain::SetFullScreen(bool on) {
    if (on == FullScreenVis())
        return;
    if (on) {
        // The full-screen frame is fixed at 640 by 480 and scaled to the screen when painted.
        visFrame_ = QImage(640, 480, QImage::Format_RGB32);
        visFrame_.fill(Qt::black);
        fullScreen_ = std::make_unique<FullScreenVisWindow>(this);
        if (QScreen* s = QGuiApplication::primaryScreen())
            fullScreen_->setGeometry(s->geometry());
        fullScreen_->show();
        VisInWindow = false;
    } else {
        fullScreen_.reset();
        // Leaving full screen rebuilds the frame at visRect_'s size and sets VisInWindow, so the
        // panel then neither draws the frame nor answers right presses on it.
        SetVisRect(visRect_.x(), visRect_.y(), visRect_.width(), visRect_.height());
        VisInWindow = true;
    }
}

} // namespace orvel::skin
