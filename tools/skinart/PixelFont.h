#pragma once
// Two hand-made pixel fonts (3x5 and 5x7) so the default skin's lettering is crisp and the same on
// every machine, with no dependence on installed fonts.
#include <QColor>
#include <QImage>
#include <QString>

namespace orvel::skinart {

enum class Font { Small, Large }; // 3x5 and 5x7

// Width in pixels of `text` at `scale` (one pixel of space between letters).
int textWidth(const QString& text, Font font, int scale = 1);
// Draws `text` with its top-left corner at x, y.
void drawText(QImage& image, int x, int y, const QString& text, QColor color, Font font,
              int scale = 1);
// Centred horizontally on `cx`.
void drawTextCentred(QImage& image, int cx, int y, const QString& text, QColor color, Font font,
                     int scale = 1);

} // namespace orvel::skinart
