// Where the playlist window's parts are, and what the painted picture shows.
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

using test::HeightForRows;
using test::WindowFixture;

// The default skin's numbers: top 28, bottom 36, left 10, right 12, scroll bar 14, tab strip 23,
// tabs 59 wide.
PlaylistGeometry DefaultGeometry(int w = 349, int h = HeightForRows(20)) {
    PlaylistGeometry g;
    g.W = w;
    g.H = h;
    g.T = 28;
    g.B = 36;
    g.L = 10;
    g.R = 12;
    g.S = 14;
    g.C = 23;
    g.TW = 59;
    return g;
}

TEST(PlaylistGeometry, RowsTabsAndZones) {
    const PlaylistGeometry g = DefaultGeometry();
    EXPECT_EQ(g.pageRows(), 20);
    EXPECT_EQ(DefaultGeometry(349, 116).pageRows(), 2);
    EXPECT_EQ(DefaultGeometry(349, 40).pageRows(), 0); // lower than its frame: no rows
    EXPECT_EQ(g.listArea(), QRect(QPoint(14, 53), QPoint(322, g.H - 36 - 5 - 1)));
    EXPECT_EQ(g.scrollBarRect(), QRect(323, 52, 14, g.H - 36 - 28 - 24));

    struct RowCase {
        QPoint p;
        int topRow, rows, row;
    };
    for (const RowCase& c : {
             RowCase{{20, 53}, 0, 100, 0},   // first pixel of the first row
             RowCase{{20, 64}, 0, 100, 0},   // its last pixel
             RowCase{{20, 65}, 0, 100, 1},   // the next row
             RowCase{{20, 65}, 30, 100, 31}, // scrolled
             RowCase{{20, 65}, 0, 1, -1},    // below the last row
             RowCase{{20, 52}, 0, 100, -1},  // above the list (the tab strip)
             RowCase{{13, 60}, 0, 100, -1},  // left of the list
             RowCase{{321, 60}, 0, 100, 0},  // the list's last column
             RowCase{{323, 60}, 0, 100, -1}, // on the scroll bar
         })
        EXPECT_EQ(g.rowAt(c.p, c.topRow, c.rows), c.row) << c.p.x() << "," << c.p.y();

    struct TabCase {
        QPoint p;
        int tabs, tab;
    };
    for (const TabCase& c : {
             TabCase{{14, 30}, 3, 0},
             TabCase{{72, 30}, 3, 0},
             TabCase{{73, 30}, 3, 1},
             TabCase{{14 + 2 * 59, 52}, 3, 2},
             TabCase{{14 + 3 * 59, 40}, 3, -1}, // past the last tab
             TabCase{{20, 29}, 3, -1},          // above the strip
             TabCase{{20, 53}, 3, -1},          // below it: the rows
             TabCase{{13, 40}, 3, -1},
         })
        EXPECT_EQ(g.tabAt(c.p, c.tabs), c.tab) << c.p.x() << "," << c.p.y();

    const int W = g.W, H = g.H;
    struct ZoneCase {
        QPoint p;
        int zone;
    };
    for (const ZoneCase& c : {
             ZoneCase{{W - 1, H - 1}, 0},
             ZoneCase{{W - 20, H - 20}, 0},
             ZoneCase{{W - 21, H - 5}, -1}, // between the corner and the bottom edge
             ZoneCase{{W - 25, H - 5}, 2},
             ZoneCase{{W - 1, H - 26}, 1},
             ZoneCase{{W - 1, 0}, 1},
             ZoneCase{{W - 4, 100}, -1},
             ZoneCase{{0, H - 1}, 2},
             ZoneCase{{W - 24, H - 1}, -1},
             ZoneCase{{100, H - 11}, -1},
             ZoneCase{{100, 100}, -1},
             ZoneCase{{W, H}, -1},
         })
        EXPECT_EQ(g.zoneAt(c.p), c.zone) << c.p.x() << "," << c.p.y();
}

TEST(PlaylistWindow, ThreeRowsInATwentyRowWindowStayAtTheTop) {
    WindowFixture f(20);
    f.fillNumbered(3);
    f.set.SetCurrentEntry(2);
    f.form.Repaint();
    EXPECT_EQ(f.set.PageRows(), 20);
    EXPECT_EQ(f.set.VisibleRows(), 3);
    EXPECT_EQ(f.set.TopRow(), 0);
    EXPECT_EQ(f.form.scrollBar->Max(), 1);
    EXPECT_EQ(f.form.scrollBar->Position(), 0);
    EXPECT_EQ(f.form.scrollBar->geometry(), f.form.playlistGeometry().scrollBarRect());
}

