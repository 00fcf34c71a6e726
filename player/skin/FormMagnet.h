#pragma once
// Window snapping and gluing for the skinned windows.
//
// A window with a magnet snaps, while the user drags it, to the edges of the other visible windows
// that have one (within `power` pixels) and to the edges of the screen's work area (within
// `screenPower` pixels). A magnet with glue also carries along every magnet window that touches
// its window when it moves, so a playlist docked under the main window follows it.
//
// Snapping needs a window system that lets the program place its windows (X11). Where it does
// not (Wayland), startMove() hands the drag to the window system, which moves the window itself.
#include <QObject>
#include <QPoint>
#include <QRect>

#include <vector>

class QWidget;

namespace orvel::skin {

// Where a window whose frame would be `moving` lands: its top-left corner, moved so that each of
// its axes snaps to the nearest edge within reach (another window's outer or same-side edge
// within `power`, the work area's edges within `screenPower`). Other windows count on an axis
// only when they overlap the moving one on the other axis, give or take `power`.
QPoint SnapTopLeft(const QRect& moving, const QRect& workArea, const std::vector<QRect>& others,
                   int power, int screenPower);

// Whether `a` and `b` touch: one's edge lies against the other's and they share part of it.
bool AreTouching(const QRect& a, const QRect& b);

class TFormMagnet : public QObject {
public:
    struct Options {
        int power = 20;
        int screenPower = 15;
        bool glue = false;
    };

    TFormMagnet(QWidget* form, Options options);
    ~TFormMagnet() override;

    // The pointer went down on a part of the window that moves it: from here on the window
    // follows the pointer until the button is released, snapping as it goes.
    void startMove(const QPoint& globalPos);
    bool isMoving() const { return moving_; }

    // Where the window would land with its top-left corner at `topLeft`.
    QPoint snapped(const QPoint& topLeft) const;

    // Whether this window system lets the program place windows (X11, or the offscreen
    // platform of tests); elsewhere moves are left to the window system.
    static bool canPlaceWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void formMoved();
    void endMove();

    QWidget* form_;
    Options options_;
    QRect lastFrame_;
    bool moving_ = false;
    QPoint pressGlobal_;
    QPoint pressTopLeft_;
};

} // namespace orvel::skin
