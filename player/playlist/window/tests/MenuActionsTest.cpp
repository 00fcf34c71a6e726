// The playlist window's menu items against real files in temporary folders.
#include "orvel/testing/TempDir.h"
#include "playlist/window/FileActions.h"
#include "WindowTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <QClipboard>

namespace orvel {
namespace {

namespace fs = std::filesystem;
using orvel::testing::readFile;
using orvel::testing::TempDir;
using test::WindowFixture;

// Names are sorted because directory iteration order is unspecified; the sorted list also lets a
// test prove that no extra file, such as a temporary one, was left in the folder.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Three cases: copying into the source's own folder (directly and through a symlink), into a
// folder that already holds a file of that name, and into an empty folder.
TEST(CopyFileToFolder, CopiesReplacesAndNeverCopiesOntoItself) {
    TempDir dir;
    const std::string source = dir.write("music/song.mp3", "new bytes");
    dir.write("target/song.mp3", "old bytes");
    dir.write("target/other.mp3", "other");
    // Onto itself (its own folder, or through a link to that folder): nothing happens.
    EXPECT_EQ(CopyFileToFolder(source, dir.file("music")), CopyOutcome::SameFile);
    // The link resolves to the music folder, so the target is the source itself; SameFile is
    // returned and the music folder still holds only song.mp3 with its bytes intact.
    fs::create_directory_symlink(dir.file("music"), dir.file("link"));
    EXPECT_EQ(CopyFileToFolder(source, dir.file("link")), CopyOutcome::SameFile);
    EXPECT_EQ(readFile(source), "new bytes");
    EXPECT_EQ(FilesIn(dir.file("music")), (std::vector<std::string>{"song.mp3"}));
    // Into another folder: the file of that name is replaced.
    EXPECT_EQ(CopyFileToFolder(source, dir.file("target")), CopyOutcome::Copied);
    EXPECT_EQ(readFile(dir.file("target/song.mp3")), "new bytes");
    // Only song.mp3 is replaced; other.mp3 in the same folder is left alone.
    EXPECT_EQ(FilesIn(dir.file("target")), (std::vector<std::string>{"other.mp3", "song.mp3"}));
    // A fresh folder gets the file.
    fs::create_directory(dir.file("empty"));
    EXPECT_EQ(CopyFileToFolder(source, dir.file("empty")), CopyOutcome::Copied);
    EXPECT_EQ(readFile(dir.file("empty/song.mp3")), "new bytes");
}

TEST(CopyFileToFolder, AFailedCopyLeavesTheOldFile) {
    TempDir dir;
    dir.write("target/mem", "old bytes");
    dir.write("target/gone.mp3", "old gone");
    std::string error;
    // A source that fails while it is read (the process's own memory from address 0).
    EXPECT_EQ(CopyFileToFolder("/proc/self/mem", dir.file("target"), &error), CopyOutcome::Failed);
    // On failure the optional error string is filled in.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(dir.file("target/mem")), "old bytes");
    // A source that does not exist, a folder that does not exist, a URL.
    EXPECT_EQ(CopyFileToFolder(dir.file("music/gone.mp3"), dir.file("target")),
              CopyOutcome::Failed);
    // The source is missing but the target holds a file of the same name; that file keeps its old
    // bytes.
    EXPECT_EQ(readFile(dir.file("target/gone.mp3")), "old gone");
    // dir.write returns the path of the file it wrote, so here only the destination folder is
    // missing.
    EXPECT_EQ(CopyFileToFolder(dir.write("a.mp3", "a"), dir.file("nowhere")), CopyOutcome::Failed);
    EXPECT_EQ(CopyFileToFolder("http://radio.example/a.mp3", dir.file("target")),
              CopyOutcome::Failed);
    // No temporary file is left behind.
    EXPECT_EQ(FilesIn(dir.file("target")), (std::vector<std::string>{"gone.mp3", "mem"}));
}

TEST(PlaylistMenus, CopyToFolderCopiesTheFirstSelectedRowsFile) {
    TempDir dir;
    const std::string a = dir.write("music/a.mp3", "aaa");
    const std::string b = dir.write("music/b.mp3", "bbb");
    dir.write("target/b.mp3", "old");
    WindowFixture f;
    f.fill({a, b});
    f.set.SelectionClick(1, false, false);
    f.dialogs->folder = QString::fromStdString(dir.file("target"));
    f.form.actions.copyToFolder->trigger();
    EXPECT_EQ(readFile(dir.file("target/b.mp3")), "bbb");
    EXPECT_TRUE(f.dialogs->informed.empty());
    // Onto itself: nothing happens and nothing is reported.
    f.dialogs->folder = QString::fromStdString(dir.file("music"));
    f.form.actions.copyToFolder->trigger();
    EXPECT_EQ(readFile(b), "bbb");
    EXPECT_TRUE(f.dialogs->informed.empty());
    // A file that is gone: reported, the old copy stays.
    fs::remove(b);
    f.dialogs->folder = QString::fromStdString(dir.file("target"));
    f.form.actions.copyToFolder->trigger();
    EXPECT_EQ(f.dialogs->informed.size(), 1u);
    EXPECT_EQ(readFile(dir.file("target/b.mp3")), "bbb");
    // Cancelled chooser: nothing.
    f.dialogs->folder.clear();
    // The informed count stays at 1: a cancelled chooser neither copies nor reports.
    f.form.actions.copyToFolder->trigger();
    EXPECT_EQ(f.dialogs->informed.size(), 1u);
}

// Rows: 0 kept, 1 doomed, 2 missing, 3 stream, 4 relative path, 5 folder, 6 doomed again. Rows 1
// to 6 are selected and row 0 is current.
TEST(PlaylistMenus, RemoveFromHddAsksFirstAndDeletesOnlyExistingLocalFiles) {
    TempDir dir;
    const std::string kept = dir.write("music/kept.mp3", "k");
    const std::string doomed = dir.write("music/doomed.mp3", "d");
    const std::string missing = dir.file("music/missing.mp3");
    const std::string folder = dir.file("music/folder.mp3");
    fs::create_directories(folder);
    WindowFixture f;
    f.fill(
        {kept, doomed, missing, "http://radio.example/live.mp3", "relative.mp3", folder, doomed});
    for (int row : {1, 2, 3, 4, 5, 6})
        f.set.SelectionClick(row, true, false);
    f.set.SetCurrentEntry(0);

    // With answer false, the question is asked once and nothing is deleted: the file and all 7
    // rows remain.
    f.dialogs->answer = false;
    f.form.actions.removeFromHdd->trigger();
    ASSERT_EQ(f.dialogs->questions.size(), 1u);
    // The question text is compared verbatim.
    EXPECT_EQ(f.dialogs->questions[0],
              "This function will delete permantly the file you have selected");
    EXPECT_TRUE(fs::exists(doomed));
    EXPECT_EQ(f.set.RowCount(), 7);

    f.dialogs->answer = true;
    f.form.actions.removeFromHdd->trigger();
    EXPECT_FALSE(fs::exists(doomed));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::is_directory(folder));
    // Only the rows of the deleted file go (both of them); the others stay, still selected.
    EXPECT_EQ(f.paths(), (std::vector<std::string>{kept, missing, "http://radio.example/live.mp3",
                                                   "relative.mp3", folder}));
    // Rows 1 and 6 are gone, so the still-selected rows 2 to 5 move up to 1 to 4.
    EXPECT_EQ(f.selected(), (std::vector<int>{1, 2, 3, 4}));
    // Row 0 was not removed, so it stays the current entry.
    EXPECT_EQ(f.set.CurrentEntry(), 0);
    // The user is told which files were not deleted.
    ASSERT_EQ(f.dialogs->informed.size(), 1u);
    const QString details = f.dialogs->informedDetails[0];
    // The details list every selected path that was not deleted. Doomed appears in two rows but
    // was deleted once, so it is not in the list.
    for (const std::string& p : {missing, std::string("http://radio.example/live.mp3"),
                                 std::string("relative.mp3"), folder})
        EXPECT_TRUE(details.contains(QString::fromStdString(p))) << p;
    EXPECT_FALSE(details.contains(QString::fromStdString(doomed)));
}

TEST(PlaylistMenus, RemoveMissingKeepsOnlyExistingFiles) {
    TempDir dir;
    const std::string here = dir.write("here.mp3", "x");
    WindowFixture f;
    // dir.file("") is the temporary folder itself. A missing file, a stream and a folder all go,
    // leaving only here.mp3.
    f.fill({dir.file("gone.mp3"), here, "http://radio.example/live", dir.file("")});
    f.form.actions.removeMissing->trigger();
    EXPECT_EQ(f.paths(), (std::vector<std::string>{here}));
}

TEST(PlaylistMenus, SelectionAndRemovalItems) {
    WindowFixture f;
    f.fillNumbered(5);
    f.form.actions.selectAll->trigger();
    EXPECT_EQ(f.selected().size(), 5u);
    f.form.actions.selectNone->trigger();
    EXPECT_TRUE(f.selected().empty());
    f.set.SelectionClick(1, false, false);
    f.set.SelectionClick(3, true, false);
    // Crop keeps only the selected rows 1 and 3. Row 0 is then song1, so removing it leaves only
    // song3.
    f.form.actions.cropSelected->trigger();
    EXPECT_EQ(f.paths(), (std::vector<std::string>{"/music/song1.mp3", "/music/song3.mp3"}));
    f.set.SelectionClick(0, false, false);
    f.form.actions.removeFromPlaylist->trigger();
    EXPECT_EQ(f.paths(), (std::vector<std::string>{"/music/song3.mp3"}));
    f.set.SelectionClick(0, false, false);
    f.form.actions.removeSelected->trigger();
    EXPECT_EQ(f.set.RowCount(), 0);
    f.fillNumbered(3);
    f.form.actions.clearPlaylist->trigger();
    EXPECT_EQ(f.set.RowCount(), 0);
}

TEST(PlaylistMenus, TheRowMenuNeedsASelectedRow) {
    WindowFixture f;
    f.fillNumbered(3);
    // A right click below the rows selects nothing: the row items are disabled.
    QTest::mouseClick(&f.form, Qt::RightButton, {}, f.rowPoint(10));
    ASSERT_TRUE(f.form.rowMenu->isVisible());
    EXPECT_FALSE(f.form.actions.playFile->isEnabled());
    EXPECT_FALSE(f.form.actions.viewFileInfo->isEnabled());
    EXPECT_FALSE(f.form.actions.rowRemove->menuAction()->isEnabled());
    EXPECT_TRUE(f.form.actions.rowAdd->menuAction()->isEnabled());
    f.form.rowMenu->hide();
    QTest::mouseClick(&f.form, Qt::RightButton, {}, f.rowPoint(1));
    ASSERT_TRUE(f.form.rowMenu->isVisible());
    EXPECT_EQ(f.selected(), (std::vector<int>{1}));
    EXPECT_TRUE(f.form.actions.playFile->isEnabled());
    EXPECT_TRUE(f.form.actions.rowSendTo->menuAction()->isEnabled());
    // Even with a row selected, sending to the converter stays disabled.
    EXPECT_FALSE(f.form.actions.sendToConverter->isEnabled());
    f.form.rowMenu->hide();
}

// The tag-editor hook takes a plain void* owner, so these globals record what it was given and how
// often.
QWidget* gTagEditorOwner = nullptr;
int gTagEditorCalls = 0;
void RecordTagEditor(void* owner) {
    gTagEditorOwner = static_cast<QWidget*>(owner);
    ++gTagEditorCalls;
}

TEST(PlaylistMenus, ViewFileInfoPutsThePathOnTheClipboardForTheTagEditor) {
    QWidget main;
    WindowFixture f;
    f.form.services.mainWindow = &main;
    f.form.services.showTagInfo = &RecordTagEditor;
    f.fill({"/music/a.mp3", "/music/b.ogg", "http://radio.example/live", "/music/notes.txt"});
    // An editor still open is asked to close.
    QWidget oldEditor;
    // Only its object name marks this widget as an open editor, and triggering the item hides it.
    oldEditor.setObjectName("TForm8");
    oldEditor.show();
    f.set.SelectionClick(1, false, false);
    f.form.actions.viewFileInfo->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "/music/b.ogg");
    EXPECT_EQ(gTagEditorCalls, 1);
    // The owner handed to the tag editor is the window set in services.mainWindow, not the
    // playlist form.
    EXPECT_EQ(gTagEditorOwner, &main);
    EXPECT_FALSE(oldEditor.isVisible());
    f.set.SelectionClick(0, false, false);
    f.form.actions.sendToTagEditor->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "/music/a.mp3");
    EXPECT_EQ(gTagEditorCalls, 2);
    // A stream or a file that is no media: no editor.
    for (int row : {2, 3}) {
        f.set.SelectionClick(row, false, false);
        f.form.actions.viewFileInfo->trigger();
    }
    EXPECT_EQ(gTagEditorCalls, 2);
}

