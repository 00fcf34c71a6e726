/*
 * Finds the files of an unpacked Winamp skin and dresses the player's main, equalizer and playlist
 * windows with them. WinampSkinFolder scans a folder into a map from lower-case name to path,
 * falling back to subfolders up to two levels down when no cbuttons.bmp is found, and reads
 * pictures and texts through that map. WinampApplier::run works through numbered steps; in each it
 * reads a picture, cuts strips and pieces out of it, and hands them to the controls held in
 * SkinTargets, skipping any control pointer that is null. LoadWinampSkin runs the applier and
 * turns a SkinError into a failed result that carries the step reached; the steps already done
 * stay applied.
 */
#include "skin/WinampSkin.h"

#include "skin/SkinImage.h"
#include "skin/SkinText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

namespace orvel::skin {

namespace {

// The name a file counts by: its last part after any Windows separator, in lower case.
QString effectiveName(const QString& fileName) {
    // lastIndexOf returns -1 when there is no backslash, so mid starts at 0 and the whole name is
    // kept; "Skin\MAIN.BMP" becomes "main.bmp".
    return fileName.mid(fileName.lastIndexOf(QLatin1Char('\\')) + 1).toLower();
}

// The most bytes text() reads from one skin file, 16 MiB.
constexpr qint64 kMaxSkinFile = 16 * 1024 * 1024;

} // namespace

WinampSkinFolder::WinampSkinFolder(const QString& folder) {
    base_ = folder;
    scan(folder, files_);
    // When the given folder already holds cbuttons.bmp, files_ and base_ keep its scan. When no
    // subfolder qualifies either, they keep it too.
    if (files_.contains(QStringLiteral("cbuttons.bmp")))
        return;
    // A skin packed with its folder: look one and two levels down for the folder holding it.
    QDir dir(folder);
    // Subfolders are tried in name order, each before its own subfolders, and the first candidate
    // holding cbuttons.bmp wins.
    const auto subs =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& sub : subs) {
        QStringList candidates{sub.absoluteFilePath()};
        for (const QFileInfo& deeper :
             QDir(sub.absoluteFilePath())
                 .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
            candidates << deeper.absoluteFilePath();
        for (const QString& c : candidates) {
            // Only the candidate's own folder name is checked for this prefix.
            if (QFileInfo(c).fileName().startsWith(QLatin1String("__MACOSX")))
                continue;
            // Each candidate is scanned into a fresh map, so a failed candidate leaves files_ as
            // it was.
            QMap<QString, QString> found;
            scan(c, found);
            if (found.contains(QStringLiteral("cbuttons.bmp"))) {
                base_ = c;
                files_ = found;
                return;
            }
        }
    }
}

void WinampSkinFolder::scan(const QString& folder, QMap<QString, QString>& into) const {
    // Holds the modification times for this call only, so the case rule is applied within one
    // folder.
    QMap<QString, QDateTime> written;
    const auto entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& f : entries) {
        const QString name = effectiveName(f.fileName());
        const QDateTime when = f.lastModified();
        // Of two files that differ only in case, the later written one wins.
        if (!into.contains(name) || when >= written.value(name)) {
            into[name] = f.absoluteFilePath();
            written[name] = when;
        }
    }
}

std::optional<QString> WinampSkinFolder::find(const QString& name) const {
    // The key is lowered here, so callers may write names in any case, such as "CBUTTONS.BMP".
    auto it = files_.find(name.toLower());
    if (it == files_.end())
        return std::nullopt;
    return *it;
}

QByteArray WinampSkinFolder::text(const QString& name) const {
    const auto path = find(name);
    // For an unknown name nothing is opened: the test of !path comes first, and the fallback path
    // only gives the error message a file name.
    QFile file(path.value_or(base_ + QLatin1Char('/') + name));
    if (!path || !file.open(QIODevice::ReadOnly))
        throw SkinError("Cannot open file \"" + file.fileName().toStdString() + "\"");
    // Read what the file holds (up to the cap), not a buffer of the cap's size.
    return file.read(std::clamp<qint64>(file.size(), 0, kMaxSkinFile));
}

