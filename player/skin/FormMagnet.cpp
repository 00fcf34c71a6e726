/*
 * Snaps a dragged window's top-left corner to nearby edges of other magnet windows and of the
 * screen's work area, and carries touching windows along when a glued window moves. Each
 * TFormMagnet adds itself to one shared list when built and removes itself when destroyed;
 * snapped() and formMoved() walk that list. startMove() either hands the drag to the window system
 * or installs an application-wide event filter, after which eventFilter() turns left-button mouse
 * moves into snapped moves until the button is released. Each Move of the watched window reaches
 * formMoved(), which shifts every window that touched its previous frame by the same offset.
 */
#include "skin/FormMagnet.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace orvel::skin {

namespace {

// A rectangle by its edges, the right and bottom ones exclusive.
struct Edges {
    int x1, y1, x2, y2;
};

Edges edgesOf(const QRect& r) {
    // QRect::right() is left + width - 1, so the sum is used instead: a rectangle 100 wide at x 10
    // gives x1 10 and x2 110.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// A sentinel larger than any reach, marking an axis with no candidate; SnapTopLeft turns it into a
// zero shift.
constexpr int kNone = 1 << 20;

// Keeps the shift of smallest size within reach; a tie keeps the earlier one, since the test is
// strictly less. Example: best 7, delta -5, reach 20 gives best -5.
void consider(int& best, int delta, int reach) {
    if (std::abs(delta) <= reach && std::abs(delta) < std::abs(best))
        best = delta;
}

bool near(int a, int b, int reach) {
    return std::abs(a - b) <= reach;
}

// One axis: the moving span [m1, m2) against another window's [o1, o2), where `across` tells
// whether the two overlap on the other axis and `stacked` whether they lie end to end on it.
void snapAxis(int& best, int m1, int m2, int o1, int o2, bool across, bool stacked, int power) {
    if (across) { // side by side: outer edges meet
        // Example: moving span [100, 200) beside another at [0, 95) gives o2 - m1 = -5, pulling
        // the left edge onto the other's right edge.
        consider(best, o2 - m1, power);
        consider(best, o1 - m2, power);
    }
    if (stacked) { // one above the other: edges line up
        consider(best, o1 - m1, power);
        consider(best, o2 - m2, power);
    }
}

// A function-local static, built on first use; magnets are walked in the order they were made.
std::vector<TFormMagnet*>& magnets() {
    static std::vector<TFormMagnet*> all;
    return all;
}

// Read only by formMoved: while set, a Move reaching another magnet's formMoved returns early, so
// carried windows do not carry others in turn.
bool gluing = false; // windows are being carried along: they neither snap nor carry others

} // namespace

QPoint SnapTopLeft(const QRect& moving, const QRect& workArea, const std::vector<QRect>& others,
                   int power, int screenPower) {
    const Edges m = edgesOf(moving);
    int dx = kNone, dy = kNone;
    for (const QRect& other : others) {
        if (other.isEmpty())
            continue;
        const Edges o = edgesOf(other);
        // The tolerance lets a window up to `power` pixels away on the other axis still count as
        // beside this one.
        const bool overlapY = m.y1 < o.y2 + power && o.y1 < m.y2 + power;
        const bool overlapX = m.x1 < o.x2 + power && o.x1 < m.x2 + power;
        const bool stackedY = near(m.y1, o.y2, power) || near(m.y2, o.y1, power);
        const bool stackedX = near(m.x1, o.x2, power) || near(m.x2, o.x1, power);
        // Outer edges meet on x when the windows share rows; left or right edges align only when
        // the windows sit end to end vertically and overlap horizontally.
        snapAxis(dx, m.x1, m.x2, o.x1, o.x2, overlapY, stackedY && overlapX, power);
        snapAxis(dy, m.y1, m.y2, o.y1, o.y2, overlapX, stackedX && overlapY, power);
    }
    // Work-area edges compete with the window edges, and the nearest shift wins; an empty work
    // area (no screen) adds no candidates.
    if (!workArea.isEmpty()) {
        const Edges w = edgesOf(workArea);
        consider(dx, w.x1 - m.x1, screenPower);
        consider(dx, w.x2 - m.x2, screenPower);
        consider(dy, w.y1 - m.y1, screenPower);
        consider(dy, w.y2 - m.y2, screenPower);
    }
    return moving.topLeft() + QPoint(dx == kNone ? 0 : dx, dy == kNone ? 0 : dy);
}

bool AreTouching(const QRect& a, const QRect& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const Edges p = edgesOf(a), q = edgesOf(b);
    const bool shareY = p.y1 < q.y2 && q.y1 < p.y2;
    const bool shareX = p.x1 < q.x2 && q.x1 < p.x2;
    // Equality is exact, so a window snapped flush touches, one a pixel off does not; the strict
    // overlap tests leave out windows meeting only at a corner.
    return ((p.x2 == q.x1 || q.x2 == p.x1) && shareY) || ((p.y2 == q.y1 || q.y2 == p.y1) && shareX);
}

TFormMagnet::TFormMagnet(QWidget* form, Options options)
    : QObject(form), form_(form), options_(options), lastFrame_(form->frameGeometry()) {
    magnets().push_back(this);
    // Feeds this window's Move, Show and Resize events to eventFilter, even when no drag is
    // running.
    form_->installEventFilter(this);
}

TFormMagnet::~TFormMagnet() {
    // A magnet destroyed mid-drag must not leave its application-wide filter installed.
    endMove();
    auto& all = magnets();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

bool TFormMagnet::canPlaceWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

QPoint TFormMagnet::snapped(const QPoint& topLeft) const {
    const QRect own = form_->frameGeometry();
    std::vector<QRect> others;
    for (const TFormMagnet* magnet : magnets()) {
        if (magnet == this || !magnet->form_->isVisible())
            continue;
        const QRect frame = magnet->form_->frameGeometry();
        // Windows glued to this one move with it: snapping to them would hold it in place.
        if (options_.glue && AreTouching(own, frame))
            continue;
        others.push_back(frame);
    }
    // With no screen the work area is empty and only other windows are snapped to.
    const QScreen* screen = form_->screen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect();
    return SnapTopLeft(QRect(topLeft, own.size()), workArea, others, options_.power,
                       options_.screenPower);
}

void TFormMagnet::startMove(const QPoint& globalPos) {
    if (!canPlaceWindows()) {
        // When the system move cannot start, the program's own drag runs instead.
        if (QWindow* window = form_->windowHandle(); window && window->startSystemMove())
            return;
    }
    moving_ = true;
    pressGlobal_ = globalPos;
    pressTopLeft_ = form_->frameGeometry().topLeft();
    // Application-wide, so mouse events over any widget reach eventFilter while dragging.
    qApp->installEventFilter(this);
}

void TFormMagnet::endMove() {
    if (!moving_)
        return;
    moving_ = false;
    qApp->removeEventFilter(this);
}

void TFormMagnet::formMoved() {
    const QRect before = lastFrame_;
    const QRect now = form_->frameGeometry();
    lastFrame_ = now;
    // lastFrame_ holds the frame at the last Move, Show or Resize, so delta is the whole shift
    // since then.
    const QPoint delta = now.topLeft() - before.topLeft();
    if (!options_.glue || gluing || delta.isNull() || !form_->isVisible())
        return;
    gluing = true;
    for (TFormMagnet* magnet : magnets()) {
        QWidget* other = magnet->form_;
        // Touching is tested against the old frame, since this window has already left it.
        if (magnet != this && other->isVisible() && AreTouching(before, other->frameGeometry()))
            other->move(other->pos() + delta);
    }
    gluing = false;
}

bool TFormMagnet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_) {
        if (event->type() == QEvent::Move)
            formMoved();
        else if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
            lastFrame_ = form_->frameGeometry();
    }
    if (!moving_)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The button is no longer down, as after a release that was not seen: the drag ends.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            endMove();
            return false;
        }
        // Example: pressed at 500,300 with the corner at 400,250; the pointer at 530,310 asks for
        // 430,260 before snapping.
        const QPoint wanted = pressTopLeft_ + mouse->globalPosition().toPoint() - pressGlobal_;
        form_->move(snapped(wanted));
        // The move is consumed, so the widget under the pointer never gets it.
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            endMove();
        return false;
    default:
        return false;
    }
}

} // namespace orvel::skin