TEST(PlaylistWindow, TopRowFollowsTheCurrentEntryUntilTheUserScrolls) {
    WindowFixture f(20);
    f.fillNumbered(100);
    struct Case {
        int current, topRow;
    };
    for (const Case& c : {
             Case{5, 0},   // already in view
             Case{50, 50}, // below the view: it becomes the first row
             Case{95, 80}, // near the end: the last page is full
             Case{10, 10}, // above the view
             Case{99, 80},
         }) {
        f.set.SetCurrentEntry(c.current);
        f.form.Repaint();
        EXPECT_EQ(f.set.TopRow(), c.topRow) << "current " << c.current;
        EXPECT_EQ(f.form.scrollBar->Position(), c.topRow);
        EXPECT_EQ(f.form.scrollBar->Max(), 81);
    }
    // A click in the window is the user's scrolling: the current entry is no longer followed.
    QTest::mouseClick(&f.form, Qt::LeftButton, {}, f.rowPoint(3));
    f.set.SetCurrentEntry(10);
    f.form.Repaint();
    EXPECT_EQ(f.set.TopRow(), 80);
}

TEST(PlaylistWindow, WheelPastTheEndClampsThenThePaintPullsBack) {
    WindowFixture f(20);
    f.fillNumbered(30);
    auto wheel = [&](int notches) {
        QWheelEvent e(QPointF(50, 80), f.form.mapToGlobal(QPointF(50, 80)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(&f.form, &e);
    };
    wheel(-1); // down: four rows towards the end
    EXPECT_EQ(f.set.TopRow(), 4);
    wheel(-10);
    EXPECT_EQ(f.set.TopRow(), 29); // the last row
    f.form.Repaint();
    EXPECT_EQ(f.set.TopRow(), 10); // row count - visible rows
    wheel(1);
    EXPECT_EQ(f.set.TopRow(), 6);
    wheel(5);
    EXPECT_EQ(f.set.TopRow(), 0);
}

TEST(PlaylistWindow, ClicksSelectWithCtrlAndShift) {
    WindowFixture f(20);
    f.fillNumbered(12);
    QTest::mouseClick(&f.form, Qt::LeftButton, {}, f.rowPoint(7));
    EXPECT_EQ(f.selected(), (std::vector<int>{7}));
    // Shift-click above the anchor selects the range upward.
    QTest::mouseClick(&f.form, Qt::LeftButton, Qt::ShiftModifier, f.rowPoint(3));
    EXPECT_EQ(f.selected(), (std::vector<int>{3, 4, 5, 6, 7}));
    // Ctrl flips one row and makes it the anchor.
    QTest::mouseClick(&f.form, Qt::LeftButton, Qt::ControlModifier, f.rowPoint(5));
    EXPECT_EQ(f.selected(), (std::vector<int>{3, 4, 6, 7}));
    // Ctrl and Shift add the range from the new anchor.
    QTest::mouseClick(&f.form, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier,
                      f.rowPoint(9));
    EXPECT_EQ(f.selected(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
    // Shift alone replaces the selection by the range from the anchor (5).
    QTest::mouseClick(&f.form, Qt::LeftButton, Qt::ShiftModifier, f.rowPoint(1));
    EXPECT_EQ(f.selected(), (std::vector<int>{1, 2, 3, 4, 5}));
    // A plain click below the last row changes nothing; a plain click on a row selects it alone.
    QTest::mouseClick(&f.form, Qt::LeftButton, {}, f.rowPoint(15));
    EXPECT_EQ(f.selected(), (std::vector<int>{1, 2, 3, 4, 5}));
    QTest::mouseClick(&f.form, Qt::LeftButton, {}, f.rowPoint(11));
    EXPECT_EQ(f.selected(), (std::vector<int>{11}));
}

TEST(FitText, KeepsDropsAndAppendsDots) {
    QFont font;
    font.setPixelSize(11);
    const QFontMetrics fm(font);
    const QString text = QStringLiteral("Artist - A rather long title of a song");
    const int full = fm.horizontalAdvance(text);
    EXPECT_EQ(FitText(text, fm, full + 2), text);
    EXPECT_EQ(FitText(QString(), fm, 2), QString());
    for (int width : {full + 1, full / 2, 30, 5}) {
        const QString fitted = FitText(text, fm, width);
        EXPECT_TRUE(fitted.endsWith(QStringLiteral("..."))) << width;
        EXPECT_TRUE(text.startsWith(fitted.chopped(3))) << width;
        EXPECT_LE(fm.horizontalAdvance(fitted) + 2,
                  std::max(width, fm.horizontalAdvance("...") + 2))
            << width;
    }
    // A character outside the basic plane is never cut in half.
    const QString emoji =
        QStringLiteral("ab") + QString::fromUcs4(U"\U0001F3B5\U0001F3B5\U0001F3B5");
    for (int width = 0; width < fm.horizontalAdvance(emoji) + 3; ++width) {
        const QString fitted = FitText(emoji, fm, width);
        if (fitted != emoji) {
            EXPECT_FALSE(fitted.chopped(3).endsWith(QChar(0xD83C))) << width;
        }
    }
}

// The rightmost pixel of a row band (x below `limit`) whose colour is not the background.
int RightmostInk(const QImage& img, int y0, int from, int limit, QRgb background) {
    int rightmost = -1;
    for (int y = y0; y < y0 + PlaylistGeometry::kRowHeight; ++y)
        for (int x = from; x < limit; ++x)
            if (img.pixel(x, y) != background)
                rightmost = std::max(rightmost, x);
    return rightmost;
}

TEST(PlaylistWindow, LongTitlesEndInDotsBeforeTheLengthColumn) {
    WindowFixture f(20);
    f.fill({"/music/long.mp3", "/music/short.mp3"});
    f.set.SetEntryTitle(0, std::string(300, 'W') + " the end");
    f.set.SetEntryLength(0, 187);
    f.set.SetEntryTitle(1, "Short");
    f.set.SetEntryLength(1, 65);
    f.form.Repaint();
    const PlaylistGeometry g = f.form.playlistGeometry();
    const QFontMetrics fm(f.form.rowFont());
    const int titleWidth =
        g.W - g.R - fm.horizontalAdvance("00:00") - fm.horizontalAdvance("[1]") - 40;
    const QString fitted =
        FitText(QStringLiteral("1. ") + QString(300, 'W') + " the end", fm, titleWidth);
    EXPECT_TRUE(fitted.endsWith("...")) << fitted.toStdString();
    EXPECT_LT(g.titleTextLeft() + fm.horizontalAdvance(fitted), g.lengthTextLeft());

    const QImage& img = f.form.offscreen();
    const QRgb bg = f.form.skin.NormalBG.rgb();
    const int y0 = g.rowTop(0, 0);
    // The title's ink stops before the length column; the length is drawn in it.
    const int titleInk = RightmostInk(img, y0, g.L, g.W - g.R - 50, bg);
    EXPECT_GT(titleInk, g.L + 100);
    EXPECT_LT(titleInk, g.titleTextLeft() + titleWidth);
    EXPECT_GT(RightmostInk(img, y0, g.W - g.R - 50, g.W - g.R - g.S, bg), g.W - g.R - 47);
    // The short title stays short.
    EXPECT_LT(RightmostInk(img, g.rowTop(1, 0), g.L, g.W - g.R - 50, bg), g.L + 80);
}

TEST(PlaylistWindow, RowsShowSelectionAndTheCurrentEntry) {
    WindowFixture f(20);
    f.fillNumbered(4);
    f.set.SetCurrentEntry(1);
    f.set.SelectionClick(2, false, false);
    f.form.Repaint();
    const QImage& img = f.form.offscreen();
    const PlaylistGeometry g = f.form.playlistGeometry();
    auto countColour = [&](int row, QColor c) {
        int n = 0;
        for (int y = g.rowTop(row, 0); y < g.rowTop(row, 0) + 12; ++y)
            for (int x = g.L; x < g.W - g.R - g.S; ++x)
                n += img.pixel(x, y) == c.rgb();
        return n;
    };
    // The text colours differ most in red (Current 0xa7, Normal 0x6a over a background of 0x40):
    // the reddest text pixel tells them apart, however the letters are smoothed.
    auto reddest = [&](int row) {
        int most = 0;
        for (int y = g.rowTop(row, 0); y < g.rowTop(row, 0) + 12; ++y)
            for (int x = g.L; x < g.W - g.R - 60; ++x)
                most = std::max(most, qRed(img.pixel(x, y)));
        return most;
    };
    EXPECT_GT(countColour(2, f.form.skin.SelectedBG), 200);
    EXPECT_EQ(countColour(1, f.form.skin.SelectedBG), 0);
    EXPECT_GT(reddest(1), 0x90); // the current entry
    EXPECT_LE(reddest(0), 0x6a);
    EXPECT_LE(reddest(3), 0x6a);
    // Below the last row: the list's background only.
    EXPECT_EQ(RightmostInk(img, g.rowTop(4, 0), g.L, g.W - g.R - g.S, f.form.skin.NormalBG.rgb()),
              -1);
}

TEST(PlaylistWindow, StreamRowsShowRadioStationAndRadio) {
    WindowFixture f(20);
    f.fill({"http://radio.example/live", "http://radio.example/jazz", "/music/a.mp3"});
    // Titled by their URL, as playlist files often have them; one has its station's name.
    f.set.SetEntryTitle(0, "http://radio.example/live");
    f.set.SetEntryTitle(1, "Jazz FM");
    f.form.Repaint();
    EXPECT_EQ(f.set.Entry(0)->title, "Radio station");
    EXPECT_EQ(f.set.Entry(0)->lengthText, "Radio");
    EXPECT_EQ(f.set.Entry(1)->title, "Jazz FM");
    EXPECT_EQ(f.set.Entry(1)->lengthText, "Radio");
    EXPECT_EQ(f.set.Entry(2)->title, "a.mp3");
    EXPECT_EQ(f.set.Entry(2)->lengthText, "");
}

TEST(PlaylistWindow, TheFirstTabDisablesClosePlaylist) {
    WindowFixture f(20);
    ASSERT_TRUE(f.set.NewPlaylist("Rock"));
    ASSERT_TRUE(f.set.NewPlaylist("Jazz"));
    f.form.Repaint();
    QTest::mouseClick(&f.form, Qt::LeftButton, {}, f.tabPoint(0));
    EXPECT_EQ(f.set.CurrentTab(), 0);
    EXPECT_FALSE(f.form.actions.tabClosePlaylist->isEnabled());
    QTest::mouseClick(&f.form, Qt::RightButton, {}, f.tabPoint(2));
    EXPECT_EQ(f.set.CurrentTab(), 2);
    EXPECT_TRUE(f.form.actions.tabClosePlaylist->isEnabled());
    EXPECT_TRUE(f.form.tabMenu->isVisible());
    f.form.tabMenu->hide();
    // Closing it shows the first playlist again; the first one cannot be closed.
    f.form.actions.tabClosePlaylist->trigger();
    EXPECT_EQ(f.set.PlaylistCount(), 2);
    EXPECT_EQ(f.set.CurrentTab(), 0);
    f.form.ClosePlaylistClick();
    EXPECT_EQ(f.set.PlaylistCount(), 2);
    // The Playlists submenu lists every playlist, the shown one checked; choosing shows it.
    emit f.form.actions.optionsPlaylists->aboutToShow();
    const auto items = f.form.actions.optionsPlaylists->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "Default");
    EXPECT_EQ(items[1]->text(), "Rock");
    EXPECT_TRUE(items[0]->isChecked());
    items[1]->trigger();
    EXPECT_EQ(f.set.CurrentTab(), 1);
}

TEST(PlaylistWindow, TheTabStripShowsEveryPlaylist) {
    WindowFixture f(20);
    f.form.Repaint();
    const QImage one = f.form.offscreen().copy();
    ASSERT_TRUE(f.set.NewPlaylist("Rock"));
    f.form.Repaint();
    const QImage two = f.form.offscreen();
    const PlaylistGeometry g = f.form.playlistGeometry();
    // The second tab's picture appears right of the first.
    const QRect second(g.tabLeft(1), g.T, g.TW, f.form.skin.tabbutton.height());
    EXPECT_NE(one.copy(second), two.copy(second));
    const QRect first(g.tabLeft(0), g.T, g.TW, f.form.skin.tabbutton.height());
    EXPECT_NE(one.copy(first), two.copy(first)); // "Default" is no longer bold
}

} // namespace
} // namespace orvel
