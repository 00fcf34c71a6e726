/*
 * Paints skin art pixel by pixel on opaque RGB32 images. roundPanel fills a rounded rectangle with
 * a top-to-bottom gradient, an optional one-pixel border and an optional shine line under the top
 * edge. well, groove and buttonFace are fixed settings of roundPanel. strip lays the frames of a
 * button out side by side and calls a paint callback once per frame. withPainter supplies an
 * antialiased QPainter for vector drawing.
 */
#include "Paint.h"

#include <cmath>

namespace orvel::skinart {

QImage canvas(int w, int h, QColor fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

namespace {

// Inside each radius-sized corner square, a pixel must lie within radius + 0.35 of that corner's
// circle centre. With radius 3 at the origin, (1,1) gives 8 ≤ 11.2 and is in, while (1,0) gives 13
// and is out. A radius of 0 gives a plain rectangle.
bool insideRounded(QRect r, int radius, int x, int y) {
    if (!r.contains(x, y))
        return false;
    const int left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
    auto corner = [&](int cx, int cy) {
        const double dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy <= (radius + 0.35) * (radius + 0.35);
    };
    if (x < left + radius && y < top + radius)
        return corner(left + radius, top + radius);
    if (x > right - radius && y < top + radius)
        return corner(right - radius, top + radius);
    if (x < left + radius && y > bottom - radius)
        return corner(left + radius, bottom - radius);
    if (x > right - radius && y > bottom - radius)
        return corner(right - radius, bottom - radius);
    return true;
}

// Linear mix per channel: t = 0 gives a and t = 1 gives b. Alpha is not kept.
QColor mix(QColor a, QColor b, double t) {
    return QColor::fromRgb(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                           int(std::lround(a.green() + (b.green() - a.green()) * t)),
                           int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

} // namespace

void roundPanel(QImage& img, QRect r, int radius, QColor top, QColor bottom, QColor border,
                QColor shine) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // t runs from 0 on the top row to 1 on the bottom row. A one-row rectangle takes the top
        // colour.
        const double t = r.height() > 1 ? double(y - r.top()) / (r.height() - 1) : 0;
        const QColor c = mix(top, bottom, t);
        for (int x = r.left(); x <= r.right(); ++x) {
            // Pixels outside the image are skipped, so a panel may hang off the canvas.
            if (!img.rect().contains(x, y) || !insideRounded(r, radius, x, y))
                continue;
            // A pixel is an edge when any of its four neighbours is outside the shape.
            const bool edge =
                !insideRounded(r, radius, x - 1, y) || !insideRounded(r, radius, x + 1, y) ||
                !insideRounded(r, radius, x, y - 1) || !insideRounded(r, radius, x, y + 1);
            QColor px = c;
            // An invalid QColor turns the border or the shine off.
            if (edge && border.isValid())
                px = border;
            else if (shine.isValid() && !edge && !insideRounded(r, radius, x, y - 2))
                px = shine;
            img.setPixel(x, y, px.rgb());
        }
    }
}

void well(QImage& img, QRect r, QColor fill, int radius) {
    roundPanel(img, r, radius, fill, fill, colours::lcdEdge);
    // faint light on the bottom edge, as if the panel were pressed into the body
    for (int x = r.left() + radius; x <= r.right() - radius; ++x)
        if (img.rect().contains(x, r.bottom()))
            img.setPixel(x, r.bottom(), mix(colours::highlight, colours::body, 0.45).rgb());
}

void groove(QImage& img, QRect r, QColor fill, QColor edge) {
    // A radius of half the shorter side gives fully rounded ends.
    roundPanel(img, r, std::min(r.height(), r.width()) / 2, fill, fill, edge);
}

void buttonFace(QImage& img, QRect r, Look look, int radius) {
    switch (look) {
    case Look::Normal:
        roundPanel(img, r, radius, QColor(62, 68, 79), QColor(40, 44, 51), colours::outline,
                   QColor(84, 91, 104));
        break;
    case Look::Over:
        roundPanel(img, r, radius, QColor(74, 82, 96), QColor(48, 54, 64), QColor(16, 40, 62),
                   QColor(98, 108, 124));
        break;
    case Look::Pressed:
        // The top is darker than the bottom, which inverts the gradient, and there is no shine.
        roundPanel(img, r, radius, QColor(24, 27, 32), QColor(33, 37, 43), colours::outline);
        break;
    }
}

QColor glyphColour(Look look, bool lit) {
    // A lit frame of a toggle uses the accent, lighter when hovered.
    if (lit)
        return look == Look::Over ? colours::accentLight : colours::accent;
    switch (look) {
    case Look::Normal:
        return colours::glyph;
    case Look::Over:
        return QColor(255, 255, 255).darker(102);
    case Look::Pressed:
        return colours::accent;
    }
    // Reached only for values outside the three looks.
    return colours::glyph;
}

QImage strip(int fw, int h, bool toggle, QColor behind,
             const std::function<void(QImage&, QRect, Look, bool)>& paint, int lastExtra) {
    // Four frames are Normal, Over, Pressed, Normal. A toggle has six: those looks off, then on.
    // The lastExtra pixels on the right keep the behind colour.
    const int frames = toggle ? 6 : 4;
    QImage img = canvas(fw * frames + lastExtra, h, behind);
    const Look looks[6] = {Look::Normal, Look::Over, Look::Pressed,
                           Look::Normal, Look::Over, Look::Pressed};
    for (int i = 0; i < frames; ++i) {
        const bool on = toggle && i >= 3;
        // Frame 3 is Normal in both kinds of strip.
        const Look look = toggle ? looks[i] : (i == 3 ? Look::Normal : looks[i]);
        paint(img, QRect(i * fw, 0, fw, h), look, on);
    }
    return img;
}

void withPainter(QImage& img, const std::function<void(QPainter&)>& f) {
    // The painter ends when p leaves scope, so img is complete when the function returns.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    f(p);
}

} // namespace orvel::skinart
