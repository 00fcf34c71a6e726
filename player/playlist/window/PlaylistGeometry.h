#pragma once
// Where things are in the playlist window: the list area, rows, tabs, the scroll bar and the
// sizing zones, all derived from the window's size and the sizes of the skin's playlist pictures.
// Rectangles are half-open: a point at the right or bottom edge is outside.
#include <QPoint>
#include <QRect>

namespace orvel {

struct PlaylistGeometry {
    static constexpr int kRowHeight = 12;
    // The rows begin this far below the top bar (the tab strip sits in between).
    static constexpr int kRowsOffset = 25;
    // Tab sizes used when a skin brings no tab pictures (Winamp skins).
    static constexpr int kFallbackTabWidth = 59;
    static constexpr int kFallbackTabHeight = 18;
    static constexpr int kFallbackStripHeight = 23;
    // The window is never lower than this.
    static constexpr int kMinimumHeight = 116;

    int W = 0, H = 0; // window (paint area) width and height
    int T = 0;        // pltop height
    int B = 0;        // plbottom height
    int L = 0;        // plleft width
    int R = 0;        // plright width
    int S = 0;        // scroll bar (pltrackruler) width
    int C = 0;        // tab strip (tabcontainer) height
    int TW = 0;       // tab (tabbutton) width

    // Rows the window has room for (not limited by the row count); never negative.
    int pageRows() const;
    // The rectangle that holds the rows: (L + 4, T + 25) to (W - R - S, H - B - 5).
    QRect listArea() const;
    bool inListArea(QPoint p) const { return listArea().contains(p); }
    // Top edge of `row` when `topRow` is the first visible one.
    int rowTop(int row, int topRow) const { return T + kRowsOffset + (row - topRow) * kRowHeight; }
    // The row under `p`, or -1 outside the list area or below the last row. Hits follow the
    // drawn rows, which begin 25 pixels below the top bar whatever the tab strip's height.
    int rowAt(QPoint p, int topRow, int rowCount) const;
    // The tab under `p` among `tabCount` tabs, or -1: tab i spans (L + 4 + i * TW, T + 2) to
    // (L + 4 + (i + 1) * TW, T + 25).
    int tabAt(QPoint p, int tabCount) const;
    // Where tab i is drawn: its left edge.
    int tabLeft(int i) const { return L + 3 + i * TW; }
    // Sizing zones: 0 bottom-right corner (the last 20 x 20 pixels), 1 right edge (the
    // rightmost 3 pixels above H - 25), 2 bottom edge (the lowest 10 pixels left of W - 24),
    // -1 elsewhere.
    int zoneAt(QPoint p) const;
    QRect scrollBarRect() const;
    // The list's background: (L, T) to (W - R - S, H - B).
    QRect listBackground() const;
    // A row's title cell (L, y0) to (W - R - 30, y0 + 12) and length cell (W - R - 50, y0) to
    // (W - R - 14, y0 + 12).
    QRect titleCell(int y0) const;
    QRect lengthCell(int y0) const;
    int lengthTextLeft() const { return W - R - 47; }
    int titleTextLeft() const { return L + 4; }
};

} // namespace orvel
