#pragma once
// TOrvelMain: the main window's panel. It paints the skin's main picture, the time digits, the
// built-in spectrum's surface and the visualization frame, gives the window the shape of its
// picture, and routes presses (time display, visualization area, spectrum, window moves).
#include <functional>
#include <memory>
#include <QColor>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace orvel::skin {

class SkinResourceModule;

// Where the built-in spectrum sits on the panel and what the skin gave it. The analyser itself
// (the visualization subsystem) draws into `surface`.
struct SpectrumPlacement {
    int left = 0, top = 0, width = 200, height = 100;
    QColor bar = Qt::black;
    QColor peak = Qt::yellow;
    QImage background; // the skin's "back" picture
    QImage surface{200, 100, QImage::Format_RGB32};
    QRect target;    // on the panel
    QRect source;    // within the surface
    int display = 0; // 0 spectrum analyser, 1 oscilloscope
};

class TOrvelMain : public QWidget {
    Q_OBJECT
public:
    explicit TOrvelMain(QWidget* parent = nullptr);
    ~TOrvelMain() override;

    // The window whose shape and size follow the main picture (the parent by default).
    QWidget* owner() const;

    // Pictures "numbers", "vismain" and "main"; SkinError when one is missing.
    void LoadPanel(const SkinResourceModule& module);
    // The main picture and the digit strip (Winamp import).
    void SetPanelBitmaps(const QImage& main, const QImage& digits);
    void SetVisMain(const QImage& image) { visMain_ = image; }

    const QImage& mainImage() const { return main_; }
    const QImage& digits() const { return digits_; }
    const QImage& visMain() const { return visMain_; }
    const QImage& TimeBuffer() const { return timeBuffer_; }
    int DigitWidth() const { return digitWidth_; }
    // The panel as painted (for tests and screenshots).
    QImage rendered() const;

    // The time text: four digits, optionally after a "-".
    QString Progress() const { return progress_; }
    void SetProgress(const QString& text);
    int TimeLeft = 0;
    int TimeTop = 0;

    // The visualization area: left, top, width, height; the frame takes width x height.
    void SetVisRect(int left, int top, int width, int height);
    QRect VisRect() const { return visRect_; }
    QImage& VisFrame() { return visFrame_; }
    bool VisInWindow = false;
    bool VisEnabled = true;
    bool FullScreenVis() const { return fullScreen_ != nullptr; }
    void SetFullScreen(bool on);

    SpectrumPlacement& spectrum() { return spectrum_; }
    void PlaceSpectrum(int left, int top, int width, int height, const QColor& bar,
                       const QColor& peak);
    void SetSpectrumBackground(const QImage& back);

    QPointer<QMenu> visMenu; // the "Visual Plugins" / "Disable Visualizations" menu

    // Renders one frame: the hook (visualization host and spectrum), then the panel repaints.
    // Without a hook the panel repaints only when one of the public fields above changed: the
    // calls that change its pictures repaint it themselves, so an idle player draws nothing.
    std::function<void(TOrvelMain&)> renderHook;
    void RenderFrame();

signals:
    // A press on no control: the main window starts moving unless a handler clears canMove.
    void OnMovableZone(bool& canMove);
    void OnTimerClick();
    // A left press inside the visualization area, in frame coordinates (for the plug-in).
    void visClicked(QPoint pos);
    // The spectrum's display mode was switched by a click.
    void spectrumDisplayChanged(int display);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void setUp();
    void drawDigits();
    QRect visHitRect() const;
    void paintPanel(QPainter& p) const;

    // The public fields as the last frame showed them.
    struct Shown {
        bool visInWindow = false;
        bool visEnabled = true;
        int timeLeft = 0;
        int timeTop = 0;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const { return {VisInWindow, VisEnabled, TimeLeft, TimeTop}; }
    Shown shown_;

    QImage main_, digits_, visMain_;
    QImage timeBuffer_;  // white where nothing is drawn
    QImage timeOverlay_; // the same with white made transparent
    int digitWidth_ = 0;
    QString progress_;
    QRect visRect_{0, 0, 320, 240};
    QImage visFrame_{320, 240, QImage::Format_RGB32};
    SpectrumPlacement spectrum_;
    std::unique_ptr<QWidget> fullScreen_;
};

} // namespace orvel::skin