TEST(PlaylistMenus, AddFilesAndAddFolderAppendWhatWasChosen) {
    TempDir dir;
    const std::string a = dir.write("pick/a.mp3", "x");
    const std::string list =
        dir.write("pick/list.m3u", "#EXTM3U\n#EXTINF:61,From list\n/x/y.mp3\n");
    const std::string txt = dir.write("pick/readme.txt", "x");
    const std::string inFolder = dir.write("folder/b.wav", "x");
    const std::string deeper = dir.write("folder/deeper/c.ogg", "x");
    WindowFixture f;
    f.fill({"/music/first.mp3"});
    f.dialogs->mediaFiles = {QString::fromStdString(a), QString::fromStdString(list),
                             QString::fromStdString(txt)};
    f.form.actions.addFiles->trigger();
    // The chosen files are not filtered by type; the M3U file is read as a playlist.
    EXPECT_EQ(f.paths(), (std::vector<std::string>{"/music/first.mp3", a, "/x/y.mp3", txt}));
    // The title from the list's #EXTINF line carries over to the row, which is row 2 after
    // first.mp3 and a.mp3.
    EXPECT_EQ(f.set.Entry(2)->title, "From list");
    f.dialogs->folder = QString::fromStdString(dir.file("folder"));
    // The folder is read recursively: b.wav and then deeper/c.ogg become rows 4 and 5.
    f.form.actions.addFolderRow->trigger();
    EXPECT_EQ(f.set.RowCount(), 6);
    EXPECT_EQ(f.set.Entry(4)->path, inFolder);
    EXPECT_EQ(f.set.Entry(5)->path, deeper);
    // Cancelled dialogs add nothing.
    f.dialogs->mediaFiles.clear();
    f.dialogs->folder.clear();
    // The row-menu variants use the same stubbed dialogs, and empty answers add rows and messages
    // to neither.
    f.form.actions.addFilesRow->trigger();
    f.form.actions.addFolder->trigger();
    EXPECT_EQ(f.set.RowCount(), 6);
    EXPECT_TRUE(f.dialogs->informed.empty());
}

