// Playing, keys, the scroll bar, sizing, drops and the hand-over on the playlist window.
#include "FakeMediaInfo.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"
#include "playlist/PlaylistThread.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>
#include <QMimeData>

namespace orvel {
namespace {

using orvel::testing::FakeMediaInfo;
using orvel::testing::FakeMediaLine;
using orvel::testing::TempDir;
using test::HeightForRows;
using test::WindowFixture;

TEST(PlaylistWindow, DoubleClickPlaysTheRowUnderThePointer) {
    WindowFixture f(20);
    f.fillNumbered(5);
    QTest::mouseDClick(&f.form, Qt::LeftButton, {}, f.rowPoint(2));
    ASSERT_EQ(f.player.played, (std::vector<std::string>{"/music/song2.mp3"}));
    EXPECT_EQ(f.set.CurrentEntry(), 2);
    EXPECT_EQ(f.set.CurrentPath(), "/music/song2.mp3");
    EXPECT_EQ(f.selected(), (std::vector<int>{2}));
    // The engine's length becomes the row's.
    f.player.length = 215;
    QTest::mouseDClick(&f.form, Qt::LeftButton, {}, f.rowPoint(4));
    EXPECT_EQ(f.set.Entry(4)->lengthText, "03:35");
    // Outside the rows nothing starts.
    QTest::mouseDClick(&f.form, Qt::LeftButton, {}, QPoint(100, 5));
    EXPECT_EQ(f.player.played.size(), 2u);
}

TEST(PlaylistWindow, TheFirstPlayStartsTheCurrentEntryWhereverThePointerIs) {
    WindowFixture f(20);
    f.fillNumbered(5);
    f.set.SetCurrentEntry(3);
    f.set.SetStartupPending(true);
    EXPECT_TRUE(f.form.paintDblClick()); // the window is not even shown
    EXPECT_EQ(f.player.played, (std::vector<std::string>{"/music/song3.mp3"}));
    EXPECT_FALSE(f.set.StartupPending());
    // Afterwards the routine needs the pointer over a row; a hidden window has none.
    EXPECT_FALSE(f.form.paintDblClick());
    EXPECT_EQ(f.player.played.size(), 1u);
}

TEST(PlaylistWindow, WithoutAnEngineNothingPlays) {
    playlist::PlaylistSet set;
    TPlaylistForm form;
    form.Attach(&set);
    test::DressInDefaultPictures(form);
    set.AddPaths({"/music/a.mp3"}, -1);
    set.SetStartupPending(true);
    form.paintDblClick();
    EXPECT_EQ(set.CurrentEntry(), 0);
    EXPECT_EQ(set.CurrentPath(), "/music/a.mp3");
}

TEST(PlaylistWindow, Keys) {
    WindowFixture f(5);
    f.fillNumbered(10);
    std::vector<int> seeks;
    f.form.services.seekBy = [&](int s) { seeks.push_back(s); };
    QTest::keyClick(&f.form, Qt::Key_Down);
    EXPECT_EQ(f.selected(), (std::vector<int>{0}));
    EXPECT_EQ(f.set.TopRow(), 1); // Down scrolls one row with each press
    QTest::keyClick(&f.form, Qt::Key_Down);
    QTest::keyClick(&f.form, Qt::Key_Down);
    EXPECT_EQ(f.selected(), (std::vector<int>{2}));
    QTest::keyClick(&f.form, Qt::Key_Up);
    EXPECT_EQ(f.selected(), (std::vector<int>{1}));
    EXPECT_EQ(f.set.TopRow(), 1); // Up brings the selected row to the top
    QTest::keyClick(&f.form, Qt::Key_Return);
    EXPECT_EQ(f.player.played, (std::vector<std::string>{"/music/song1.mp3"}));
    EXPECT_EQ(f.set.CurrentEntry(), 1);
    QTest::keyClick(&f.form, Qt::Key_Left);
    QTest::keyClick(&f.form, Qt::Key_Right);
    EXPECT_EQ(seeks, (std::vector<int>{-5, 5}));
    QTest::keyClick(&f.form, Qt::Key_F2);
    QTest::keyClick(&f.form, Qt::Key_Delete);
    EXPECT_EQ(f.set.RowCount(), 9);
    EXPECT_EQ(f.set.Entry(1)->path, "/music/song2.mp3");
    // "P" plays the selection, as the row menu's "Play File".
    f.set.SelectionClick(4, false, false);
    f.form.actions.playFile->trigger();
    EXPECT_EQ(f.player.played.back(), "/music/song5.mp3");
}

TEST(PlaylistWindow, DraggingTheScrollBarScrollsTheRows) {
    WindowFixture f(20);
    f.fillNumbered(120);
    TPLScrollBar* bar = f.form.scrollBar;
    ASSERT_EQ(bar->Max(), 101);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 2));
    EXPECT_EQ(f.set.TopRow(), 0);
    const QPoint end(5, bar->height() - 1);
    QMouseEvent drag(QEvent::MouseMove, QPointF(end), bar->mapToGlobal(QPointF(end)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &drag);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, end);
    // The thumb at the bottom is position 101; the list is painted at once, which pulls the
    // first row back to the last full page.
    EXPECT_EQ(f.set.TopRow(), 100);
    EXPECT_EQ(bar->Position(), 100);
    // The wheel moves the thumb with the rows.
    const int thumb = bar->ThumbTop();
    QWheelEvent up(QPointF(50, 80), QPointF(50, 80), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.form, &up);
    f.form.Repaint();
    EXPECT_EQ(bar->Position(), 96);
    EXPECT_LT(bar->ThumbTop(), thumb);
}

