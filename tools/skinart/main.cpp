// orvel-skinart: draws every picture of Orvel's default skin and writes them as PNG files.
//
//   orvel-skinart OUTPUT_FOLDER
//
// The pictures in companion/skin/pictures/ were made by this program; artists may edit either the
// PNG files or the drawing code here and run it again. The output is the same on every machine:
// lettering uses the pixel fonts of PixelFont.cpp, never installed fonts.
#include "Glyphs.h"
#include "Paint.h"
#include "PixelFont.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <QDir>
#include <QGuiApplication>
#include <QPainterPath>

using namespace orvel::skinart;
namespace c = orvel::skinart::colours;

namespace {

// Holds every picture made by a run, keyed by its output file name without ".png". put()
// overwrites an earlier picture of the same name.
std::map<QString, QImage> pictures;

void put(const QString& name, const QImage& img) {
    pictures[name] = img;
}

// ---- the main window

constexpr QRect kLcd(7, 23, 170, 75);        // the display well
constexpr QRect kTransport(6, 142, 170, 43); // the well behind the transport buttons

// Returns the same fill that mainPicture gives the kTransport well, so the transport strips'
// corner pixels match the well they sit on.
QColor behindTransport() {
    return c::well;
}

// Draws the 182 x 189 window background: an outlined body panel, a title band on rows 1 to 20 and
// an outline row at 21. Below come the display well and the transport well; the buttons and
// sliders are separate strips made by other functions here.
QImage mainPicture() {
    QImage img = canvas(182, 189);
    roundPanel(img, QRect(0, 0, 182, 189), 6, c::body, c::bodyDark, c::outline);
    // The title bar: a lighter band with grip ridges that invite dragging.
    roundPanel(img, QRect(1, 1, 180, 20), 5, c::bodyTop, c::body, QColor(), c::highlight);
    for (int x = 1; x < 181; ++x)
        img.setPixel(x, 21, c::outline.rgb());
    // Draws three ridges at rows 7, 10 and 13, each a dark row over a light one so it reads as
    // engraved. They span x 28 to 133 but skip 62 to 99, and that gap's middle is about where the
    // name is centred below.
    for (int y = 7; y <= 13; y += 3)
        for (int x = 28; x < 134; ++x) {
            if (x >= 62 && x < 100)
                continue; // the name sits between the ridges
            img.setPixel(x, y, QColor(25, 27, 32).rgb());
            img.setPixel(x, y + 1, QColor(66, 72, 83).rgb());
        }
    drawTextCentred(img, 81, 7, "ORVEL", c::accentLight, Font::Large);
    // Display well: title, time, spectrum.
    well(img, kLcd, c::lcd, 3);
    // kLcd spans x 7 to 176 because QRect::right() is left + width - 1. This line therefore runs
    // from 10 to 173, three pixels clear of both sides of the well.
    for (int x = kLcd.left() + 3; x < kLcd.right() - 2; ++x)
        img.setPixel(x, 42, c::lcdLine.rgb());
    // The colon between minutes and seconds (the gap between the second and third digit).
    for (int y : {50, 56})
        for (int dx = 0; dx < 2; ++dx)
            for (int dy = 0; dy < 2; ++dy)
                img.setPixel(92 + dx, y + dy, c::accent.rgb());
    // Position bar well under the display.
    // Labels.
    drawText(img, 6, 119, "VOL", c::label, Font::Small);
    drawText(img, 101, 114, "LIST", c::label, Font::Small);
    drawText(img, 152, 114, "EQ", c::label, Font::Small);
    // Transport well.
    well(img, kTransport, c::well, 4);
    return img;
}

// Seven-segment digits 12 wide, with the unlit segments faintly visible; white is transparent.
QImage numbers() {
    // Twelve cells, 12 pixels each: digits 0 to 9, then cell 10, which lists no lit segment, and
    // cell 11, which lights only the middle bar g. Each cell is first filled with c::lcd.
    QImage img = canvas(145, 18, Qt::white);
    // Segment rectangles within a 12 x 18 glyph: a b c d e f g.
    const QRect seg[7] = {QRect(3, 1, 6, 2),  QRect(9, 3, 2, 5),  QRect(9, 10, 2, 5),
                          QRect(3, 15, 6, 2), QRect(1, 10, 2, 5), QRect(1, 3, 2, 5),
                          QRect(3, 8, 6, 2)};
    // Letters name the lit segments in seg's order. For example, cell 7's "abc" lights the top bar
    // and both right-hand uprights.
    const char* lit[12] = {"abcdef", "bc",  "abdeg",   "abcdg",  "bcfg", "acdfg",
                           "acdefg", "abc", "abcdefg", "abcdfg", "",     "g"};
    for (int g = 0; g < 12; ++g) {
        const int x0 = g * 12;
        for (int x = x0; x < x0 + 12; ++x)
            for (int y = 0; y < 18; ++y)
                img.setPixel(x, y, c::lcd.rgb());
        for (int s = 0; s < 7; ++s) {
            // 'a' + s turns index s into its segment letter. Unlit segments still get a faint
            // colour, so the full figure eight shows faintly.
            const bool on = std::strchr(lit[g], 'a' + s) != nullptr;
            const QRect r = seg[s].translated(x0, 0);
            // QRect::right() and bottom() are inclusive, hence <=. Segment a at (3,1,6,2) covers x
            // 3 to 8 and y 1 to 2 of its cell.
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    img.setPixel(x, y, (on ? c::accent : QColor(17, 31, 46)).rgb());
            if (on) { // a bright core line along the segment
                // Horizontal segments (a, d, g) are 6 x 2 and vertical ones are 2 x 5. The core is
                // therefore the top row of a bar or the left column of an upright.
                const bool horizontal = r.width() > r.height();
                const QRect core = horizontal ? QRect(r.left(), r.top(), r.width(), 1)
                                              : QRect(r.left(), r.top(), 1, r.height());
                for (int x = core.left(); x <= core.right(); ++x)
                    for (int y = core.top(); y <= core.bottom(); ++y)
                        img.setPixel(x, y, QColor(110, 190, 255).rgb());
            }
        }
    }
    return img;
}

QImage scrollBackground() {
    QImage img = canvas(163, 14, c::lcd);
    return img;
}

// Draws the idle visualization: scan lines on every fourth row (0, 4, ..., 56) and a faint damped
// wave. The wave is centred on row 29.5 with a period of about 2π·9 ≈ 57 pixels. A Gaussian
// envelope around x 87.5 shrinks it at the edges; at x = 0, exp(-(87.5/55)²) ≈ 0.08 of full
// height.
QImage visMain() {
    QImage img = canvas(175, 59, c::lcd);
    for (int y = 0; y < 59; y += 4)
        for (int x = 0; x < 175; ++x)
            img.setPixel(x, y, QColor(13, 19, 27).rgb());
    withPainter(img, [](QPainter& p) {
        QPen pen(c::accentDim, 1.5);
        p.setPen(pen);
        QPainterPath wave;
        // x runs to 175 inclusive so the path reaches the right edge. The first point opens the
        // path with moveTo, and later points extend it.
        for (int x = 0; x <= 175; ++x) {
            const double y =
                29.5 + 9 * std::sin(x / 9.0) * std::exp(-std::pow((x - 87.5) / 55.0, 2));
            if (x == 0)
                wave.moveTo(x, y);
            else
                wave.lineTo(x, y);
        }
        p.drawPath(wave);
    });
    drawTextCentred(img, 88, 44, "ORVEL", c::accent, Font::Small);
    return img;
}

using FacePaint = std::function<void(QImage&, QRect, Look, bool)>;

// Returns a closure that paints a face in r, narrowed by inset on each side, with a glyph on top.
// [=] copies g, radius, inset and nudge, so the closure stays usable after this call returns.
// Pressed shifts the glyph by (0.5, 1) to look pushed in, while nudge applies in every look;
// Play's {1, 0} moves its glyph one pixel right.
FacePaint glyphButton(Glyph g, int radius = 3, int inset = 1, QPointF nudge = {}) {
    return [=](QImage& img, QRect r, Look look, bool on) {
        const QRect face = r.adjusted(inset, 0, -inset, 0);
        buttonFace(img, face, look, radius);
        const QPointF shift = look == Look::Pressed ? QPointF(0.5, 1) : QPointF(0, 0);
        drawGlyph(img, QRectF(face).translated(shift + nudge), g, glyphColour(look, on));
    };
}

// The text is centred one pixel right of r's centre, and its top sits two rows above the centre
// row, which centres the five-row small font. For a 25-wide frame at x 0, center().x() is 12, so
// the text centres on 13. Pressed frames move the text and the lamp one row down.
FacePaint labelButton(const QString& text, int radius = 3, bool ledWhenOn = false) {
    return [=](QImage& img, QRect r, Look look, bool on) {
        buttonFace(img, r, look, radius);
        const int dy = look == Look::Pressed ? 1 : 0;
        int cx = r.center().x() + 1;
        // The lamp is a 3 x 3 square at columns left + 4 to left + 6 around the centre row. The
        // text centre moves 3 pixels right to clear it.
        if (ledWhenOn) { // a small lamp left of the text
            const QColor lamp = on ? c::accent : QColor(24, 30, 38);
            for (int x = r.left() + 4; x < r.left() + 7; ++x)
                for (int y = r.center().y() - 1; y < r.center().y() + 2; ++y)
                    img.setPixel(x, y + dy, lamp.rgb());
            cx += 3;
        }
        drawTextCentred(img, cx, r.center().y() - 2 + dy, text, glyphColour(look, on), Font::Small);
    };
}

// Play, pause and stop are 37 rows tall, while prev and next are 33. All use radius 4, and the
// well colour behind them.
void transportButtons() {
    const QColor w = behindTransport();
    put("play", strip(32, 37, false, w, glyphButton(Glyph::Play, 4, 1, {1, 0})));
    put("pause", strip(29, 37, false, w, glyphButton(Glyph::Pause, 4)));
    put("stop", strip(29, 37, false, w, glyphButton(Glyph::Stop, 4)));
    put("prev", strip(32, 33, false, w, glyphButton(Glyph::Prev, 4)));
    put("next", strip(34, 33, false, w, glyphButton(Glyph::Next, 4)));
}

void smallButtons() {
    // Open uses inset 0, so its face fills the whole 19-pixel frame. Mode's strip is cut down to
    // its first 121 x 15 pixels.
    put("open", strip(19, 16, false, c::body, glyphButton(Glyph::Eject, 3, 0)));
    put("mode", strip(30, 15, false, c::body, glyphButton(Glyph::Menu)).copy(0, 0, 121, 15));
    put("showpl", strip(25, 14, false, c::body, labelButton("PL")));
    put("eq", strip(25, 14, false, c::body, labelButton("EQ")));
    // Title bar buttons: flat until the pointer comes.
    auto titleButton = [](Glyph g, bool danger) -> FacePaint {
        // Normal is a muted panel with a faint border. Over and Pressed take the outline colour
        // and, when danger is set, red tones, with Pressed darker than Over. The glyph turns
        // near-white away from Normal and drops half a pixel when pressed; it always sits half a
        // pixel right.
        return [=](QImage& img, QRect r, Look look, bool) {
            const QRect face = r.adjusted(1, 0, -1, 0);
            if (look == Look::Normal) {
                roundPanel(img, face, 3, QColor(58, 64, 74), QColor(44, 48, 56),
                           QColor(30, 33, 39));
            } else if (look == Look::Over) {
                roundPanel(img, face, 3, danger ? QColor(214, 72, 72) : QColor(74, 82, 96),
                           danger ? QColor(170, 44, 44) : QColor(56, 62, 73), c::outline);
            } else {
                roundPanel(img, face, 3, danger ? QColor(130, 30, 30) : QColor(28, 31, 36),
                           danger ? QColor(150, 38, 38) : QColor(34, 37, 43), c::outline);
            }
            const QColor gc = look == Look::Normal ? c::glyph : QColor(250, 250, 250);
            drawGlyph(img, QRectF(face).translated(0.5, look == Look::Pressed ? 0.5 : 0), g, gc);
        };
    };
    // The title bar's colour behind the buttons (its gradient at rows 4 to 16).
    const QColor bar(46, 51, 59);
    put("about", strip(18, 12, false, bar, titleButton(Glyph::Menu, false)));
    put("minimize", strip(18, 11, false, bar, titleButton(Glyph::Minimize, false)));
    put("close", strip(18, 11, false, bar, titleButton(Glyph::Close, true)));
    // Repeat and shuffle sit on the display: flat, lit in the accent colour when on.
    auto lcdToggle = [](Glyph g) -> FacePaint {
        // Every frame starts as plain display colour, so a Normal frame shows only the glyph. Over
        // and Pressed add a dim panel, and Pressed uses one flat colour for it. The glyph is
        // accent when on and grey when off, each lighter on Over; Pressed keeps the Normal glyph
        // colours.
        return [=](QImage& img, QRect r, Look look, bool on) {
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    img.setPixel(x, y, c::lcd.rgb());
            if (look != Look::Normal)
                roundPanel(img, r, 3, look == Look::Over ? QColor(22, 34, 48) : QColor(14, 22, 32),
                           look == Look::Over ? QColor(18, 28, 40) : QColor(14, 22, 32),
                           QColor(30, 50, 72));
            QColor gc = on ? c::accent : QColor(64, 78, 96);
            if (look == Look::Over)
                gc = on ? c::accentLight : QColor(120, 140, 160);
            drawGlyph(img, QRectF(r), g, gc);
        };
    };
    put("repon", strip(18, 14, true, c::lcd, lcdToggle(Glyph::Repeat)));
    put("shuffleon", strip(23, 15, true, c::lcd, lcdToggle(Glyph::Shuffle)));
    // Works like lcdToggle but has no on state. Pressed reuses the Over panel and draws the glyph
    // in accent, while Over uses accentLight.
    put("visbutton", strip(23, 14, false, c::lcd, [](QImage& img, QRect r, Look look, bool) {
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    img.setPixel(x, y, c::lcd.rgb());
            if (look != Look::Normal)
                roundPanel(img, r, 3, QColor(22, 34, 48), QColor(18, 28, 40), QColor(30, 50, 72));
            drawGlyph(img, QRectF(r), Glyph::Wave,
                      look == Look::Normal ? QColor(64, 78, 96)
                                           : (look == Look::Over ? c::accentLight : c::accent));
        }));
}

// Horizontal slider pictures: a groove, the same groove filled, and a pill thumb.
void horizontalSlider(const QString& prefix, QSize ruler, QSize progress, QSize thumb,
                      QColor behind) {
    // The groove row gy comes from the ruler's height and is reused for the progress image, so the
    // two align only when both heights give the same gy. For 8 or 9 rows, gy is 2 and the 4-row
    // groove covers rows 2 to 5.
    QImage r = canvas(ruler.width(), ruler.height(), behind);
    const int gy = ruler.height() / 2 - 2;
    groove(r, QRect(0, gy, ruler.width(), 4), QColor(12, 14, 17), QColor(8, 9, 11));
    QImage p = canvas(progress.width(), progress.height(), behind);
    groove(p, QRect(0, gy, progress.width(), 4), c::accent, QColor(20, 80, 130));
    // A bright line runs along the groove's second row, kept two pixels from each end so the
    // rounded caps stay intact.
    for (int x = 2; x < progress.width() - 2; ++x)
        p.setPixel(x, gy + 1, QColor(120, 195, 255).rgb());
    // The thumb keeps canvas's default fuchsia around its corners. Its radius is half the shorter
    // side minus one: 3 for 17 x 8 and 4 for 13 x 10. Its accent line runs down column width / 2,
    // from row 3 to height - 4.
    QImage t = canvas(thumb.width(), thumb.height());
    roundPanel(t, QRect(0, 0, thumb.width(), thumb.height()),
               std::min(thumb.height(), thumb.width()) / 2 - 1, QColor(236, 240, 246),
               QColor(170, 178, 190), QColor(12, 14, 17));
    const int cx = thumb.width() / 2;
    for (int y = 3; y < thumb.height() - 3; ++y)
        t.setPixel(cx, y, c::accent.rgb());
    put(prefix + "ruler", r);
    put(prefix + "progress", p);
    put(prefix + "thumb", t);
}

// Volume uses the shared helper. The position bar is drawn here instead: its groove is 5 rows (3
// to 7) in an 11-row image and its thumb is drawn one row down, which the helper's 4-row groove
// cannot express.
void mainSliders() {
    // Position bar 155 x 11 on the body; volume 75 x 8.
    horizontalSlider("vol", {75, 8}, {75, 8}, {17, 8}, c::body);
    QImage r = canvas(155, 11, c::body);
    groove(r, QRect(0, 3, 155, 5), QColor(12, 14, 17), QColor(8, 9, 11));
    QImage p = canvas(155, 11, c::body);
    groove(p, QRect(0, 3, 155, 5), c::accent, QColor(20, 80, 130));
    for (int x = 2; x < 153; ++x)
        p.setPixel(x, 4, QColor(120, 195, 255).rgb());
    QImage t = canvas(17, 9);
    roundPanel(t, QRect(0, 1, 17, 9), 4, QColor(236, 240, 246), QColor(170, 178, 190),
               QColor(12, 14, 17));
    for (int y = 3; y < 8; ++y)
        t.setPixel(8, y, c::accent.rgb());
    put("rulerbar", r);
    put("rulerprogress", p);
    put("rulerthumb", t);
}

// Puts dots on every other column of rows 35, 31, ..., 3. Counting down from the last row makes
// sure the bottom row carries dots.
QImage spectrumBack() {
    QImage img = canvas(120, 36, c::lcd);
    for (int y = 35; y >= 0; y -= 4)
        for (int x = 0; x < 120; x += 2)
            img.setPixel(x, y, QColor(16, 24, 34).rgb());
    return img;
}

// ---- the equalizer window

QImage eqMain() {
    // Draws the 236 x 162 equalizer background in the same layers as the main window: an outlined
    // body, a title band on rows 1 to 25 and an outline row at 26.
    QImage img = canvas(236, 162);
    roundPanel(img, QRect(0, 0, 236, 162), 6, c::body, c::bodyDark, c::outline);
    roundPanel(img, QRect(1, 1, 234, 25), 5, c::bodyTop, c::body, QColor(), c::highlight);
    for (int x = 1; x < 235; ++x)
        img.setPixel(x, 26, c::outline.rgb());
    drawText(img, 10, 10, "EQ", c::accentLight, Font::Large);
    drawText(img, 158, 10, "EQUALIZER", c::label, Font::Small);
    // The ridges are drawn at y + 1 and y + 2, so they occupy rows 10 to 17 between x 200 and 227.
    for (int y = 9; y <= 15; y += 3)
        for (int x = 200; x < 228; ++x) {
            img.setPixel(x, y + 1, QColor(25, 27, 32).rgb());
            img.setPixel(x, y + 2, QColor(66, 72, 83).rgb());
        }
    // The band well.
    well(img, QRect(8, 34, 220, 80), c::well, 4);
    // A 0 dB line and the scale between preamp and bands.
    const int zero = 42 + 28;
    // Only even columns from 38 to 222 are set on row 70, the row named zero, which makes the line
    // dotted.
    for (int x = 38; x < 224; ++x)
        if (x % 2 == 0)
            img.setPixel(x, zero, QColor(40, 46, 56).rgb());
    drawText(img, 34, 41, "+", c::label, Font::Small);
    drawText(img, 34, 93, "-", c::label, Font::Small);
    const char* labels[10] = {"63", "125", "370", "500", "1K", "1.5K", "2K", "3K", "6K", "8K"};
    // Band columns start at 42 and are 18 pixels apart; each label is centred at left + 7.
    const int lefts[10] = {42, 60, 78, 96, 114, 132, 150, 168, 186, 204};
    for (int i = 0; i < 10; ++i) {
        const QString t = labels[i];
        // "1.5K" is too wide for a band: its dot is a single pixel
        if (t == "1.5K") {
            // For the band at left 132: "1" starts at 132 and a one-pixel dot goes at (136, 107),
            // the bottom row of text drawn from row 103. "5K" then starts at 138.
            drawText(img, lefts[i] + 7 - 7, 103, "1", c::label, Font::Small);
            img.setPixel(lefts[i] + 4, 107, c::label.rgb());
            drawText(img, lefts[i] + 6, 103, "5K", c::label, Font::Small);
        } else {
            drawTextCentred(img, lefts[i] + 7, 103, t, c::label, Font::Small);
        }
    }
    drawTextCentred(img, 24, 103, "PRE", c::label, Font::Small);
    // Balance.
    drawText(img, 77, 127, "L", c::label, Font::Small);
    drawText(img, 151, 127, "R", c::label, Font::Small);
    drawText(img, 50, 127, "BAL", c::label, Font::Small);
    // Footer.
    for (int x = 8; x < 228; ++x)
        img.setPixel(x, 145, QColor(42, 46, 53).rgb());
    drawText(img, 10, 150, "18 BANDS", QColor(70, 78, 90), Font::Small);
    return img;
}

void eqPictures() {
    // Draws the ON toggle with labelButton's lamp, and PRESETS as a plain push strip.
    put("eqon", strip(38, 14, true, QColor(46, 51, 59), labelButton("ON", 3, true)));
    put("preset", strip(59, 14, false, QColor(46, 51, 59), labelButton("PRESETS")));
    // The band slider is a 3-pixel column (x 5 to 7) running all 56 rows of a 15-wide image on the
    // well colour. It is dark for the ruler and accent-filled for progress.
    QImage r = canvas(15, 56, c::well);
    roundPanel(r, QRect(5, 0, 3, 56), 1, QColor(8, 10, 12), QColor(8, 10, 12));
    QImage p = canvas(15, 56, c::well);
    roundPanel(p, QRect(5, 0, 3, 56), 1, c::accent, QColor(20, 90, 150));
    // The thumb's panel covers rows 1 to 8 of a 13 x 10 image, with an accent bar across row 5
    // from x 3 to 9.
    QImage t = canvas(13, 10);
    roundPanel(t, QRect(0, 1, 13, 8), 3, QColor(236, 240, 246), QColor(170, 178, 190),
               QColor(12, 14, 17));
    for (int x = 3; x < 10; ++x)
        t.setPixel(x, 5, c::accent.rgb());
    put("eqruler", r);
    put("eqprogress", p);
    put("eqthumb", t);
    // Balance lives on the equalizer window: 63 x 9 ruler, 73 x 9 progress, 13 x 10 thumb.
    horizontalSlider("pan", {63, 9}, {73, 9}, {13, 10}, c::bodyDark);
}

// ---- the playlist window

void playlistPictures() {
    // Top: 349 x 28. Slice 1 (0-153) carries the name, 153-170 is stretched, 317-349 ends it.
    QImage top = canvas(349, 28, c::body);
    // The panel is 40 rows tall on a 28-row image, so only its top corners fall inside the
    // picture. Its lower part is covered by the two rows written next: bodyDark at 26 and outline
    // at 27.
    roundPanel(top, QRect(0, 0, 349, 40), 6, c::bodyTop, c::body, c::outline, c::highlight);
    for (int x = 0; x < 349; ++x)
        top.setPixel(x, 27, c::outline.rgb());
    for (int x = 1; x < 348; ++x)
        top.setPixel(x, 26, c::bodyDark.rgb());
    drawText(top, 10, 9, "PLAYLIST", c::accentLight, Font::Large);
    // Draws ridges on rows 9/10, 12/13 and 15/16 from x 64, after the name, to 314, which is 34
    // pixels short of the right edge.
    for (int y = 9; y <= 15; y += 3)
        for (int x = 64; x < 349 - 34; ++x) {
            top.setPixel(x, y, QColor(25, 27, 32).rgb());
            top.setPixel(x, y + 1, QColor(66, 72, 83).rgb());
        }
    put("pltop", top);
    // Bottom: 348 x 36; buttons sit at 13-29 in slice 1; 170-255 is stretched.
    QImage bottom = canvas(348, 36);
    // This panel starts 10 rows above the image (rows -10 to 35), so only its bottom corners are
    // rounded. Rows 0 and 1 then get an outline and a highlight as the top edge.
    roundPanel(bottom, QRect(0, -10, 348, 46), 6, c::body, c::bodyDark, c::outline);
    for (int x = 1; x < 347; ++x)
        bottom.setPixel(x, 0, c::outline.rgb());
    for (int x = 1; x < 347; ++x)
        bottom.setPixel(x, 1, c::highlight.rgb());
    drawText(bottom, 268, 17, "ORVEL", QColor(70, 78, 90), Font::Small);
    // Draws ten dots with 3-pixel steps, anchored at (341, 30); loop i gives i + 1 dots. For i = 3
    // these are (341, 21), (338, 24), (335, 27) and (332, 30).
    for (int i = 0; i < 4; ++i) // resize grip
        for (int j = 0; j <= i; ++j)
            bottom.setPixel(341 - 3 * j, 30 - 3 * (i - j), QColor(90, 98, 112).rgb());
    put("plbottom", bottom);
    // Borders, stretched vertically.
    QImage left = canvas(10, 42, c::body);
    // Every row sets the same columns, so stretching the 42-row tile vertically leaves the edges
    // unchanged.
    for (int y = 0; y < 42; ++y) {
        left.setPixel(0, y, c::outline.rgb());
        left.setPixel(1, y, c::highlight.rgb());
        left.setPixel(9, y, c::outline.rgb());
    }
    put("plleft", left);
    QImage right = canvas(12, 42, c::body);
    for (int y = 0; y < 42; ++y) {
        right.setPixel(0, y, c::outline.rgb());
        right.setPixel(11, y, c::outline.rgb());
        right.setPixel(10, y, QColor(28, 30, 35).rgb());
    }
    put("plright", right);
    // Scroll bar.
    QImage track = canvas(14, 29, QColor(30, 32, 37));
    for (int y = 0; y < 29; ++y)
        for (int x = 5; x < 9; ++x)
            track.setPixel(x, y, QColor(14, 16, 19).rgb());
    put("pltrackruler", track);
    QImage thumb = canvas(12, 18, QColor(30, 32, 37));
    roundPanel(thumb, QRect(2, 0, 10, 18), 3, QColor(96, 104, 118), QColor(66, 72, 84), c::outline,
               QColor(130, 138, 152));
    for (int y = 6; y < 12; y += 2)
        for (int x = 5; x < 9; ++x)
            thumb.setPixel(x, y, QColor(40, 44, 52).rgb());
    put("pltrackbar", thumb);
    // Tabs.
    QImage tabs = canvas(390, 23, QColor(26, 28, 33));
    for (int x = 0; x < 390; ++x) {
        // Draws an accentDim row at 21 above an outline row at 22, along the full 390-pixel width.
        tabs.setPixel(x, 21, c::accentDim.rgb());
        tabs.setPixel(x, 22, c::outline.rgb());
    }
    put("tabcontainer", tabs);
    QImage tab = canvas(59, 18, QColor(26, 28, 33));
    // The tab panel spans rows 2 to 23 of an 18-row image, so it stays open at the bottom. There,
    // row 17 gets an accent underline from x 3 to 55.
    roundPanel(tab, QRect(1, 2, 57, 22), 4, QColor(56, 62, 72), QColor(36, 40, 47), c::outline,
               QColor(78, 86, 98));
    for (int x = 3; x < 56; ++x)
        tab.setPixel(x, 17, c::accent.rgb());
    put("tabbutton", tab);
    // Buttons at the bottom.
    const QColor behind(31, 34, 40);
    put("add", strip(29, 16, false, behind, labelButton("ADD")));
    put("remove", strip(29, 16, false, behind, labelButton("REM")));
    put("misc", strip(29, 16, false, behind, labelButton("SEL")));
    put("plmisc", strip(34, 16, false, behind, labelButton("LIST")));
}

// ---- the visualization window

void visPictures() {
    // Draws a 202 x 141 panel with its label at the top and a display-coloured well over most of
    // it. visprev's glyph is drawn in the frame narrowed by 8 pixels on the right and moves down
    // one row when pressed.
    QImage img = canvas(202, 141);
    roundPanel(img, QRect(0, 0, 202, 141), 6, c::bodyTop, c::bodyDark, c::outline, c::highlight);
    drawText(img, 8, 4, "VISUALS", c::label, Font::Small);
    well(img, QRect(2, 12, 198, 107), c::lcd, 2);
    put("visbmp", img);
    const QColor behind(29, 31, 37);
    put("visprev", strip(38, 14, false, behind, [](QImage& i, QRect r, Look l, bool on) {
            buttonFace(i, r, l, 3);
            drawGlyph(i, QRectF(r).adjusted(0, 0, -8, 0).translated(0, l == Look::Pressed ? 1 : 0),
                      Glyph::Prev, glyphColour(l, on));
            drawText(i, r.left() + 22, r.top() + 5 + (l == Look::Pressed ? 1 : 0), "",
                     glyphColour(l, on), Font::Small);
        }));
    put("visnext", strip(38, 14, false, behind, [](QImage& i, QRect r, Look l, bool on) {
            buttonFace(i, r, l, 3);
            drawGlyph(i, QRectF(r).translated(0, l == Look::Pressed ? 1 : 0), Glyph::Next,
                      glyphColour(l, on));
        }));
}

// ---- menus, previews, logo and splash

QImage menuPicture() {
    // On an 80 x 45 canvas this draws a darker 20 x 20 block at the top left and a square-cornered
    // (radius 0) blue gradient bar on rows 20 to 38. Row 39 keeps the canvas fill. Rows 40 to 44
    // carry the darker left strip and a line on row 42 from x 22 to 77.
    QImage img = canvas(80, 45, QColor(38, 41, 48));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            img.setPixel(x, y, QColor(30, 33, 39).rgb());
    roundPanel(img, QRect(0, 20, 80, 19), 0, QColor(44, 120, 196), QColor(30, 92, 160));
    for (int y = 40; y < 45; ++y)
        for (int x = 0; x < 80; ++x)
            img.setPixel(x, y, (x < 20 ? QColor(30, 33, 39) : QColor(38, 41, 48)).rgb());
    for (int x = 22; x < 78; ++x)
        img.setPixel(x, 42, QColor(62, 68, 78).rgb());
    return img;
}

// Smooth scaling would mix fuchsia into edge pixels, so the key colour is first replaced with
// bodyDark. A nearest-pixel scale of the original, the same size because both keep the aspect
// ratio, marks the pixels outside the shape, and those are set back to fuchsia. For 182 x 189 into
// 120 x 90 the result is about 86 x 90, centred horizontally.
QImage scaledPreview(const QImage& main, QSize size) {
    // Scale smoothly without the key colour bleeding in, then cut the shape again.
    QImage solid = main.copy();
    for (int y = 0; y < solid.height(); ++y)
        for (int x = 0; x < solid.width(); ++x)
            if (solid.pixel(x, y) == c::fuchsia.rgb())
                solid.setPixel(x, y, c::bodyDark.rgb());
    QImage small = solid.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage shape = main.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            if (shape.pixel(x, y) == c::fuchsia.rgb())
                small.setPixel(x, y, c::fuchsia.rgb());
    QImage img = canvas(size.width(), size.height());
    const QPoint at((size.width() - small.width()) / 2, (size.height() - small.height()) / 2);
    QPainter p(&img);
    p.drawImage(at, small);
    return img;
}

QImage winampPreview() {
    // Draws a bevelled panel holding a black display with a green 0:00 and a row of five small
    // buttons, with two centred text lines beneath.
    QImage img = canvas(122, 90);
    roundPanel(img, QRect(4, 6, 114, 48), 2, QColor(60, 60, 80), QColor(30, 30, 44),
               QColor(10, 10, 14), QColor(120, 120, 150));
    roundPanel(img, QRect(10, 16, 44, 20), 1, QColor(0, 0, 0), QColor(0, 0, 0), QColor(40, 40, 40));
    drawText(img, 14, 22, "0:00", QColor(0, 230, 0), Font::Small);
    for (int i = 0; i < 5; ++i)
        roundPanel(img, QRect(10 + i * 12, 41, 11, 8), 1, QColor(150, 150, 160),
                   QColor(100, 100, 110), QColor(20, 20, 20));
    drawTextCentred(img, 61, 64, "WINAMP", c::accentLight, Font::Large);
    drawTextCentred(img, 61, 76, "2.X SKIN", c::label, Font::Small);
    return img;
}

// Serves both the logo (655 x 77, scale 6) and the splash (320 x 123, scale 7). Each gets a
// vertical gradient, three waves, the name over a one-pixel shadow, a subtitle and an accent line
// on the last row.
QImage banner(int w, int h, int scale, bool splash) {
    QImage img = canvas(w, h, c::bodyDark);
    roundPanel(img, QRect(0, 0, w, h), 0, c::bodyTop, c::bodyDark);
    // A soft waveform across the banner.
    withPainter(img, [&](QPainter& p) {
        for (int k = 0; k < 3; ++k) {
            QPen pen(k == 0 ? c::accent : c::accentDim, k == 0 ? 1.6 : 1.0);
            p.setPen(pen);
            QPainterPath path;
            for (int x = 0; x <= w; ++x) {
                // Wave k sits at 78% (splash) or 62% (logo) of the height with amplitude h·0.12 -
                // 3k. The factor sin(x·π/w) pins it to that baseline at both ends and gives full
                // swing mid-banner. On the splash, wave 0 centres near row 96 with an amplitude of
                // about 14.8.
                const double y = h * (splash ? 0.78 : 0.62) + (h * 0.12 - k * 3) *
                                                                  std::sin(x / (17.0 + k * 5) + k) *
                                                                  std::sin(x * 3.14159 / w);
                if (x == 0)
                    path.moveTo(x, y);
                else
                    path.lineTo(x, y);
            }
            p.drawPath(path);
        }
    });
    const int tx = splash ? w / 2 - textWidth("ORVEL", Font::Large, scale) / 2 : 24;
    // The shadow is drawn one pixel right and down first, then the lettering goes over it.
    drawText(img, tx + 1, (splash ? 22 : 16) + 1, "ORVEL", QColor(8, 10, 14), Font::Large, scale);
    drawText(img, tx, splash ? 22 : 16, "ORVEL", c::accentLight, Font::Large, scale);
    const QString sub = "MEDIA PLAYER";
    // At scale 7 the 7-row name covers rows 22 to 70, so the splash subtitle starts at 22 + 49 + 8
    // = 79. On the logo, the name fills rows 16 to 57 and the subtitle's 10 rows start at 16 + 42
    // - 10 = 48. The subtitle therefore ends on the name's last row, 14 pixels to its right.
    if (splash)
        drawTextCentred(img, w / 2, 22 + 7 * scale + 8, sub, c::text, Font::Small, 2);
    else
        drawText(img, tx + textWidth("ORVEL", Font::Large, scale) + 14, 16 + 7 * scale - 10, sub,
                 c::text, Font::Small, 2);
    for (int x = 0; x < w; ++x)
        img.setPixel(x, h - 1, c::accent.rgb());
    return img;
}

} // namespace

