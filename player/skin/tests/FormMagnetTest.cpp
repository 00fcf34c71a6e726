// Window snapping and gluing: the geometry rules as a table, then real windows (offscreen) dragged
// by mouse events and moved by the program.
#include "skin/FormMagnet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

using orvel::skin::AreTouching;
using orvel::skin::SnapTopLeft;
using orvel::skin::TFormMagnet;

namespace {

const QRect kWorkArea(0, 0, 1000, 800);
const QRect kMain(300, 200, 275, 116); // another window, right edge 575, bottom 316

struct SnapCase {
    const char* name;
    QRect moving;
    QPoint expected;
};

TEST(SnapTopLeft, SnapsToNearbyEdgesOfWindowsAndTheWorkArea) {
    const SnapCase cases[] = {
        {"far from everything stays", {100, 500, 200, 100}, {100, 500}},
        {"left screen edge within 15", {12, 500, 200, 100}, {0, 500}},
        {"left screen edge at 16 stays", {16, 500, 200, 100}, {16, 500}},
        {"right screen edge", {790, 500, 200, 100}, {800, 500}},
        {"top and bottom screen edges", {100, 695, 200, 100}, {100, 700}},
        {"below the window, lined up on the left", {310, 330, 275, 200}, {300, 316}},
        {"below the window within 20 but not 21", {300, 337, 275, 200}, {300, 337}},
        {"right of the window, tops lined up", {590, 190, 200, 100}, {575, 200}},
        {"left of the window", {90, 250, 200, 40}, {100, 250}},
        {"above the window, right edges lined up", {380, 90, 200, 100}, {375, 100}},
        {"the nearer of window and screen edge wins", {10, 250, 287, 40}, {13, 250}},
        {"no vertical overlap: the window's side is out of reach", {590, 400, 100, 50}, {590, 400}},
    };
    for (const SnapCase& c : cases)
        EXPECT_EQ(SnapTopLeft(c.moving, kWorkArea, {kMain}, 20, 15), c.expected) << c.name;
}

TEST(SnapTopLeft, NoWorkAreaAndEmptyWindowsAreIgnored) {
    EXPECT_EQ(SnapTopLeft({5, 5, 10, 10}, QRect(), {QRect()}, 20, 15), QPoint(5, 5));
}

TEST(AreTouching, EdgesAgainstEachOtherWithACommonStretch) {
    EXPECT_TRUE(AreTouching(kMain, {300, 316, 275, 232}));  // docked below
    EXPECT_TRUE(AreTouching(kMain, {575, 250, 100, 100}));  // docked right, partly
    EXPECT_TRUE(AreTouching({575, 250, 100, 100}, kMain));  // either way round
    EXPECT_FALSE(AreTouching(kMain, {300, 317, 275, 232})); // a pixel apart
    EXPECT_FALSE(AreTouching(kMain, {575, 316, 100, 100})); // corner to corner only
    EXPECT_FALSE(AreTouching(kMain, {310, 210, 50, 50}));   // inside
    EXPECT_FALSE(AreTouching(kMain, QRect()));
}

class Magnets : public ::testing::Test {
protected:
    void SetUp() override {
        main.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        playlist.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        main.setGeometry(kMain);
        playlist.setGeometry(300, 316, 275, 232);
        main.show();
        playlist.show();
        workArea = main.screen()->availableGeometry();
    }

    static void mouse(QWidget& w, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, w.mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }

    QWidget main, playlist, other;
    TFormMagnet mainMagnet{&main, {20, 15, true}};
    TFormMagnet playlistMagnet{&playlist, {20, 15, false}};
    QRect workArea;
};

TEST_F(Magnets, AGluedWindowCarriesTheWindowsTouchingIt) {
    other.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    other.setGeometry(600, 200, 100, 100); // 25 pixels right of the main window: not touching
    other.show();
    TFormMagnet otherMagnet(&other, {20, 15, false});

    main.move(350, 250);
    EXPECT_EQ(playlist.pos(), QPoint(350, 366));
    EXPECT_EQ(other.pos(), QPoint(600, 200));
    // Moving the playlist does not carry the main window: only a magnet with glue carries.
    playlist.move(400, 500);
    EXPECT_EQ(main.pos(), QPoint(350, 250));
    // Detached, the main window moves alone.
    main.move(300, 200);
    EXPECT_EQ(playlist.pos(), QPoint(400, 500));
}

TEST_F(Magnets, DraggingSnapsToTheOtherWindowAndToTheWorkArea) {
    if (!TFormMagnet::canPlaceWindows())
        GTEST_SKIP() << "this platform places windows itself";
    playlist.move(700, 500);
    const QPoint press(400, 210);
    playlistMagnet.startMove(press);
    ASSERT_TRUE(playlistMagnet.isMoving());
    // Dragged to 8 pixels below and 6 right of the main window's bottom-left corner: it docks.
    mouse(playlist, QEvent::MouseMove, press + QPoint(300, 324) - QPoint(700, 500) + QPoint(6, 8),
          Qt::LeftButton);
    EXPECT_EQ(playlist.pos(), QPoint(300, 316));
    // Further on, near the work area's left edge: it snaps there.
    const QPoint nearLeftEdge(workArea.left() + 9, 600);
    mouse(playlist, QEvent::MouseMove, press + nearLeftEdge - QPoint(700, 500), Qt::LeftButton);
    EXPECT_EQ(playlist.pos(), QPoint(workArea.left(), 600));
    mouse(playlist, QEvent::MouseButtonRelease, press, Qt::NoButton);
    EXPECT_FALSE(playlistMagnet.isMoving());
    // After the release the pointer no longer drags it.
    mouse(playlist, QEvent::MouseMove, press + QPoint(50, 50), Qt::NoButton);
    EXPECT_EQ(playlist.pos(), QPoint(workArea.left(), 600));
}

TEST_F(Magnets, DraggingAGluedWindowCarriesItsDockedWindowAndIsNotHeldByIt) {
    if (!TFormMagnet::canPlaceWindows())
        GTEST_SKIP() << "this platform places windows itself";
    const QPoint press(310, 205);
    mainMagnet.startMove(press);
    mouse(main, QEvent::MouseMove, press + QPoint(3, 2), Qt::LeftButton);
    EXPECT_EQ(main.pos(), QPoint(303, 202)); // not held at 300 by the playlist lined up below
    EXPECT_EQ(playlist.pos(), QPoint(303, 318));
    mouse(main, QEvent::MouseButtonRelease, press, Qt::NoButton);
}

} // namespace