TEST(PlaylistWindow, SizingOnTheEdgesAndNeverSmallerThanAllowed) {
    WindowFixture f(10);
    QWidget main;
    main.resize(400, 150);
    f.form.services.mainWindow = &main;
    const QSize start = f.form.size();
    // Bottom-right corner: both directions (sized by hand: the offscreen platform has no window
    // manager to do it).
    const QPoint corner(start.width() - 5, start.height() - 5);
    QTest::mousePress(&f.form, Qt::LeftButton, {}, corner);
    QMouseEvent move(QEvent::MouseMove, QPointF(corner + QPoint(60, 40)),
                     f.form.mapToGlobal(QPointF(corner)) + QPointF(60, 40), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.form, &move);
    QTest::mouseRelease(&f.form, Qt::LeftButton, {}, corner + QPoint(60, 40));
    // Never smaller than the main window while being sized.
    EXPECT_EQ(f.form.size(), QSize(std::max(start.width() + 60, 400), start.height() + 40));
    f.form.Repaint();
    EXPECT_EQ(f.set.PageRows(), f.form.playlistGeometry().pageRows());
    // The buttons keep their distance from the bottom edge, the close button from the right.
    EXPECT_EQ(f.form.add->y(), f.form.height() - f.form.skin.buttonBottom[0]);
    EXPECT_EQ(f.form.EkImgBtn6->x(), f.form.width() - f.form.skin.closeRight);
    // The bottom edge upward: never lower than 116 (or the main window's 150).
    const QPoint bottom(50, f.form.height() - 3);
    QTest::mousePress(&f.form, Qt::LeftButton, {}, bottom);
    QMouseEvent up(QEvent::MouseMove, QPointF(bottom - QPoint(0, 500)),
                   f.form.mapToGlobal(QPointF(bottom)) - QPointF(0, 500), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.form, &up);
    QTest::mouseRelease(&f.form, Qt::LeftButton, {}, bottom);
    EXPECT_EQ(f.form.height(), 150);
    // Without a main window the limits are the top bar's width and 116 pixels.
    f.form.services.mainWindow = nullptr;
    f.form.relayout();
    EXPECT_EQ(f.form.minimumSize(), QSize(f.form.skin.pltop.width(), 116));
}

TEST(PlaylistWindow, DroppedFilesAndFoldersAreAppendedInOrder) {
    TempDir dir;
    const std::string a = dir.write("drop/a.mp3", "x");
    const std::string b = dir.write("drop/b.ogg", "x");
    const std::string inner = dir.write("drop/sub/c.wav", "x");
    dir.write("drop/notes.txt", "x");
    const std::string loose = dir.write("loose.mp3", "x");
    dir.write("song.flac", "x");
    WindowFixture f(20);
    f.fill({"/music/first.mp3"});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("drop"))),
                  QUrl::fromLocalFile(QString::fromStdString(dir.file("notes.txt"))),
                  QUrl::fromLocalFile(QString::fromStdString(dir.file("song.flac"))),
                  QUrl::fromLocalFile(QString::fromStdString(loose))});
    QDragEnterEvent enter(QPoint(50, 80), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 80), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.form, &drop);
    // The folder's own files first, then its subfolder's; the text file and the four-letter
    // extension are left out.
    EXPECT_EQ(f.paths(), (std::vector<std::string>{"/music/first.mp3", a, b, inner, loose}));
}