// Exits with 2 on a wrong argument count, 1 when a PNG cannot be written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvel-skinart OUTPUT_FOLDER\n");
        return 2;
    }
    QGuiApplication app(argc, argv); // QPainter on images needs no fonts, but an application
    // main is kept in a local because the preview is scaled from it.
    const QImage main = mainPicture();
    put("main", main);
    put("PREVIEW", scaledPreview(main, {120, 90}));
    put("numbers", numbers());
    put("scroll", scrollBackground());
    put("vismain", visMain());
    put("back", spectrumBack());
    transportButtons();
    smallButtons();
    mainSliders();
    put("eqmain", eqMain());
    eqPictures();
    playlistPictures();
    visPictures();
    put("MENU", menuPicture());
    put("PREWINAMP", winampPreview());
    put("LOGO", banner(655, 77, 6, false));
    put("SPLASH", banner(320, 123, 7, true));
    // mkpath also creates missing parent folders. A folder that cannot be made shows up as the
    // first failed save below.
    QDir().mkpath(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Pictures are saved in the map's key order, and the format follows the .png suffix. The loop
    // stops at the first failure, leaving files already written in place.
    for (const auto& [name, img] : pictures)
        if (!img.save(out + "/" + name + ".png")) {
            std::fprintf(stderr, "orvel-skinart: cannot write %s\n", qPrintable(name));
            return 1;
        }
    return 0;
}
