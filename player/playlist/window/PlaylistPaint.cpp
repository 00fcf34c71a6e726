// Painting the playlist window: the frame from the skin's slices, the tab strip and the visible
// rows, into one off-screen picture that is copied to the screen in one go.
#include "playlist/PlaylistSet.h"
#include "playlist/window/PlaylistForm.h"
#include "skin/SkinImage.h"

#include <QPainter>
#include <QPaintEvent>

namespace orvel {

using skin::Slice;

namespace {

void stretch(QPainter& p, const QRect& to, const QImage& img, const Slice& from) {
    if (to.width() > 0 && to.height() > 0 && from.width() > 0 && from.height() > 0)
        p.drawImage(to, img, QRect(from.left, from.top, from.width(), from.height()));
}

// The pixel size of the rows' text: it fills the 12-pixel rows like the small system font the
// skins were drawn for.
constexpr int kRowFontPixels = 11;

} // namespace

QString FitText(const QString& text, const QFontMetrics& metrics, int width) {
    const int full = metrics.horizontalAdvance(text);
    if (full + 2 <= width)
        return text;
    const QString dots = QStringLiteral("...");
    const int needed = metrics.horizontalAdvance(dots) + full - width + 2;
    qsizetype kept = text.size();
    int dropped = 0;
    auto dropOne = [&] {
        qsizetype start = kept - 1;
        if (start > 0 && text[start].isLowSurrogate() && text[start - 1].isHighSurrogate())
            --start;
        dropped += metrics.horizontalAdvance(text.mid(start, kept - start));
        kept = start;
    };
    while (kept > 0 && dropped < needed)
        dropOne();
    // Kerning can make the sum of single characters differ from the text's width: the result
    // never passes the width.
    while (kept > 0 && metrics.horizontalAdvance(text.left(kept) + dots) + 2 > width)
        dropOne();
    return text.left(kept) + dots;
}

QFont TPlaylistForm::rowFont() const {
    QFont f = font();
    f.setPixelSize(kRowFontPixels);
    f.setBold(false);
    return f;
}

void TPlaylistForm::renderFrame() {
    const PlaylistGeometry g = playlistGeometry();
    const int W = g.W, H = g.H;
    frame_ = QImage(std::max(1, W), std::max(1, H), QImage::Format_RGB32);
    frame_.fill(skin.NormalBG);
    frameDirty_ = false;
    if (skin.pltop.isNull() || skin.plbottom.isNull())
        return;
    QPainter p(&frame_);
    // 1. The top bar in five slices: the first as it is, the second stretched to the middle, the
    // third (the title) centred, the fourth stretched up to the fifth at the right end.
    const QImage& top = skin.pltop;
    const auto& ts = skin.top;
    const int w2 = ts[1].width(), w3 = ts[2].width();
    const int M = skin::roundEven((W - w2) / 2.0);
    const int x5 = W + ts[4].left - top.width();
    stretch(p, QRect(ts[0].left, ts[0].top, ts[0].width(), ts[0].height()), top, ts[0]);
    stretch(p, QRect(ts[0].right, 0, M - ts[0].right, g.T), top, ts[1]);
    stretch(p, QRect(M, 0, w3, g.T), top, ts[2]);
    stretch(p, QRect(M + w3, 0, x5 - (M + w3), g.T), top, ts[3]);
    stretch(p, QRect(x5, 0, W - x5, g.T), top, ts[4]);
    // 2. The bottom bar in three slices.
    const QImage& bottom = skin.plbottom;
    const auto& bs = skin.bottom;
    stretch(p, QRect(bs[0].left, H - g.B, bs[0].width(), g.B), bottom, bs[0]);
    const int x3 = W + bs[2].left - bottom.width();
    stretch(p, QRect(bs[0].right, H - g.B, x3 - bs[0].right, g.B), bottom, bs[1]);
    stretch(p, QRect(x3, H - g.B, W - x3, g.B), bottom, bs[2]);
    // 3. The borders, stretched down the sides.
    if (!skin.plleft.isNull())
        p.drawImage(QRect(0, g.T, g.L, H - g.B - g.T), skin.plleft);
    if (!skin.plright.isNull())
        p.drawImage(QRect(W - g.R, g.T, g.R, H - g.B - g.T), skin.plright);
    // 4. The list's background.
    p.fillRect(g.listBackground(), skin.NormalBG);
}

void TPlaylistForm::drawTabs(QImage& img) {
    const PlaylistGeometry g = playlistGeometry();
    QStringList captions;
    int shown = currentTab;
    if (set_) {
        for (int i = 0; i < set_->PlaylistCount(); ++i)
            captions << QString::fromStdString(set_->TabCaption(i));
        shown = set_->CurrentTab();
    } else {
        captions = tabNames;
    }
    if (!captions.isEmpty())
        captions[0] = QStringLiteral("Default");
    QPainter p(&img);
    p.setClipRect(QRect(g.L, g.T, g.W - g.R - g.L, g.C));
    const QImage& tc = skin.tabcontainer;
    const QImage& tb = skin.tabbutton;
    if (!tc.isNull()) {
        // The container in three slices: 40 pixels at each end, the middle stretched.
        const int mid = std::max(0, tc.width() - 80);
        p.drawImage(QRect(g.L, g.T, 40, g.C), tc, QRect(0, 0, 40, tc.height()));
        p.drawImage(QRect(g.L + 40, g.T, g.W - g.R - 40 - (g.L + 40), g.C), tc,
                    QRect(40, 0, mid, tc.height()));
        p.drawImage(QRect(g.W - g.R - 40, g.T, 40, g.C), tc,
                    QRect(tc.width() - 40, 0, 40, tc.height()));
    } else {
        // A skin without tab pictures: a plain strip in the list's colours, a line under it.
        p.fillRect(QRect(g.L, g.T, g.W - g.R - g.L, g.C), skin.NormalBG.darker(108));
        p.fillRect(QRect(g.L, g.T + g.C - 1, g.W - g.R - g.L, 1), skin.Normal);
    }
    QFont f = rowFont();
    for (int i = 0; i < captions.size(); ++i) {
        f.setBold(i == shown);
        const QFontMetrics fm(f);
        QRect button;
        if (!tb.isNull()) {
            button = QRect(g.tabLeft(i), g.T, tb.width(), tb.height());
            p.drawImage(button.topLeft(), tb);
        } else {
            const int h = PlaylistGeometry::kFallbackTabHeight;
            button = QRect(g.tabLeft(i) + 1, g.T + g.C - 1 - h, g.TW - 2, h);
            p.fillRect(button, i == shown ? skin.SelectedBG : skin.NormalBG);
            p.setPen(skin.Normal);
            p.drawLine(button.topLeft(), button.topRight());
            p.drawLine(button.topLeft(), button.bottomLeft());
            p.drawLine(button.topRight(), button.bottomRight());
        }
        p.setFont(f);
        p.setPen(skin.Normal);
        p.drawText(button, Qt::AlignCenter | Qt::TextSingleLine,
                   FitText(captions[i], fm, button.width()));
    }
}

void TPlaylistForm::drawRows(QImage& img) {
    const PlaylistGeometry g = playlistGeometry();
    QPainter p(&img);
    const QFont f = rowFont();
    p.setFont(f);
    const QFontMetrics fm(f);
    const int titleWidth = g.W - g.R - fm.horizontalAdvance(QStringLiteral("00:00")) -
                           fm.horizontalAdvance(QStringLiteral("[1]")) - 40;
    const int top = set_->TopRow();
    const int last = std::min(top + set_->VisibleRows(), set_->RowCount());
    const QRect list = g.listBackground();
    const int current = set_->CurrentEntry();
    for (int r = std::max(top, 0); r < last; ++r) {
        set_->PrepareRowForDisplay(r);
        const playlist::PlaylistEntry* e = set_->Entry(r);
        const int y0 = g.rowTop(r, top);
        p.setClipRect(list);
        p.fillRect(QRect(g.L, y0, list.right() + 1 - g.L, PlaylistGeometry::kRowHeight),
                   e->selected ? skin.SelectedBG : skin.NormalBG);
        p.setPen(r == current ? skin.Current : skin.Normal);
        const QString text = FitText(QString::number(r + 1) + QStringLiteral(". ") +
                                         QString::fromStdString(e->title),
                                     fm, titleWidth);
        p.setClipRect(g.titleCell(y0) & list);
        p.drawText(
            QRect(g.titleTextLeft(), y0, std::max(0, titleWidth), PlaylistGeometry::kRowHeight),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        p.setClipRect(g.lengthCell(y0) & list);
        p.drawText(QRect(g.lengthTextLeft(), y0, 60, PlaylistGeometry::kRowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromStdString(e->lengthText));
    }
}

void TPlaylistForm::render() {
    // A window sized while hidden gets no resize event until it shows.
    if (laidOut_ != size())
        layoutControls();
    const PlaylistGeometry g = playlistGeometry();
    if (frameDirty_ || frame_.size() != QSize(std::max(1, g.W), std::max(1, g.H)))
        renderFrame();
    offscreen_ = frame_;
    int tabs = static_cast<int>(tabNames.size());
    if (set_) {
        rendering_ = true;
        set_->SetPageRows(g.pageRows());
        set_->NormalizeTopRow();
        drawRows(offscreen_);
        rendering_ = false;
        tabs = set_->PlaylistCount();
    }
    drawTabs(offscreen_);
    if (set_) {
        scrollBar->SetMax(set_->ScrollMax());
        scrollBar->SetPosition(set_->TopRow());
    }
    dirty_ = false;
    // The window's outline: every pixel but the magenta key. It changes with the frame and the
    // tabs only, so it is rebuilt only then.
    if (shapeSize_ != size() || shapeTabs_ != tabs || shapeFrame_ != frame_.cacheKey()) {
        shapeSize_ = size();
        shapeTabs_ = tabs;
        shapeFrame_ = frame_.cacheKey();
        setMask(skin::WindowRegionFromBitmap(offscreen_));
    }
}

void TPlaylistForm::Repaint() {
    render();
    update();
}

void TPlaylistForm::paintEvent(QPaintEvent*) {
    if (dirty_ || offscreen_.size() != size())
        render();
    QPainter(this).drawImage(0, 0, offscreen_);
}

} // namespace orvel