TEST(PlaylistWindow, EachHandOverReplacesThePlaylistAndPlays) {
    WindowFixture f(20);
    f.fillNumbered(7);
    EXPECT_EQ(f.form.HandOverArgument("/music/one.mp3"), 0);
    EXPECT_EQ(f.paths(), (std::vector<std::string>{"/music/one.mp3"}));
    EXPECT_EQ(f.selected(), (std::vector<int>{0}));
    EXPECT_EQ(f.set.CurrentEntry(), 0);
    EXPECT_EQ(f.form.HandOverArgument("/music/two.mp3"), 0);
    EXPECT_EQ(f.form.HandOverArgument("/music/three.mp3"), 0);
    EXPECT_EQ(f.paths(), (std::vector<std::string>{"/music/three.mp3"}));
    EXPECT_EQ(f.player.played,
              (std::vector<std::string>{"/music/one.mp3", "/music/two.mp3", "/music/three.mp3"}));
    EXPECT_EQ(f.set.CurrentPath(), "/music/three.mp3");
    // The window shows the one row.
    const QImage& img = f.form.offscreen();
    const PlaylistGeometry g = f.form.playlistGeometry();
    int selectedPixels = 0;
    for (int x = g.L; x < g.W - g.R - g.S; ++x)
        selectedPixels += img.pixel(x, g.rowTop(0, 0) + 1) == f.form.skin.SelectedBG.rgb();
    EXPECT_GT(selectedPixels, 100);
    // An empty argument changes nothing.
    EXPECT_EQ(f.form.HandOverArgument(""), 0);
    EXPECT_EQ(f.set.RowCount(), 1);
}

TEST(PlaylistWindow, TheLoaderFillsTitlesWhileTheWindowRepaints) {
    TempDir dir;
    FakeMediaInfo info;
    info.stats.delay = std::chrono::microseconds(300);
    std::vector<std::string> paths;
    for (int i = 0; i < 240; ++i)
        paths.push_back(dir.write("song" + std::to_string(i) + ".mp3",
                                  FakeMediaLine("Artist", "Song " + std::to_string(i), 60 + i)));
    paths.push_back("http://radio.example/live");
    WindowFixture f(20);
    f.form.StartLoader(&info);
    f.form.show();
    f.set.AddPaths(paths, -1); // asks the loader for a pass
    int paints = 0;
    const bool done = orvel::testing::waitUntil(
        [&] {
            QApplication::processEvents();
            f.form.Repaint(); // the window reads rows while the worker works
            ++paints;
            return f.set.Entry(240)->title == "Radio Stream: http://radio.example/live" &&
                   f.set.Entry(239)->title == "Artist - Song 239";
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(done);
    EXPECT_GT(paints, 1);
    EXPECT_EQ(f.set.Entry(0)->title, "Artist - Song 0");
    EXPECT_EQ(f.set.Entry(0)->lengthText, "01:00");
    EXPECT_EQ(f.set.Entry(240)->lengthText, "Radio");
    // The next addition brings another pass.
    ASSERT_TRUE(f.form.loader()->WaitUntilIdle(std::chrono::seconds(10)));
    const int passes = f.form.loader()->PassesRun();
    f.set.AddPath(dir.write("late.mp3", FakeMediaLine("Late", "Comer", 5)), -1);
    ASSERT_TRUE(orvel::testing::waitUntil(
        [&] {
            QApplication::processEvents();
            return f.set.Entry(241)->title == "Late - Comer";
        },
        std::chrono::seconds(30)));
    EXPECT_GT(f.form.loader()->PassesRun(), passes);
    f.form.StopLoader();
    EXPECT_EQ(f.form.loader(), nullptr);
}

} // namespace
} // namespace orvel