QImage WinampSkinFolder::image(const QString& name) const {
    const QByteArray bytes = text(name);
    // The whole file's bytes, header included, are decoded as a BMP file.
    QImage img = imageFromBmpFile({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())});
    if (img.isNull())
        throw SkinError("Bitmap image is not valid: " + find(name)->toStdString());
    return img;
}

namespace {

// Copies (x1,y1)-(x2,y2) of `src` onto `dst` at `to`, stretching when the sizes differ.
void copyRect(QImage& dst, const QRect& to, const QImage& src, int x1, int y1, int x2, int y2) {
    QPainter p(&dst);
    // (x2,y2) is exclusive, so the source is x2-x1 wide; drawImage scales it to the target
    // rectangle when the sizes differ.
    p.drawImage(to, src, QRect(x1, y1, x2 - x1, y2 - y1));
}

QImage blank(int w, int h) {
    // Black fill means any frame or part left unpainted shows black.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
}

// A four-frame push strip: frames 0 and 1 the normal picture, 2 the pressed one.
QImage pushStrip(const QImage& src, int fw, int h, QRect normal, QRect pressed) {
    // Frame 3 is never painted and stays black. QRect's right() and bottom() are inclusive, hence
    // the +1 that turns them back into the exclusive corners copyRect expects.
    QImage s = blank(4 * fw, h);
    for (int i = 0; i < 2; ++i)
        copyRect(s, QRect(i * fw, 0, fw, h), src, normal.left(), normal.top(), normal.right() + 1,
                 normal.bottom() + 1);
    copyRect(s, QRect(2 * fw, 0, fw, h), src, pressed.left(), pressed.top(), pressed.right() + 1,
             pressed.bottom() + 1);
    return s;
}

// A six-frame toggle strip from off, off pressed, on, on pressed.
QImage toggleStrip(const QImage& src, int fw, int h, QRect off, QRect offPressed, QRect on,
                   QRect onPressed) {
    QImage s = blank(6 * fw, h);
    // Frames 0 to 5 are off, off, off pressed, on, on and on pressed, so a toggle shows frame 0 or
    // 3 at rest and frame 2 or 5 while pressed.
    const QRect pieces[6] = {off, off, offPressed, on, on, onPressed};
    for (int i = 0; i < 6; ++i)
        copyRect(s, QRect(i * fw, 0, fw, h), src, pieces[i].left(), pieces[i].top(),
                 pieces[i].right() + 1, pieces[i].bottom() + 1);
    return s;
}

QRect r(int x1, int y1, int x2, int y2) {
    // Turns exclusive corners into QRect's inclusive ones: r(23, 0, 46, 18) is 23 by 18 with
    // right() at 45.
    return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1));
}

QImage piece(const QImage& src, int w, int h, int x1, int y1, int x2, int y2) {
    // The source is stretched to w by h: piece(vol, 67, 13, 0, 405, 68, 418) squeezes 68 columns
    // into 67.
    QImage out = blank(w, h);
    copyRect(out, QRect(0, 0, w, h), src, x1, y1, x2, y2);
    return out;
}

// The volume and balance thumb, (15,422)-(29,433). Many skins' pictures end above it: what the
// picture lacks stays fuchsia, which the slider leaves transparent, rather than a black square.
QImage sliderThumb(const QImage& src) {
    QImage thumb(14, 10, QImage::Format_RGB32);
    thumb.fill(kFuchsia);
    // The 14 by 11 source region is drawn into 10 rows, so it is scaled vertically.
    copyRect(thumb, QRect(0, 0, 14, 10), src, 15, 422, 29, 433);
    return thumb;
}

