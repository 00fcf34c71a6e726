/*
 * Works out the playlist window's rectangles and hit tests from plain integers: the window size
 * and the skin's bar, border, scroll bar, strip and tab sizes. Row hits and row drawing both come
 * from T + kRowsOffset, so changing that offset moves them together. The span helper clamps
 * negative extents to zero, so a window smaller than its skin pieces gives empty rectangles rather
 * than inverted ones.
 */
#include "playlist/window/PlaylistGeometry.h"

#include <algorithm>

namespace orvel {

namespace {

// A rectangle from its left-top and right-bottom corners, the right and bottom excluded.
QRect span(int left, int top, int right, int bottom) {
    // Clamping keeps the rectangle from being inverted, and an empty rectangle contains no point,
    // so hit tests on it fail.
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

} // namespace

int PlaylistGeometry::pageRows() const {
    // The 24 pixels are left for the tab strip above the rows. For example, H = 200, T = 20, B =
    // 38 gives (200 - 20 - 38 - 24) / 12 = 9 rows.
    return std::max(0, (H - T - B - 24) / kRowHeight);
}

QRect PlaylistGeometry::listArea() const {
    return span(L + 4, T + kRowsOffset, W - R - S, H - B - 5);
}

int PlaylistGeometry::rowAt(QPoint p, int topRow, int rowCount) const {
    if (!inListArea(p))
        return -1;
    // A point 30 pixels below the rows' top edge gives topRow + 2, because 30 / 12 = 2.
    const int row = topRow + (p.y() - T - kRowsOffset) / kRowHeight;
    return row >= 0 && row < rowCount ? row : -1;
}

int PlaylistGeometry::tabAt(QPoint p, int tabCount) const {
    if (TW <= 0 || p.y() < T + 2 || p.y() >= T + 25 || p.x() < L + 4)
        return -1;
    // The check above excludes points left of L + 4, so the division never gets a negative
    // numerator.
    const int i = (p.x() - L - 4) / TW;
    return i < tabCount ? i : -1;
}

int PlaylistGeometry::zoneAt(QPoint p) const {
    if (!QRect(0, 0, W, H).contains(p))
        return -1;
    if (span(W - 20, H - 20, W, H).contains(p))
        return 0;
    if (span(W - 3, 0, W, H - 25).contains(p))
        return 1;
    if (span(0, H - 10, W - 24, H).contains(p))
        return 2;
    return -1;
}

QRect PlaylistGeometry::scrollBarRect() const {
    return QRect(W - S - R, T + 24, S, std::max(0, H - B - T - 24));
}

QRect PlaylistGeometry::listBackground() const {
    return span(L, T, W - R - S, H - B);
}

QRect PlaylistGeometry::titleCell(int y0) const {
    return span(L, y0, W - R - 30, y0 + kRowHeight);
}

QRect PlaylistGeometry::lengthCell(int y0) const {
    return span(W - R - 50, y0, W - R - 14, y0 + kRowHeight);
}

} // namespace orvel
