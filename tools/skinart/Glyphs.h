#pragma once
// Button glyphs of the default skin, drawn centred in a rectangle.
#include <QColor>
#include <QImage>
#include <QRect>

namespace orvel::skinart {

enum class Glyph {
    Play,
    Pause,
    Stop,
    Prev,
    Next,
    Eject,
    Close,
    Minimize,
    Menu,
    Repeat,
    Shuffle,
    Wave
};

void drawGlyph(QImage& img, QRectF r, Glyph g, QColor c);

} // namespace orvel::skinart