void setButton(TOrvelButton* b, const QImage& strip, int left, int top, bool toggle = false) {
    if (!b)
        return;
    // Toggle is only ever set here, never cleared. It is set before SetImage because the frame
    // width is the strip width over six frames for a toggle and four otherwise.
    if (toggle)
        b->Toggle = true;
    b->SetImage(strip);
    b->move(left, top);
}

// Holds references to the targets and the folder, so both must outlive run(). It is used once from
// LoadWinampSkin.
class WinampApplier {
public:
    WinampApplier(SkinTargets& t, const WinampSkinFolder& f) : t_(t), f_(f) {}
    // The step begun last. LoadWinampSkin reports it when a SkinError interrupts run().
    int step = 0;

    void run(const QString& archivePath) {
        auto& mw = t_.main;
        step = 1;
        // Read before anything is touched: if it is missing, run() ends at step 1 with nothing
        // changed.
        const QImage cb = f_.image(QStringLiteral("CBUTTONS.BMP"));
        // From here on the folder holds a skin: it becomes the current one.
        skinState().currentSkinPath = archivePath;
        // Each transport button is 23 by 18, with its normal picture in row 0 and its pressed one
        // in row 18 of CBUTTONS.BMP; the last two arguments are its place in the main window.
        setButton(mw.Play, pushStrip(cb, 23, 18, r(23, 0, 46, 18), r(23, 18, 46, 36)), 39, 88);
        setButton(mw.prev, pushStrip(cb, 23, 18, r(0, 0, 23, 18), r(0, 18, 23, 36)), 16, 88);
        setButton(mw.pausebtn, pushStrip(cb, 23, 18, r(46, 0, 69, 18), r(46, 18, 69, 36)), 62, 88);
        setButton(mw.speedbutton1, pushStrip(cb, 23, 18, r(69, 0, 92, 18), r(69, 18, 92, 36)), 85,
                  88);
        setButton(mw.next, pushStrip(cb, 23, 18, r(92, 0, 114, 18), r(92, 18, 114, 36)), 108, 88);
        // This button is 15 high, and its pressed picture starts at row 16.
        setButton(mw.EkImgBtn5, pushStrip(cb, 23, 15, r(114, 0, 135, 15), r(114, 16, 135, 31)), 134,
                  88);

        step = 2;
        const QImage sr = f_.image(QStringLiteral("SHUFREP.bmp"));
        // Repeat is a 27 by 15 toggle; its four states sit one under another in rows 0, 15, 30 and
        // 45.
        setButton(mw.Repeatbtn,
                  toggleStrip(sr, 27, 15, r(0, 0, 27, 15), r(0, 15, 27, 30), r(0, 30, 27, 45),
                              r(0, 45, 27, 60)),
                  210, 89, true);
        setButton(mw.EkImgBtn2, pushStrip(sr, 23, 12, r(23, 73, 46, 85), r(69, 73, 92, 85)), 242,
                  58);
        setButton(mw.EkImgBtn3, pushStrip(sr, 23, 12, r(0, 73, 23, 85), r(46, 73, 70, 85)), 219,
                  58);
        skinState().eqmove = 1;
        setButton(mw.Shuffle,
                  toggleStrip(sr, 47, 15, r(28, 0, 75, 15), r(28, 15, 75, 30), r(28, 30, 75, 45),
                              r(28, 45, 75, 60)),
                  164, 89, true);

        step = 3;
        const QImage tb = f_.image(QStringLiteral("titlebar.bmp"));
        // The three title-bar buttons are 9 by 9, normal in row 0 and pressed in row 9.
        setButton(mw.EkImgBtn7, pushStrip(tb, 9, 9, r(0, 0, 9, 9), r(0, 9, 9, 18)), 6, 3);
        setButton(mw.EkImgBtn4, pushStrip(tb, 9, 9, r(9, 0, 18, 9), r(9, 9, 18, 18)), 244, 3);
        setButton(mw.EkImgBtn6, pushStrip(tb, 9, 9, r(18, 0, 27, 9), r(18, 9, 27, 18)), 264, 3);

        step = 4;
        const QImage mainBmp = f_.image(QStringLiteral("MAIN.BMP"));
        QImage main = piece(mainBmp, 275, 116, 0, 0, 275, 116);
        // The top 14 rows are replaced by the title strip from titlebar.bmp, columns 27 to 301.
        copyRect(main, QRect(0, 0, 274, 14), tb, 27, 0, 301, 14);

        step = 5;
        QImage digits;
        // NUMS_EX.BMP is preferred; NUMBERS.BMP is read only when it is absent.
        if (const auto ex = f_.find(QStringLiteral("NUMS_EX.BMP"))) {
            digits = f_.image(QStringLiteral("NUMS_EX.BMP"));
            // A later skin without it must not find this one's.
            QFile::remove(*ex);
        } else {
            const QImage numbers = f_.image(QStringLiteral("NUMBERS.BMP"));
            const int w = numbers.width();
            // Ten digits and the blank; the twelfth glyph (minus) stays white, i.e. transparent.
            digits = QImage(w + roundEven(w / 11.0), numbers.height(), QImage::Format_RGB32);
            digits.fill(Qt::white);
            // The temporary painter is destroyed at the end of this statement, which ends painting
            // before digits is used.
            QPainter(&digits).drawImage(0, 0, numbers);
        }

        step = 6;
        if (auto* panel = mw.OrvelMain1) {
            // The time digits go at (37, 27) of the panel. The spectrum takes the 75 by 17 area at
            // (24, 42), over a background cut from the same place in MAIN.BMP.
            panel->SetPanelBitmaps(main, digits);
            panel->TimeLeft = 37;
            panel->TimeTop = 27;
            step = 7;
            panel->PlaceSpectrum(24, 42, 75, 17, QColor(46, 135, 207), QColor(255, 0, 0));
            panel->SetSpectrumBackground(piece(mainBmp, 75, 17, 24, 42, 99, 59));
            panel->VisInWindow = true;
        }

        step = 8;
        if (mw.scroll) {
            // The scroll's background is the 155 by 12 area at (110, 27) of MAIN.BMP.
            mw.scroll->SetBackground(piece(mainBmp, 155, 12, 110, 27, 265, 39));
            mw.scroll->move(110, 25);
            QFont font = mw.scroll->font();
            font.setPointSize(6);
            mw.scroll->SetTitleFont(font, Qt::red);
        }

        step = 9;
        if (mw.VisBtn)
            mw.VisBtn->move(-55, mw.VisBtn->y());

        step = 10;
        // The position bar's thumb is cut 29 wide and drawn 28 wide. The ruler is passed as both
        // background and progress image.
        const QImage pos = f_.image(QStringLiteral("posbar.BMP"));
        if (mw.bar) {
            const QImage ruler = piece(pos, 249, 10, 0, 0, 249, 10);
            mw.bar->SetImages(ruler, piece(pos, 28, 10, 249, 0, 278, 10), ruler);
            mw.bar->move(16, 72);
        }

        step = 11;
        const QImage vol = f_.image(QStringLiteral("VOLUME.bmp"));
        if (mw.vsslider1) {
            // The volume background is the first 13 rows, and the progress image comes from rows
            // 405 to 418.
            mw.vsslider1->SetImages(piece(vol, 67, 13, 0, 0, 67, 13), sliderThumb(vol),
                                    piece(vol, 67, 13, 0, 405, 68, 418));
            mw.vsslider1->move(107, 57);
        }

        step = 12;
        const QImage bal = f_.image(QStringLiteral("balance.bmp"));
        if (mw.vsslider14) {
            // Columns 9 to 47, 38 wide, are stretched to 46. The same picture is passed as both
            // background and progress image.
            const QImage ruler = piece(bal, 46, 13, 9, 0, 47, 13);
            mw.vsslider14->SetImages(ruler, sliderThumb(bal), ruler);
            // Qt hides a widget whose parent changes, so show() follows setParent.
            if (mw.window && mw.vsslider14->parentWidget() != mw.window) {
                mw.vsslider14->setParent(mw.window);
                mw.vsslider14->show();
            }
            mw.vsslider14->move(175, 57);
        }

        step = 13;
        const QImage eq = f_.image(QStringLiteral("eqmain.BMP"));
        auto& e = t_.equalizer;
        QImage eqBack = piece(eq, 275, 116, 0, 0, 275, 116);
        // The equalizer title strip is taken from rows 134 to 148 of eqmain.bmp.
        copyRect(eqBack, QRect(0, 0, 275, 14), eq, 0, 134, 275, 148);
        if (e.background)
            e.background->SetPicture(eqBack);
        if (e.window)
            e.window->resize(275, 116);
        const QImage ruler = piece(eq, 13, 63, 14, 164, 27, 227);
        const QImage progress = piece(eq, 13, 63, 209, 229, 222, 292);
        const QImage thumb = piece(eq, 11, 11, 0, 164, 11, 175);
        // Even indexes 0 to 14 are placed at x -21, left of the window. Indexes 1 to 15 and the
        // last two fall at the ten places 79 to 242.
        const int lefts[18] = {-21, 79,  -21, 98,  -21, 116, -21, 135, -21,
                               153, -21, 171, -21, 189, -21, 207, 225, 242};
        for (int i = 0; i < 18; ++i)
            if (e.bands[i]) {
                e.bands[i]->SetImages(ruler, thumb, progress);
                e.bands[i]->move(lefts[i], 38);
            }
        if (e.Preamp) {
            e.Preamp->SetImages(ruler, thumb, progress);
            e.Preamp->move(21, 38);
        }
        // Called only after every band has been given its final place.
        HideParkedBands(e);
        if (e.window)
            e.window->update();

        step = 14;
        // Each state's normal and pressed pictures are the same rectangle, so pressing shows no
        // change.
        setButton(e.EkImgBtn8,
                  toggleStrip(eq, 24, 12, r(10, 119, 34, 131), r(10, 119, 34, 131),
                              r(187, 119, 211, 131), r(187, 119, 211, 131)),
                  14, 18, true);
        setButton(e.EkImgBtn1, pushStrip(eq, 44, 12, r(224, 164, 268, 176), r(224, 176, 268, 188)),
                  217, 18);

        step = 15;
        const QImage pl = f_.image(QStringLiteral("pledit.BMP"));
        auto& p = t_.playlist;
        if (p.skin) {
            PlaylistSkin& s = *p.skin;
            // The top strip is built 180 wide from five parts 24, 15, 100, 16 and 25 wide. The
            // second and fourth are squeezed from 25 source columns, and s.top records each part's
            // span in the strip.
            QImage top = blank(180, 20);
            copyRect(top, QRect(0, 0, 24, 20), pl, 0, 0, 24, 20);
            copyRect(top, QRect(24, 0, 15, 20), pl, 127, 0, 152, 20);
            copyRect(top, QRect(39, 0, 100, 20), pl, 26, 0, 126, 20);
            copyRect(top, QRect(139, 0, 16, 20), pl, 127, 0, 152, 20);
            copyRect(top, QRect(155, 0, 25, 20), pl, 153, 0, 178, 20);
            s.pltop = top;
            s.top = {Slice{0, 0, 24, 20}, Slice{24, 0, 39, 20}, Slice{39, 0, 139, 20},
                     Slice{139, 0, 155, 20}, Slice{155, 0, 180, 20}};
            // The track ruler below is cut from the same 10 by 28 area as the left edge.
            s.plleft = piece(pl, 10, 28, 0, 42, 10, 70);
            s.plright = piece(pl, 10, 28, 26, 42, 36, 70);
            // Left corner, filler and right corner at their own sizes: the right corner's
            // pictures (visualization, time, list button, sizing grip) must not be squeezed.
            QImage bottom = blank(300, 38);
            copyRect(bottom, QRect(0, 0, 125, 38), pl, 0, 72, 125, 110);
            copyRect(bottom, QRect(125, 0, 25, 38), pl, 179, 0, 204, 38);
            copyRect(bottom, QRect(150, 0, 150, 38), pl, 126, 72, 276, 110);
            s.plbottom = bottom;
            // These spans match the three copies above: 0 to 125, 125 to 150 and 150 to 300.
            s.bottom = {Slice{0, 0, 125, 38}, Slice{125, 0, 150, 38}, Slice{150, 0, 300, 38}};
            s.pltrackbar = piece(pl, 8, 18, 52, 53, 60, 71);
            s.pltrackruler = piece(pl, 10, 28, 0, 42, 10, 70);
            s.buttonBottom = {30, 30, 30, 30};
        }
        // Normal and pressed frames are the same picture. Each button is moved to x equal to its
        // source column x1 and keeps its own y.
        auto plButton = [&](TOrvelButton* b, int x1, int x2, int left) {
            if (!b)
                return;
            b->SetImage(pushStrip(pl, 24, 15, r(x1, 80, x2, 95), r(x1, 80, x2, 95)));
            b->move(left, b->y());
        };
        plButton(p.add, 11, 35, 11);
        plButton(p.EkImgBtn2, 40, 64, 40);
        plButton(p.EkImgBtn1, 69, 94, 69);
        plButton(p.EkImgBtn3, 99, 123, 99);
        if (p.EkImgBtn6)
            p.EkImgBtn6->SetImage(pushStrip(pl, 9, 9, r(52, 42, 61, 51), r(52, 42, 61, 51)));

        step = 16;
        // The text is read after every picture, so a missing pledit.txt fails at step 16 with all
        // the pictures already applied.
        const QByteArray txt = f_.text(QStringLiteral("pledit.txt"));
        if (p.skin)
            ReadPleditText(txt, *p.skin);

        step = 17;
        if (p.relayout)
            p.relayout();
        if (p.window)
            p.window->update();
        if (mw.OrvelMain1)
            mw.OrvelMain1->update();
        if (mw.window)
            mw.window->move(mw.window->x() + 1, mw.window->y());
    }

private:
    SkinTargets& t_;
    const WinampSkinFolder& f_;
};

} // namespace

