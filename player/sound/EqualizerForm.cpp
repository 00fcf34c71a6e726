/*
 * Builds the equalizer window and wires its controls: each band slider goes to BandChange, which
 * moves that band of chain_ and shows a notice; the preamp goes to SetPreamp; the switch attaches
 * or removes the chain; the presets button opens a modal dialog that reads and sets the sliders
 * through two lambdas. SlideTimer drives sliding: ToggleSlide places the window behind the main
 * window and starts it, SlideTimerTimer steps until docked or hidden, and moveEvent carries a
 * pushed playlist along on other moves. Other windows are reached only through the Links given to
 * SetLinks.
 */
#include "sound/EqualizerForm.h"

#include "sound/EqPresetsDialog.h"

#include "skin/FormMagnet.h"

#include <cmath>
#include <QCursor>
#include <QTimer>
#include <QToolTip>

namespace orvel {

using namespace skin;
using sound::kBandCount;

namespace {
constexpr int kSlideMs = 30;
constexpr int kStepRight = 10; // pixels per tick, docked right
constexpr int kStepBelow = 5;  // pixels per tick, docked below
} // namespace

TEqualizerForm::TEqualizerForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TEqualizerForm"));
    setWindowTitle(QStringLiteral("Orvel - Equalizer"));
    PaintBox1 = new TSkinPaintBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    for (int i = 0; i < kBandCount; ++i) {
        bands[i] = new TOrvelSliderVertical(this);
        const int n = i + 1;
        // Slider 1 or 2 is named "EQn", 3 or 4 "Eqn", the rest "eqn", so the fifth slider is
        // "eq5".
        bands[i]->setObjectName(
            n <= 2 ? QStringLiteral("EQ%1").arg(n)
                   : (n <= 4 ? QStringLiteral("Eq%1").arg(n) : QStringLiteral("eq%1").arg(n)));
        // The index is captured so one handler serves all eighteen sliders.
        connect(bands[i], &TOrvelSliderBase::OnChange, this, [this, i] { BandChange(i); });
    }
    Preamp = new TOrvelSliderVertical(this);
    Preamp->setObjectName(QStringLiteral("Preamp"));
    Preamp->Min = sound::kPreampMin;
    Preamp->Max = sound::kPreampMax;
    connect(Preamp, &TOrvelSliderBase::OnChange, this, &TEqualizerForm::PreampChange);
    EkImgBtn8 = new TOrvelButton(this);
    EkImgBtn8->setObjectName(QStringLiteral("EkImgBtn8"));
    EkImgBtn8->Toggle = true;
    connect(EkImgBtn8, &TOrvelButton::OnClick, this, &TEqualizerForm::EkImgBtn8Click);
    EkImgBtn1 = new TOrvelButton(this);
    EkImgBtn1->setObjectName(QStringLiteral("EkImgBtn1"));
    connect(EkImgBtn1, &TOrvelButton::OnClick, this, &TEqualizerForm::EkImgBtn1Click);
    SlideTimer = new QTimer(this);
    SlideTimer->setObjectName(QStringLiteral("SlideTimer"));
    SlideTimer->setInterval(kSlideMs);
    connect(SlideTimer, &QTimer::timeout, this, &TEqualizerForm::SlideTimerTimer);
}

TEqualizerForm::~TEqualizerForm() = default;

EqualizerFace TEqualizerForm::skinFace() {
    EqualizerFace f;
    f.window = this;
    f.background = PaintBox1;
    f.bands = bands;
    f.Preamp = Preamp;
    f.EkImgBtn8 = EkImgBtn8;
    f.EkImgBtn1 = EkImgBtn1;
    return f;
}

void TEqualizerForm::SetLinks(Links links) {
    links_ = std::move(links);
}

// ---- state ---------------------------------------------------------------------------------

sound::BandPositions TEqualizerForm::BandPositions() const {
    sound::BandPositions p{};
    for (int i = 0; i < kBandCount; ++i)
        p[i] = sound::ClampBand(bands[i]->Value);
    return p;
}

void TEqualizerForm::SetBandPositions(const sound::BandPositions& positions) {
    for (int i = 0; i < kBandCount; ++i)
        bands[i]->SetValue(sound::ClampBand(positions[i]));
}

void TEqualizerForm::SetPreampPosition(int position) {
    Preamp->SetValue(sound::ClampPreamp(position));
}

