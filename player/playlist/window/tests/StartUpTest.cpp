// The running player's playlist window: what it reads at creation, what it saves, its visibility.
#include "orvel/platform/Paths.h"
#include "orvel/testing/TempDir.h"
#include "WindowTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <QSignalSpy>

namespace orvel {
namespace {

namespace fs = std::filesystem;
using orvel::testing::readFile;
using orvel::testing::TempDir;
using test::WindowFixture;

// A program folder of its own for the stored playlists.
struct ProgramFolder {
    TempDir dir;
    ProgramFolder() { platform::setProgramFolder(dir.file("")); }
    ~ProgramFolder() { platform::setProgramFolder(""); }
    std::string stored() const { return dir.file("playlist.spl"); }
};

const char* const kStored = "#EXTM3U\r\nNewPL\r\nDefault\r\n"
                            "#EXTINF:10,A\r\n/m/a.mp3\r\n#EXTINF:20,B\r\n/m/b.mp3\r\n"
                            "NewPL\r\nRock\r\n"
                            "#EXTINF:30,D\r\n/m/d.mp3\r\n#EXTINF:40,E\r\n/m/e.mp3\r\n";

TEST(PlaylistWindowStartUp, StoredPlaylistsTheStoredEntryAndTheSaveAtExit) {
    ProgramFolder folder;
    folder.dir.write("playlist.spl", kStored);
    {
        WindowFixture f;
        const PlaylistWindowState stored{30, 40, 400, 300, true, 1, 1};
        const playlist::ReadReport report = f.form.StartUp({}, stored);
        EXPECT_TRUE(report.ok) << report.error;
        EXPECT_EQ(f.set.PlaylistCount(), 2);
        EXPECT_EQ(f.set.CurrentTab(), 1);
        EXPECT_EQ(f.paths(), (std::vector<std::string>{"/m/d.mp3", "/m/e.mp3"}));
        EXPECT_EQ(f.set.CurrentEntry(), 1);
        EXPECT_TRUE(f.set.StartupPending());
        EXPECT_EQ(f.form.size(), QSize(400, 300));
        EXPECT_EQ(f.form.pos(), QPoint(30, 40));
        // The first play starts the stored entry.
        f.form.paintDblClick();
        EXPECT_EQ(f.player.played, (std::vector<std::string>{"/m/e.mp3"}));
        const PlaylistWindowState now = f.form.State();
        EXPECT_EQ(now.playlistIndex, 1);
        EXPECT_EQ(now.entryIndex, 1);
        EXPECT_EQ(now.width, 400);
        f.set.AddPath("/m/new.mp3", -1);
    }
    // Destroying the window wrote every playlist.
    const std::string saved = readFile(folder.stored());
    EXPECT_NE(saved.find("NewPL\r\nRock\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("/m/new.mp3\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("/m/a.mp3\r\n"), std::string::npos) << saved;
}

TEST(PlaylistWindowStartUp, CommandLineFilesReplaceTheShownPlaylist) {
    ProgramFolder folder;
    folder.dir.write("playlist.spl", kStored);
    WindowFixture f;
    f.form.StartUp({"/new/1.mp3", "/new/2.ogg", "/new/3.wav"},
                   PlaylistWindowState{0, 0, 0, 0, false, 1, 1});
    // All three, in order, in the stored playlist; the first is selected and plays first.
    EXPECT_EQ(f.set.CurrentTab(), 1);
    EXPECT_EQ(f.paths(), (std::vector<std::string>{"/new/1.mp3", "/new/2.ogg", "/new/3.wav"}));
    EXPECT_EQ(f.selected(), (std::vector<int>{0}));
    EXPECT_EQ(f.set.CurrentEntry(), 0);
    f.form.paintDblClick();
    EXPECT_EQ(f.player.played, (std::vector<std::string>{"/new/1.mp3"}));
    // The other playlist is untouched.
    f.set.SetCurrentTab(0);
    EXPECT_EQ(f.paths(), (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3"}));
}

TEST(PlaylistWindowStartUp, WithoutAStoredPlaceTheWindowGoesBelowTheMainWindow) {
    ProgramFolder folder;
    QWidget main;
    main.setGeometry(100, 50, 300, 120);
    WindowFixture f;
    f.form.services.mainWindow = &main;
    const QSize before = f.form.size();
    const playlist::ReadReport report = f.form.StartUp({}, PlaylistWindowState{});
    EXPECT_TRUE(report.ok); // no stored playlists yet is fine
    EXPECT_EQ(f.set.CurrentEntry(), -1);
    EXPECT_EQ(f.form.size(), before);
    f.form.show();
    EXPECT_EQ(f.form.pos(), QPoint(main.frameGeometry().left(), main.frameGeometry().bottom() + 1));
    f.form.hide();
}

TEST(PlaylistWindowStartUp, AnUnreadableStoreIsReportedAndNotWrittenOver) {
    ProgramFolder folder;
    fs::create_directory(folder.stored()); // cannot be read as a file
    {
        WindowFixture f;
        const playlist::ReadReport report = f.form.StartUp({"/new/1.mp3"}, PlaylistWindowState{});
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(f.set.RowCount(), 1);
    }
    EXPECT_TRUE(fs::is_directory(folder.stored()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.dir.path()), fs::directory_iterator()),
              1);
}

TEST(PlaylistWindow, VisibilityIsTheUsersAndOutlivesTheQuit) {
    WindowFixture f;
    QSignalSpy spy(&f.form, &TPlaylistForm::visibilityChanged);
    f.form.show();
    EXPECT_TRUE(f.form.State().visible);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.last()[0].toBool());
    // The close button hides the window.
    QTest::mouseClick(f.form.EkImgBtn6, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_FALSE(f.form.State().visible);
    EXPECT_FALSE(spy.last()[0].toBool());
    // The application closes every window as it quits: the user's choice stays.
    f.form.show();
    QEvent quit(QEvent::Quit); // what the application filter sees first; then it closes windows
    static_cast<QObject&>(f.form).eventFilter(QApplication::instance(), &quit);
    f.form.close();
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_TRUE(f.form.State().visible);
    // A quit that did not happen: later hides count again.
    QApplication::processEvents();
    f.form.show();
    f.form.hide();
    EXPECT_FALSE(f.form.State().visible);
}

} // namespace
} // namespace orvel