void ReadPleditText(const QByteArray& text, PlaylistSkin& skin) {
    const std::pair<QColor*, const char*> keys[4] = {{&skin.Normal, "Normal"},
                                                     {&skin.Current, "Current"},
                                                     {&skin.NormalBG, "NormalBG"},
                                                     {&skin.SelectedBG, "SelectedBG"}};
    // All four colours are parsed before any is written, so a SkinError from SelectedBG also
    // leaves Normal as it was. Font is only read once the colours are done.
    std::vector<std::pair<QColor*, QColor>> parsed;
    for (auto [into, k] : keys)
        if (auto c = ReadSkinColorText(text, QString::fromLatin1(k)))
            parsed.emplace_back(into, *c);
    for (auto& [into, c] : parsed)
        *into = c;
    const QByteArray font = ReadSkinValue(text, QStringLiteral("Font")).value_or(QByteArray());
    // A missing Font key gives an empty value and so an empty font name.
    skin.Font = QString::fromUtf8(font).trimmed();
}

SkinLoadResult LoadWinampSkin(SkinTargets& targets, const QString& folder,
                              const QString& archivePath) {
    // Both locals outlive run(), which the applier's references require.
    const WinampSkinFolder files(folder);
    WinampApplier applier(targets, files);
    try {
        // Only SkinError is caught here.
        applier.run(archivePath);
    } catch (const SkinError& e) {
        // The failed result carries the step reached, for example 5 when neither NUMS_EX.BMP nor
        // NUMBERS.BMP can be read.
        return {false, applier.step, QString::fromStdString(e.what())};
    }
    return {};
}

} // namespace orvel::skin
