#include "playlist/window/PlaylistForm.h"

#include "skin/SkinImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace orvel {

using namespace skin;

namespace {

skin::TOrvelButton* button(QWidget* parent, const char* name, const char* hint = nullptr) {
    auto* b = new skin::TOrvelButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    if (hint)
        b->setToolTip(QString::fromLatin1(hint));
    return b;
}

QMenu* menuWith(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
    auto* m = new QMenu(parent);
    m->setObjectName(QString::fromLatin1(name));
    for (const char* item : items) {
        if (!*item)
            m->addSeparator();
        else
            m->addAction(QString::fromLatin1(item));
    }
    return m;
}

void stretch(QPainter& p, const QRect& to, const QImage& img, const Slice& from) {
    if (to.width() > 0 && to.height() > 0 && from.width() > 0 && from.height() > 0)
        p.drawImage(to, img, QRect(from.left, from.top, from.width(), from.height()));
}

} // namespace

TPlaylistForm::TPlaylistForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TPlaylistForm"));
    setWindowTitle(QStringLiteral("Orvel - Playlist"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    add = button(this, "add", "Add Files/Folders to Playlist");
    EkImgBtn2 = button(this, "EkImgBtn2", "Remove Files From Playlist");
    EkImgBtn1 = button(this, "EkImgBtn1");
    EkImgBtn3 = button(this, "EkImgBtn3", "Playlist Options");
    EkImgBtn6 = button(this, "EkImgBtn6");
    scrollBar = new TPLScrollBar(this);
    scrollBar->setObjectName(QStringLiteral("scrollBar"));
    scrollBar->SetMax(1);
    addMenu = menuWith(this, "addMenu", {"Add Folder", "Add Files", "Add URL", "Add Playlist"});
    removeMenu =
        menuWith(this, "removeMenu", {"Clear PlayList", "Remove Selected", "Remove Missing"});
    selectionMenu = menuWith(this, "selectionMenu", {"Select All", "Select None", "Crop Selected"});
    optionsMenu =
        menuWith(this, "optionsMenu", {"Open Playlist(s)", "Save Playlist", "New Playlist(clear)"});
    optionsMenu->addMenu(QStringLiteral("Playlists"))->addAction(QStringLiteral("Default"));
    rowMenu = menuWith(this, "rowMenu", {"Play File"});
    QMenu* addSub = rowMenu->addMenu(QStringLiteral("Add"));
    addSub->addAction(QStringLiteral("Files"));
    addSub->addAction(QStringLiteral("Folder"));
    addSub->addAction(QStringLiteral("URL/Internet Radio"));
    rowMenu->addAction(QStringLiteral("View File Info"));
    rowMenu->addAction(QStringLiteral("Open Containing Folder"));
    QMenu* sendTo = rowMenu->addMenu(QStringLiteral("Send File To"));
    sendTo->addAction(QStringLiteral("Tag Editor"));
    sendTo->addAction(QStringLiteral("Converter"))->setEnabled(false);
    sendTo->addAction(QStringLiteral("Copy to Folder"));
    QMenu* remove = rowMenu->addMenu(QStringLiteral("Remove"));
    remove->addAction(QStringLiteral("Remove from playlist"));
    remove->addAction(QStringLiteral("Remove from HDD"));
    tabMenu = menuWith(this, "tabMenu",
                       {"New Playlist", "Close Playlist", "Rename Playlist", "Save Playlist"});
    tabMenu->addMenu(QStringLiteral("Playlists"))->addAction(QStringLiteral("Default"));
    resize(349, 232);
}

TPlaylistForm::~TPlaylistForm() = default;

PlaylistFace TPlaylistForm::skinFace() {
    PlaylistFace f;
    f.window = this;
    f.skin = &skin;
    f.add = add;
    f.EkImgBtn2 = EkImgBtn2;
    f.EkImgBtn1 = EkImgBtn1;
    f.EkImgBtn3 = EkImgBtn3;
    f.EkImgBtn6 = EkImgBtn6;
    f.menus = {addMenu, removeMenu, selectionMenu, optionsMenu, rowMenu, tabMenu};
    f.relayout = [this] { relayout(); };
    return f;
}

void TPlaylistForm::relayout() {
    const int h = height();
    TOrvelButton* buttons[4] = {add, EkImgBtn2, EkImgBtn1, EkImgBtn3};
    for (int i = 0; i < 4; ++i)
        buttons[i]->move(buttons[i]->x(), h - skin.buttonBottom[i]);
    EkImgBtn6->move(width() - skin.closeRight, EkImgBtn6->y());
    scrollBar->SetPictures(skin.pltrackbar, skin.pltrackruler);
    scrollBar->setGeometry(width() - S() - R(), T() + 24, S(), std::max(0, h - B() - T() - 24));
    render();
    update();
}

void TPlaylistForm::resizeEvent(QResizeEvent*) {
    relayout();
}

void TPlaylistForm::drawTabs(QImage& img) {
    const QImage& tc = skin.tabcontainer;
    const QImage& tb = skin.tabbutton;
    if (tc.isNull())
        return;
    const int W = img.width(), Lw = L(), Rw = R(), Tt = T(), Ch = C();
    QPainter p(&img);
    p.drawImage(QRect(Lw, Tt, 40, Ch), tc, QRect(0, 0, 40, tc.height()));
    p.drawImage(QRect(Lw + 40, Tt, W - Rw - 40 - (Lw + 40), Ch), tc,
                QRect(40, 0, tc.width() - 80, tc.height()));
    p.drawImage(QRect(W - Rw - 40, Tt, 40, Ch), tc, QRect(tc.width() - 40, 0, 40, tc.height()));
    for (int i = 0; i < tabNames.size() && !tb.isNull(); ++i) {
        QImage tab = tb.copy();
        QPainter tp(&tab);
        QFont f = font();
        f.setBold(i == currentTab);
        tp.setFont(f);
        tp.setPen(skin.Normal);
        const QString name = i == 0 ? QStringLiteral("Default") : tabNames[i];
        tp.drawText(tab.rect(), Qt::AlignCenter,
                    tp.fontMetrics().elidedText(name, Qt::ElideRight, tab.width() - 4));
        tp.end();
        p.drawImage(Lw + 3 + i * tb.width(), Tt, tab);
    }
}

void TPlaylistForm::render() {
    const int W = width(), H = height();
    offscreen_ = QImage(std::max(1, W), std::max(1, H), QImage::Format_RGB32);
    offscreen_.fill(skin.NormalBG);
    if (skin.pltop.isNull() || skin.plbottom.isNull()) {
        return;
    }
    QPainter p(&offscreen_);
    // 1. The top bar in five slices.
    const QImage& top = skin.pltop;
    const auto& ts = skin.top;
    const int Tt = T();
    const int w2 = ts[1].width(), w3 = ts[2].width();
    const int M = roundEven((W - w2) / 2.0);
    const int x5 = ts[4].left;
    stretch(p, QRect(ts[0].left, ts[0].top, ts[0].width(), ts[0].height()), top, ts[0]);
    stretch(p, QRect(ts[0].right, 0, M - ts[0].right, Tt), top, ts[1]);
    stretch(p, QRect(M, 0, w3, Tt), top, ts[2]);
    stretch(p, QRect(M + w3, 0, W + x5 - top.width() - (M + w3), Tt), top, ts[3]);
    stretch(p, QRect(W + x5 - top.width(), 0, top.width() - x5, Tt), top, ts[4]);
    // 2. The bottom bar in three slices.
    const QImage& bottom = skin.plbottom;
    const auto& bs = skin.bottom;
    const int Bh = B();
    stretch(p, QRect(bs[0].left, H - Bh, bs[0].width(), Bh), bottom, bs[0]);
    const int x3 = W + bs[2].left - bottom.width();
    stretch(p, QRect(bs[0].right, H - Bh, x3 - bs[0].right, Bh), bottom, bs[1]);
    stretch(p, QRect(x3, H - Bh, W - x3, Bh), bottom, bs[2]);
    // 3. Borders.
    if (!skin.plleft.isNull())
        p.drawImage(QRect(0, Tt, L(), H - Bh - Tt), skin.plleft);
    if (!skin.plright.isNull())
        p.drawImage(QRect(W - R(), Tt, R(), H - Bh - Tt), skin.plright);
    // 4. The list's background.
    p.fillRect(QRect(L(), Tt, W - R() - S() - L(), H - Bh - Tt), skin.NormalBG);
    p.end();
    drawTabs(offscreen_);
    if (paintRows)
        paintRows(offscreen_);
    setMask(WindowRegionFromBitmap(offscreen_));
}

void TPlaylistForm::paintEvent(QPaintEvent*) {
    if (offscreen_.size() != size())
        render();
    QPainter(this).drawImage(0, 0, offscreen_);
}

void TPlaylistForm::mousePressEvent(QMouseEvent* e) {
    // Outside the list and the tabs the window is dragged as if by its caption.
    const QPoint pos = e->position().toPoint();
    const QRect list(L() + 4, T() + 2, width() - R() - S() - L() - 4, height() - B() - T() - 2);
    if (e->button() == Qt::LeftButton && !list.contains(pos) && windowHandle())
        windowHandle()->startSystemMove();
}

} // namespace orvel
