// Skinned pop-up menus rendered offscreen: the pieces of the "MENU" picture under items,
// separators and the highlighted item, and the Menus1 / Menus2 text colours.
#include "skin/SkinMenu.h"
#include "skin/SkinModule.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QPainter>
#include <QtTest/QTest>

using namespace orvel::skin;

namespace {

// A "MENU" picture whose pieces each have their own colour, so every probe tells which piece
// was drawn where.
const QRgb kItem = qRgb(0x20, 0x40, 0x60);      // (20,0)-(80,20)
const QRgb kColumn = qRgb(0x60, 0x30, 0x20);    // (0,0)-(20,20)
const QRgb kHighlight = qRgb(0x20, 0x80, 0xF0); // (0,20)-(80,39)
const QRgb kUnused = qRgb(0xAA, 0x00, 0xAA);    // row 39, in no piece
const QRgb kSepColumn = qRgb(0x10, 0xA0, 0x10); // (0,40)-(20,45)
const QRgb kSeparator = qRgb(0xA0, 0xA0, 0x10); // (20,40)-(80,45)
const QColor kMenus1(0xFF, 0x80, 0x00);
const QColor kMenus2(0x00, 0xFF, 0xFF);

QImage menuPicture() {
    QImage img(80, 45, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(QRect(QPoint(20, 0), QPoint(79, 19)), kItem);
    p.fillRect(QRect(QPoint(0, 0), QPoint(19, 19)), kColumn);
    p.fillRect(QRect(QPoint(0, 20), QPoint(79, 38)), kHighlight);
    p.fillRect(QRect(QPoint(0, 39), QPoint(79, 39)), kUnused);
    p.fillRect(QRect(QPoint(0, 40), QPoint(19, 44)), kSepColumn);
    p.fillRect(QRect(QPoint(20, 40), QPoint(79, 44)), kSeparator);
    return img;
}

int distance(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
           std::abs(qBlue(a) - b.blue());
}

// Pixels of `rect` within a small distance of `colour` (glyph cores of text in that colour).
int pixelsNear(const QImage& img, const QRect& rect, const QColor& colour) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += distance(img.pixel(x, y), colour) <= 24;
    return n;
}

int pixelsEqual(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

struct Menu {
    Menu() {
        play = menu.addAction("Play");
        disabled = menu.addAction("Disabled item");
        disabled->setEnabled(false);
        separator = menu.addSeparator();
        checked = menu.addAction("Checked");
        checked->setCheckable(true);
        checked->setChecked(true);
        QMenu* sub = menu.addMenu("More");
        sub->addAction("Inside");
        more = sub->menuAction();
    }
    QImage shown() {
        menu.popup(QPoint(10, 10));
        (void)QTest::qWaitForWindowExposed(&menu);
        return menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QMenu menu;
    QAction *play, *disabled, *separator, *checked, *more;
};

} // namespace

TEST(SkinMenu, PiecesOfThePictureUnderItemsAndSeparators) {
    Menu m;
    ApplyMenuSkin(&m.menu, menuPicture(), kMenus1, kMenus2);
    const QImage img = m.shown();
    const QRect play = m.menu.actionGeometry(m.play);
    ASSERT_GE(play.height(), 20);
    // The image column is 26 pixels wide; the rest of the item is the item background.
    for (int y : {play.top(), play.center().y(), play.bottom()}) {
        EXPECT_EQ(img.pixel(play.left(), y), kColumn) << y;
        EXPECT_EQ(img.pixel(play.left() + 25, y), kColumn) << y;
        EXPECT_EQ(img.pixel(play.left() + 26, y), kItem) << y;
        EXPECT_EQ(img.pixel(play.right(), y), kItem) << y;
    }
    const QRect sep = m.menu.actionGeometry(m.separator);
    EXPECT_EQ(sep.height(), 5);
    EXPECT_EQ(img.pixel(sep.left() + 3, sep.center().y()), kSepColumn);
    EXPECT_EQ(img.pixel(sep.left() + 25, sep.top()), kSepColumn);
    EXPECT_EQ(img.pixel(sep.left() + 26, sep.bottom()), kSeparator);
    EXPECT_EQ(img.pixel(sep.right(), sep.center().y()), kSeparator);
    // Every item of the menu, the submenu's too, lies on the picture: no style colour between.
    const QRect all = m.menu.actionGeometry(m.play).united(m.menu.actionGeometry(m.more));
    for (int y = all.top(); y <= all.bottom(); ++y)
        EXPECT_TRUE(img.pixel(all.right(), y) == kItem || img.pixel(all.right(), y) == kSeparator)
            << "row " << y;
    EXPECT_EQ(pixelsEqual(img, kUnused), 0) << "row 39 belongs to no piece";
    EXPECT_EQ(pixelsEqual(img, kHighlight), 0) << "nothing is highlighted";
}

TEST(SkinMenu, HighlightedItemIsTheHighlightPiece) {
    Menu m;
    ApplyMenuSkin(&m.menu, menuPicture(), kMenus1, kMenus2);
    m.shown();
    m.menu.setActiveAction(m.play);
    const QImage img = m.menu.grab().toImage();
    const QRect play = m.menu.actionGeometry(m.play);
    for (QPoint p : {play.topLeft(), play.topRight(), play.bottomLeft(), play.bottomRight(),
                     QPoint(play.left() + 10, play.center().y())})
        EXPECT_EQ(img.pixel(p), kHighlight) << p.x() << "," << p.y();
    const QRect checked = m.menu.actionGeometry(m.checked);
    EXPECT_EQ(img.pixel(checked.right(), checked.top()), kItem);
    EXPECT_EQ(pixelsEqual(img, kUnused), 0);
    // A disabled item is never highlighted.
    m.menu.setActiveAction(m.disabled);
    const QImage img2 = m.menu.grab().toImage();
    const QRect dis = m.menu.actionGeometry(m.disabled);
    EXPECT_EQ(img2.pixel(dis.right(), dis.top()), kItem);
}

TEST(SkinMenu, TextInMenus1AndDisabledTextInMenus2) {
    Menu m;
    ApplyMenuSkin(&m.menu, menuPicture(), kMenus1, kMenus2);
    const QImage img = m.shown();
    auto textArea = [&](QAction* a) { return m.menu.actionGeometry(a).adjusted(26, 0, 0, 0); };
    EXPECT_GT(pixelsNear(img, textArea(m.play), kMenus1), 5);
    EXPECT_EQ(pixelsNear(img, textArea(m.play), kMenus2), 0);
    EXPECT_GT(pixelsNear(img, textArea(m.disabled), kMenus2), 5);
    EXPECT_EQ(pixelsNear(img, textArea(m.disabled), kMenus1), 0);
    EXPECT_GT(pixelsNear(img, textArea(m.more), kMenus1), 5);
    // The check mark of a checked item is drawn in the image column in the text colour.
    const QRect checked = m.menu.actionGeometry(m.checked);
    EXPECT_GT(pixelsNear(img, QRect(checked.left(), checked.top(), 26, checked.height()), kMenus1),
              0);

    // An empty Menus2 (as in the default skin) shows disabled text as Menus1 dimmed over the
    // picture: visible, but never as bright as enabled text.
    Menu plain;
    ApplyMenuSkin(&plain.menu, menuPicture(), kMenus1, QColor());
    const QImage img2 = plain.shown();
    const QColor item(kItem);
    const int full = distance(kMenus1.rgb(), item);
    auto strongest = [&](QAction* a) {
        const QRect r = plain.menu.actionGeometry(a).adjusted(26, 0, 0, 0);
        int most = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                most = std::max(most, distance(img2.pixel(x, y), item));
        return most;
    };
    EXPECT_GE(strongest(plain.play), full - 24);
    EXPECT_LE(strongest(plain.disabled), full * 6 / 10);
    EXPECT_GE(strongest(plain.disabled), full * 3 / 10);
}

TEST(SkinMenu, SubmenusAreSkinnedTooEvenWhenAddedLater) {
    Menu m;
    ApplyMenuSkin(&m.menu, menuPicture(), kMenus1, kMenus2);
    QMenu* existing = m.more->menu();
    EXPECT_EQ(existing->style(), &skinMenuStyle());
    // Menus filled while the player runs (plug-in lists, "Send File To") get new submenus.
    QMenu* later = m.menu.addMenu("Added later");
    QAction* inside = later->addAction("Inside");
    QMenu* deeper = later->addMenu("Deeper");
    EXPECT_EQ(later->style(), &skinMenuStyle());
    EXPECT_EQ(deeper->style(), &skinMenuStyle());
    later->popup(QPoint(50, 50));
    (void)QTest::qWaitForWindowExposed(later);
    const QImage img = later->grab().toImage();
    const QRect r = later->actionGeometry(inside);
    EXPECT_EQ(img.pixel(r.left() + 2, r.center().y()), kColumn);
    EXPECT_EQ(img.pixel(r.right(), r.top()), kItem);
    EXPECT_GT(pixelsNear(img, r.adjusted(26, 0, 0, 0), kMenus1), 5);
}

TEST(SkinMenu, DefaultSkinPicture) {
    QFile f(DEFAULT_SKIN);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto module = SkinResourceModule::fromBytes(f.readAll());
    ASSERT_NE(module, nullptr);
    const QImage picture = module->bitmap("MENU");
    ASSERT_EQ(picture.size(), QSize(80, 45));
    Menu m;
    ApplyMenuSkin(&m.menu, picture, QColor(0x99, 0x99, 0x99), QColor());
    const QImage img = m.shown();
    // Both item pieces are drawn stretched: the first row of the item comes from the picture's
    // first row (the column piece at its left, the item piece to the right).
    const QRect play = m.menu.actionGeometry(m.play);
    EXPECT_EQ(img.pixel(play.left(), play.top()), picture.pixel(0, 0));
    EXPECT_EQ(img.pixel(play.right(), play.top()), picture.pixel(79, 0));
    m.menu.setActiveAction(m.play);
    const QImage hot = m.menu.grab().toImage();
    EXPECT_EQ(hot.pixel(play.left(), play.top()), picture.pixel(0, 20));
    EXPECT_EQ(hot.pixel(play.right(), play.bottom()), picture.pixel(79, 38));
}