TEST(PlaylistMenus, SaveAndOpenPlaylistsByTheChosenFilter) {
    TempDir dir;
    WindowFixture f;
    f.fill({"/music/a.mp3", "/music/b.mp3"});
    f.set.SetEntryTitle(0, "Artist - A");
    f.set.SetEntryLength(0, 61);
    // The M3U filter with a name without extension: ".m3u" is added.
    f.dialogs->toSave = {QString::fromStdString(dir.file("mine")), 1};
    f.form.actions.savePlaylist->trigger();
    // Lines end in CRLF. The second entry has no title or length set, so it is written with length
    // 0 and its file name as the title.
    EXPECT_EQ(readFile(dir.file("mine.m3u")),
              "#EXTM3U\r\n#EXTINF:61,Artist - A\r\n/music/a.mp3\r\n#EXTINF:0,b.mp3\r\n"
              "/music/b.mp3\r\n");
    // The PLS filter replaces a playlist extension of the other kind.
    f.dialogs->toSave = {QString::fromStdString(dir.file("mine.m3u")), 0};
    f.form.actions.tabSavePlaylist->trigger();
    EXPECT_NE(readFile(dir.file("mine.pls")).find("File1=/music/a.mp3"), std::string::npos);
    // Opening adds to the shown playlist.
    f.dialogs->toOpen = {QString::fromStdString(dir.file("mine.pls")), 0};
    f.form.actions.openPlaylists->trigger();
    EXPECT_EQ(f.paths(), (std::vector<std::string>{"/music/a.mp3", "/music/b.mp3", "/music/a.mp3",
                                                   "/music/b.mp3"}));
    // The PLS file keeps the title and length, so the reopened row 2 has "Artist - A".
    EXPECT_EQ(f.set.Entry(2)->title, "Artist - A");
    f.dialogs->toOpen = {QString::fromStdString(dir.file("mine")), 1};
    // No file is named plain "mine", yet two more rows arrive (4 + 2 = 6), so the name is
    // completed with the filter's extension before the file is read.
    f.form.actions.addPlaylist->trigger();
    EXPECT_EQ(f.set.RowCount(), 6);
    // A folder that does not exist cannot take the file: the user is told.
    f.dialogs->toSave = {QString::fromStdString(dir.file("no/such/folder/list")), 0};
    // The folder does not exist, so writing fails and one message starting with the quoted text is
    // shown.
    f.form.actions.savePlaylist->trigger();
    ASSERT_EQ(f.dialogs->informed.size(), 1u);
    EXPECT_TRUE(f.dialogs->informed[0].startsWith("Can not save the playlist to the file: "));
}

