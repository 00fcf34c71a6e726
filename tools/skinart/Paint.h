#pragma once
// Drawing helpers for the default skin: pixel-exact rounded panels, bevels, grooves and frames
// of buttons, all on exact pixel edges.
#include <functional>
#include <QColor>
#include <QImage>
#include <QPainter>

namespace orvel::skinart {

namespace colours {
inline const QColor fuchsia{255, 0, 255};
inline const QColor outline{9, 10, 12};
inline const QColor bodyTop{50, 55, 64};
inline const QColor body{34, 37, 43};
inline const QColor bodyDark{27, 29, 34};
inline const QColor well{21, 23, 27};
inline const QColor highlight{70, 76, 88};
inline const QColor lcd{9, 13, 19};
inline const QColor lcdEdge{3, 5, 8};
inline const QColor lcdLine{24, 34, 48};
inline const QColor accent{44, 150, 237};       // #2C96ED
inline const QColor accentLight{163, 209, 248}; // #A3D1F8
inline const QColor accentDim{20, 52, 82};
inline const QColor text{106, 206, 255}; // #6aceff
inline const QColor label{120, 130, 146};
inline const QColor glyph{206, 212, 222};
} // namespace colours

QImage canvas(int w, int h, QColor fill = colours::fuchsia);

// Fills the rounded rectangle `r` (corner radius `radius`) with a vertical gradient from `top` to
// `bottom`; pixels outside the corners are left alone. `border` (if valid) is drawn on the
// outermost ring, `shine` (if valid) on the first row inside it.
void roundPanel(QImage& img, QRect r, int radius, QColor top, QColor bottom, QColor border = {},
                QColor shine = {});

// A sunken well: dark fill, a darker top-left edge and a faint bottom-right edge.
void well(QImage& img, QRect r, QColor fill, int radius = 2);

// A horizontal groove `r` filled with `fill` and rounded ends.
void groove(QImage& img, QRect r, QColor fill, QColor edge);

// Frame states of a button.
enum class Look { Normal, Over, Pressed };

// Draws one button face in `r` of `img` (the corner pixels keep the colour underneath).
void buttonFace(QImage& img, QRect r, Look look, int radius = 3);

// The colour of a glyph on a button face in a given look; `lit` for switched-on toggles.
QColor glyphColour(Look look, bool lit = false);

// A strip of `frames` frames of `fw` x `h`; frame i is drawn by paint(img, rect, look, on).
// Push strips: normal, over, pressed, normal. Toggle strips: off normal/over/pressed, then on.
QImage strip(int fw, int h, bool toggle, QColor behind,
             const std::function<void(QImage&, QRect, Look, bool)>& paint, int lastExtra = 0);

// Runs `f` with an antialiased painter on `img`.
void withPainter(QImage& img, const std::function<void(QPainter&)>& f);

} // namespace orvel::skinart