void TEqualizerForm::SetEqualizerOn(bool on) {
    on_ = on;
    // State 2 shows on and 1 off. No stream is touched here.
    EkImgBtn8->SetState(on ? 2 : 1);
}

// ---- the sound -----------------------------------------------------------------------------

void TEqualizerForm::AttachEqualizer(OA_CHANNEL stream) {
    // A zero stream is ignored. The chain is built from the clamped slider positions.
    if (stream)
        chain_.Attach(stream, BandPositions(), Preamp->Value);
}

void TEqualizerForm::ApplyPositions(const sound::BandPositions& positions) {
    for (int i = 0; i < kBandCount; ++i)
        bands[i]->SetValue(positions[i]); // in the order 1, 2, ..., 18; notices as they move
    // A second pass writes every band from its slider's final Value, so the chain matches even
    // where the first pass raised no BandChange.
    for (int i = 0; i < kBandCount; ++i)
        chain_.SetBand(i, bands[i]->Value);
}

// ---- handlers ------------------------------------------------------------------------------

void TEqualizerForm::EkImgBtn8Click() {
    // The toggle has already flipped its state when it raises the click.
    on_ = EkImgBtn8->State == 2;
    if (on_) {
        // Without a currentStream link the stream is 0, so the switch shows on but no chain exists
        // until AttachEqualizer is next called with a stream.
        AttachEqualizer(links_.currentStream ? links_.currentStream() : 0);
    } else {
        chain_.Remove();
    }
    EkImgBtn8->SetState(on_ ? 2 : 1);
}

void TEqualizerForm::EkImgBtn1Click() {
    // The dialog is parented to this window. presetsDialogOpened is emitted before exec, so a
    // connected slot can drive the dialog while it runs modally.
    auto* dialog = new TfrmEQPresets(
        links_.presetsFile ? links_.presetsFile()
                           : QString::fromStdString(sound::EqPresetFile::DefaultPath()),
        [this] { return BandPositions(); },
        [this](const sound::BandPositions& p) { ApplyPositions(p); }, this);
    emit presetsDialogOpened(dialog);
    dialog->exec();
}

void TEqualizerForm::BandChange(int band) {
    const int value = bands[band]->Value;
    chain_.SetBand(band, value);
    if (links_.showNotice)
        links_.showNotice(QString::fromStdString(sound::BandNotice(band, value)));
    // Only the first slider gets this hint.
    if (band == 0) {
        // The first slider shows its value as a hint at the pointer at once.
        bands[0]->setToolTip(QString::number(value));
        QToolTip::showText(QCursor::pos(), bands[0]->toolTip(), bands[0]);
    }
}

void TEqualizerForm::PreampChange() {
    chain_.SetPreamp(Preamp->Value);
}

// ---- sliding -------------------------------------------------------------------------------

int TEqualizerForm::dockSide() const {
    // With no dockSide link the window docks to the right.
    return links_.dockSide ? links_.dockSide() : 0;
}

bool TEqualizerForm::sliding() const {
    return SlideTimer->isActive();
}

QPoint TEqualizerForm::DockedPosition() const {
    const QWidget* m = links_.mainWindow;
    if (!m)
        return pos();
    const QRect r = m->geometry();
    // Docked below, the window is centred under the main window and overlaps its bottom by 5
    // pixels. A main window at (100,100) sized 275×116 and an equalizer 275 wide gives (100,211).
    if (dockSide() == 1)
        return {r.left() + static_cast<int>(std::nearbyint((r.width() - width()) / 2.0)),
                r.top() + r.height() - 5};
    // Docked right, the window overlaps the right edge by 5 pixels and is centred vertically. If
    // it is taller than the main window it is top-aligned instead.
    const int top = height() > r.height()
                        ? r.top()
                        : r.top() + static_cast<int>(std::nearbyint((r.height() - height()) / 2.0));
    return {r.left() + r.width() - 5, top};
}

void TEqualizerForm::placeBehindMainWindow() {
    const QWidget* m = links_.mainWindow;
    if (!m)
        return;
    const QRect r = m->geometry();
    const QPoint docked = DockedPosition();
    // This is the start of a slide: the same line as the docked spot, but hidden under the main
    // window (its top for below, its left edge plus 5 for right).
    if (dockSide() == 1)
        move(docked.x(), r.top());
    else
        move(r.left() + 5, docked.y());
}