TEST(PlaylistDialogs, FiltersInQtForm) {
    // QtFileFilter turns a filter description into Qt's "Label (patterns);;…" form, splitting the
    // ";"-joined patterns into a space-separated list.
    EXPECT_EQ(QtFileFilter(kOpenPlaylistFilter), "PLS Files (*.pls);;M3U Files (*.m3u)");
    EXPECT_EQ(QtFileFilter(kSavePlaylistFilter), "PLS File (*.pls);;M3U File (*.m3u)");
    const QStringList media = QtFileFilter(kMediaFilesFilter).split(";;");
    ASSERT_EQ(media.size(), 9);
    EXPECT_TRUE(media[0].startsWith("All media types (*.mp2 *.mp3 *.mp1 *.ogg"));
    EXPECT_TRUE(media[0].endsWith("*.wav *.wma)"));
    EXPECT_EQ(media[1], "Windows Audio(*.wav;*.wma) (*.wav *.wma)");
    // The label text, including its trailing ";", is kept as is; only the pattern list is rebuilt.
    EXPECT_EQ(media[6], "Midi Files(*.midi;*.mid); (*.midi *.mid)");
    EXPECT_EQ(media[7], "Video Files(*.avi;*mpeg;*.mpg;*.wmv;*.xvid;*.mov;*.flv;*.divx) (*.avi "
                        "*mpeg *.mpg *.mov *.flv *.wmv *.xvid *.divx)");
    // Index 0 adds .pls, and an existing .PLS is kept whatever its case. With index 1, .pls is
    // replaced by .m3u, while .txt is not a playlist extension, so .m3u is appended after it.
    EXPECT_EQ(WithPlaylistExtension("/a/list", 0), "/a/list.pls");
    EXPECT_EQ(WithPlaylistExtension("/a/list.PLS", 0), "/a/list.PLS");
    EXPECT_EQ(WithPlaylistExtension("/a/list.pls", 1), "/a/list.m3u");
    EXPECT_EQ(WithPlaylistExtension("/a/list.txt", 1), "/a/list.txt.m3u");
}

} // namespace
} // namespace orvel
