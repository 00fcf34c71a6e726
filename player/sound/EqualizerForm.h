#pragma once
// The skinned equalizer window: eighteen band sliders, the preamp, the on/off switch and the
// presets button. It slides out from behind the main window (to its right, or below it when the
// skin docks it there) and back in, on a 30 ms timer that runs only while the window moves.
// While the switch is on, every new stream gets the equalizer chain (AttachEqualizer). All on
// the user-interface thread.
#include "sound/EqualizerChain.h"

#include "skin/SkinFaces.h"

#include <array>
#include <functional>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace orvel {

class TEqualizerForm : public QWidget {
    Q_OBJECT
public:
    explicit TEqualizerForm(QWidget* parent = nullptr);
    ~TEqualizerForm() override;

    skin::TSkinPaintBox* PaintBox1;
    // EQ1, EQ2, Eq3, Eq4, eq5 ... eq18: slider n controls band n - 1.
    std::array<skin::TOrvelSliderVertical*, 18> bands;
    skin::TOrvelSliderVertical* Preamp; // -12..12
    skin::TOrvelButton* EkImgBtn8;      // on/off toggle: State 2 when on
    skin::TOrvelButton* EkImgBtn1;      // presets
    QTimer* SlideTimer;                 // 30 ms, runs only while the window slides

    skin::EqualizerFace skinFace();

    // What the window works with, set once by start-up.
    struct Links {
        QWidget* mainWindow = nullptr;     // slides from behind it
        QWidget* playlistWindow = nullptr; // moved down out of the way when docked below
        std::function<OA_CHANNEL()> currentStream;
        std::function<void(const QString&)> showNotice; // the title display
        std::function<int()> dockSide;                  // the skin's eqmove: 0 right, 1 below
        std::function<QString()> presetsFile;           // configs/pressets.ini
    };
    void SetLinks(Links links);

    // ---- state ----
    // Positions of the band sliders and the preamp (settings Eq1..Eq18, Preamp), clamped.
    sound::BandPositions BandPositions() const;
    void SetBandPositions(const sound::BandPositions& positions);
    void SetPreampPosition(int position);
    // The on flag (setting EQEnabled); setting it does not touch any stream.
    bool EqualizerOn() const { return on_; }
    void SetEqualizerOn(bool on);

    // ---- the sound ----
    // Builds the chain on a new stream (called by the engine while the switch is on).
    void AttachEqualizer(OA_CHANNEL stream);
    const sound::EqualizerChain& chain() const { return chain_; }
    // Sets all eighteen sliders at once (a preset) and brings every band of the chain to its
    // slider, including bands whose slider moved by one step only (sliders report only larger
    // moves).
    void ApplyPositions(const sound::BandPositions& positions);

    // ---- handlers ----
    void EkImgBtn8Click(); // on/off
    void EkImgBtn1Click(); // presets dialog
    void BandChange(int band);
    void PreampChange();
    // The main window's equalizer button: slides in when out, otherwise shows and slides out.
    void ToggleSlide();
    void SlideTimerTimer();
    // Out (or on its way out), or on its way in.
    bool slidingOut() const { return slideOut_; }
    bool sliding() const;
    // Where the window sits when fully out, for the main window's position.
    QPoint DockedPosition() const;

signals:
    // The presets dialog is about to open (for tests that drive it).
    void presetsDialogOpened(QWidget* dialog);

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    int dockSide() const;
    void startSlide(bool out);
    void placeBehindMainWindow();
    void followWithPlaylist(const QRect& before);

    Links links_;
    sound::EqualizerChain chain_;
    bool on_ = false;
    bool slideOut_ = false;
    QRect lastFrame_;
    QPoint slidePos_; // where the slide last put the window
    // The playlist was docked under the main window when the window slid out below it: it sits
    // under the equalizer until the equalizer slides back in.
    bool playlistPushed_ = false;
};

} // namespace orvel
