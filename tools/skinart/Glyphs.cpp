/*
 * Draws the skin's button symbols into an image as antialiased vector shapes. Only the rectangle's
 * centre is used, and every symbol has fixed pixel sizes about 14 px across, so larger rectangles
 * do not enlarge it. drawGlyph opens a painter through withPainter and, by default, fills shapes
 * in colour c with no outline. The symbols built from lines switch to a pen of that colour, and
 * where they then fill arrowheads they switch back to a brush.
 */
#include "Glyphs.h"

#include "Paint.h"

#include <QPainterPath>

namespace orvel::skinart {

namespace {

// A triangle pointing right with its left edge at x, centred on cy.
QPolygonF rightTriangle(double x, double cy, double w, double h) {
    // The flat edge is at x and the tip at x + w.
    return QPolygonF({QPointF(x, cy - h / 2), QPointF(x + w, cy), QPointF(x, cy + h / 2)});
}
QPolygonF leftTriangle(double x, double cy, double w, double h) {
    // Mirror of rightTriangle: the tip is at x and the flat edge at x + w.
    return QPolygonF({QPointF(x + w, cy - h / 2), QPointF(x, cy), QPointF(x + w, cy + h / 2)});
}

} // namespace

void drawGlyph(QImage& img, QRectF r, Glyph g, QColor c) {
    withPainter(img, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const double cx = r.center().x(), cy = r.center().y();
        switch (g) {
        case Glyph::Play:
            // Spans cx - 4.5 to cx + 5.5.
            p.drawPolygon(rightTriangle(cx - 4.5, cy, 10, 12));
            break;
        case Glyph::Pause:
            p.drawRect(QRectF(cx - 5, cy - 6, 3.5, 12));
            p.drawRect(QRectF(cx + 1.5, cy - 6, 3.5, 12));
            break;
        case Glyph::Stop:
            p.drawRect(QRectF(cx - 5, cy - 5, 10, 10));
            break;
        case Glyph::Prev:
            // A bar at cx-7..cx-5 plus triangles at cx-5..cx+1 and cx+1..cx+7 make 14 px,
            // symmetric about cx.
            p.drawRect(QRectF(cx - 7, cy - 5, 2, 10));
            p.drawPolygon(leftTriangle(cx - 5, cy, 6, 10));
            p.drawPolygon(leftTriangle(cx + 1, cy, 6, 10));
            break;
        case Glyph::Next:
            // Mirror of Prev, spanning cx-7 to cx+7.
            p.drawPolygon(rightTriangle(cx - 7, cy, 6, 10));
            p.drawPolygon(rightTriangle(cx - 1, cy, 6, 10));
            p.drawRect(QRectF(cx + 5, cy - 5, 2, 10));
            break;
        case Glyph::Eject:
            p.drawPolygon(QPolygonF(
                {QPointF(cx - 5, cy + 1), QPointF(cx, cy - 4.5), QPointF(cx + 5, cy + 1)}));
            p.drawRect(QRectF(cx - 5, cy + 2.5, 10, 2));
            break;
        case Glyph::Close: {
            // Round caps soften the ends of the two 5.6 px diagonals.
            QPen pen(c, 1.6, Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(QPointF(cx - 2.8, cy - 2.8), QPointF(cx + 2.8, cy + 2.8));
            p.drawLine(QPointF(cx - 2.8, cy + 2.8), QPointF(cx + 2.8, cy - 2.8));
            break;
        }
        case Glyph::Minimize:
            p.drawRect(QRectF(cx - 3.5, cy + 1.5, 7, 2));
            break;
        case Glyph::Menu:
            for (int i = -1; i <= 1; ++i)
                p.drawRect(QRectF(cx - 4, cy - 0.5 + i * 3, 8, 1.5));
            break;
        case Glyph::Repeat: {
            QPen pen(c, 1.4);
            p.setPen(pen);
            // Without dropping the brush the rounded outline would be filled.
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(cx - 5.5, cy - 3.5, 11, 7), 2.5, 2.5);
            // The pen and brush persist, so they are reset before the filled arrowhead is drawn.
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawPolygon(QPolygonF({QPointF(cx + 0.5, cy - 6), QPointF(cx + 3.5, cy - 3.5),
                                     QPointF(cx + 0.5, cy - 1)}));
            break;
        }
        case Glyph::Shuffle: {
            QPen pen(c, 1.4);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            QPainterPath a, b;
            a.moveTo(cx - 7, cy - 3.5);
            // The two cubics start at cx - 7 and end at cx + 5, crossing at cx. Arrowheads cover
            // cx+4.5..cx+7.5 at each end.
            a.cubicTo(cx - 2, cy - 3.5, cx + 0, cy + 3.5, cx + 5, cy + 3.5);
            b.moveTo(cx - 7, cy + 3.5);
            b.cubicTo(cx - 2, cy + 3.5, cx + 0, cy - 3.5, cx + 5, cy - 3.5);
            p.drawPath(a);
            p.drawPath(b);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawPolygon(rightTriangle(cx + 4.5, cy - 3.5, 3, 5));
            p.drawPolygon(rightTriangle(cx + 4.5, cy + 3.5, 3, 5));
            break;
        }
        case Glyph::Wave: {
            QPen pen(c, 1.3);
            p.setPen(pen);
            // Seven bars 2 px apart from cx - 6 to cx + 6, each centred on cy with the height
            // listed.
            const double hs[] = {2, 5, 8, 4, 6, 3, 1};
            for (int i = 0; i < 7; ++i)
                p.drawLine(QPointF(cx - 6 + i * 2, cy - hs[i] / 2),
                           QPointF(cx - 6 + i * 2, cy + hs[i] / 2));
            break;
        }
        }
    });
}

} // namespace orvel::skinart