void TEqualizerForm::ToggleSlide() {
    // A window that is out or sliding out slides back in. A hidden window, or one on its way in,
    // slides out.
    if (isVisible() && slideOut_) {
        startSlide(false);
        return;
    }
    if (!isVisible()) {
        placeBehindMainWindow();
        show();
        if (links_.mainWindow)
            links_.mainWindow->raise(); // the equalizer comes out from behind it
    }
    startSlide(true);
}

void TEqualizerForm::startSlide(bool out) {
    slideOut_ = out;
    QWidget* pl = links_.playlistWindow;
    const QWidget* m = links_.mainWindow;
    // The playlist is pushed only when sliding out below, when it is not already pushed, and when
    // both windows exist and the playlist is visible.
    if (out && dockSide() == 1 && !playlistPushed_ && pl && m && pl->isVisible()) {
        // A playlist docked under the main window makes room for the equalizer.
        const QRect main = m->geometry(), list = pl->geometry();
        // The playlist counts as docked when its top meets the main window's bottom and the two
        // overlap horizontally. For example, main x 100..375 and playlist x 300..575 overlap.
        const bool docked = list.top() == main.top() + main.height() &&
                            list.left() < main.left() + main.width() &&
                            main.left() < list.left() + list.width();
        playlistPushed_ = docked;
    }
    SlideTimer->start();
}

void TEqualizerForm::SlideTimerTimer() {
    const QWidget* m = links_.mainWindow;
    if (!m || !isVisible()) {
        SlideTimer->stop();
        return;
    }
    const QRect r = m->geometry();
    const int mainRight = r.left() + r.width(), mainBottom = r.top() + r.height();
    QPoint p = pos();
    bool done = false, close = false;
    if (dockSide() == 1) {
        if (slideOut_) {
            p.ry() += kStepBelow;
            // It stops at the same y that DockedPosition gives for below.
            if (p.y() >= mainBottom - 5) {
                p.setY(mainBottom - 5);
                done = true;
            }
        } else {
            p.ry() -= kStepBelow;
            // Sliding in ends once the whole window is above the main window's bottom edge. With
            // height 116 and mainBottom 216, that is when y drops below 100.
            done = close = p.y() + height() < mainBottom;
        }
    } else {
        if (slideOut_) {
            p.rx() += kStepRight;
            // From left+5 in steps of 10 on a main window 275 wide at x 100, tick 27 reaches 375,
            // past 365, and snaps to 370.
            if (p.x() > mainRight - 10) {
                p.setX(mainRight - 5);
                done = true;
            }
        } else {
            p.rx() -= kStepRight;
            done = close = p.x() + width() < mainRight;
        }
    }
    // Recorded before move() so that moveEvent can tell this move from one made by anyone else.
    slidePos_ = p;
    move(p);
    if (playlistPushed_) {
        QWidget* pl = links_.playlistWindow;
        if (pl) {
            const int home = mainBottom; // where it was docked, wherever the main window went
            // The playlist stays just under the equalizer, never above the main window's bottom,
            // and returns there when the slide closes.
            const int below = close ? home : std::max(home, p.y() + height());
            pl->move(pl->x(), below);
        }
        if (close)
            playlistPushed_ = false;
    }
    if (done)
        SlideTimer->stop();
    if (close) {
        slideOut_ = false;
        hide();
    }
}

void TEqualizerForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    const QRect before = lastFrame_;
    lastFrame_ = geometry();
    // The slide's own moves place the playlist themselves.
    if (playlistPushed_ && before.isValid() && pos() != slidePos_)
        followWithPlaylist(before);
}

// Moved with the main window while out below it: the pushed playlist comes along, as long as
// it lay against the equalizer's bottom edge.
void TEqualizerForm::followWithPlaylist(const QRect& before) {
    // A missing or hidden playlist ends the push. If AreTouching reports the playlist against the
    // old frame, it moves by the same offset as the equalizer. If it touches neither the old nor
    // the new frame, pushing stops.
    QWidget* pl = links_.playlistWindow;
    if (!pl || !pl->isVisible()) {
        playlistPushed_ = false;
        return;
    }
    const QRect list = pl->geometry();
    if (AreTouching(before, list))
        pl->move(pl->pos() + (geometry().topLeft() - before.topLeft()));
    else if (!AreTouching(geometry(), list))
        playlistPushed_ = false; // the user took it elsewhere
}

} // namespace orvel
