#pragma once
// TPlaylistForm: the skinned, borderless playlist window. It draws the shown playlist of a
// PlaylistSet (numbers, titles, lengths), the tab strip, its skinned scroll bar and five skin
// buttons, all painted into one off-screen picture from the skin's playlist pictures; it turns
// mouse, keyboard, wheel and drops into model operations, and carries every playlist menu.
//
// Threads: everything runs on the user-interface thread. The background loader's worker (owned
// by the window once StartLoader ran) only posts a queued call that applies its results here.
#include "orvel/companion.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/PlaylistListener.h"
#include "playlist/window/PlaylistGeometry.h"
#include "playlist/window/PLScrollBar.h"
#include "skin/FormMagnet.h"
#include "skin/SkinFaces.h"

#include <atomic>
#include <functional>
#include <memory>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QWidget>
#include <string>
#include <vector>

namespace orvel {

namespace media {
class MediaInfoSource;
}
namespace playlist {
class PlaylistSet;
class TPlaylistThread;
} // namespace playlist

class FolderOpener;
class PlaylistDialogs;

// What the playlist window reaches outside itself. Everything is optional.
struct PlaylistWindowServices {
    // The main window: owner of the tag editor; while the playlist window is being sized it never
    // gets smaller than the main window.
    QWidget* mainWindow = nullptr;
    // The companion library's tag editor, which shows the file named on the clipboard.
    ShowTagInfoProc showTagInfo = nullptr;
    // Left and Right keys: the main window's position slider moves by this many seconds (-5 or
    // +5) and the stream seeks there.
    std::function<void(int seconds)> seekBy;
    // Dialogs of later work (Add URL, New Playlist, Rename Playlist); null: the items do nothing.
    std::function<void()> addUrl, newPlaylist, renamePlaylist;
};

// The window's place, size and playlist position as the settings keep them.
struct PlaylistWindowState {
    int left = 0, top = 0, width = 0, height = 0; // PLLeft, PLTop, PLWidth, PLHeight
    bool visible = false;                         // PLVisible
    int playlistIndex = 0;                        // PLIndex: the shown playlist
    int entryIndex = -1;                          // Index: the current entry of that playlist
};

// The menu items, by the names of their captions.
struct PlaylistActions {
    // add menu
    QAction *addFolder, *addFiles, *addUrl, *addPlaylist;
    // remove menu
    QAction *clearPlaylist, *removeSelected, *removeMissing;
    // selection menu
    QAction *selectAll, *selectNone, *cropSelected;
    // options menu ("Playlists" is a submenu rebuilt as it opens)
    QAction *openPlaylists, *savePlaylist, *newPlaylistClear;
    QMenu* optionsPlaylists;
    // row menu
    QAction *playFile, *addFilesRow, *addFolderRow, *addUrlRow, *viewFileInfo,
        *openContainingFolder, *sendToTagEditor, *sendToConverter, *copyToFolder,
        *removeFromPlaylist, *removeFromHdd;
    QMenu *rowAdd, *rowSendTo, *rowRemove;
    // tab menu
    QAction *tabNewPlaylist, *tabClosePlaylist, *tabRenamePlaylist, *tabSavePlaylist;
    QMenu* tabPlaylists;
};

// `text` fitted to `width` pixels: unchanged when it fits with 2 pixels to spare; otherwise
// characters are dropped from its end until the dropped ones are at least as wide as "..." plus
// the overflow plus 2, and "..." is appended.
QString FitText(const QString& text, const QFontMetrics& metrics, int width);

class TPlaylistForm : public QWidget, private playlist::PlaylistListener {
    Q_OBJECT
public:
    explicit TPlaylistForm(QWidget* parent = nullptr);
    ~TPlaylistForm() override;

    skin::PlaylistSkin skin;
    skin::TOrvelButton *add, *EkImgBtn2, *EkImgBtn1, *EkImgBtn3, *EkImgBtn6;
    TPLScrollBar* scrollBar;
    QMenu *addMenu, *removeMenu, *selectionMenu, *optionsMenu, *rowMenu, *tabMenu;
    PlaylistActions actions{};
    PlaylistWindowServices services;

    // Tab captions shown while no playlist is attached (skin previews).
    QStringList tabNames{QStringLiteral("Default")};
    int currentTab = 0;

    // ---- Model and start-up ----
    // Draws and edits `set` (which must outlive the window or be detached with nullptr).
    void Attach(playlist::PlaylistSet* set);
    playlist::PlaylistSet* playlistSet() const { return set_; }
    // Starts the background loader over the attached set: rows get titles and lengths from
    // `info` (which must outlive the window). Every addition asks it for a pass.
    void StartLoader(media::MediaInfoSource* info);
    void StopLoader();
    playlist::TPlaylistThread* loader() const { return loader_.get(); }
    // The running player's window creation: reads the stored playlists, shows the stored
    // playlist, puts the command-line arguments into it (all of them, the first selected and
    // current) or else makes the stored entry current, marks the first play pending, places the
    // window. From then on the window writes the stored playlists when it is destroyed (unless
    // the file could not be read now). Returns the stored playlists' read report.
    playlist::ReadReport StartUp(const std::vector<std::string>& arguments,
                                 const PlaylistWindowState& stored);
    // The values the settings save.
    PlaylistWindowState State() const;

    // ---- What the main window and the engine call ----
    // The double-click routine at the pointer's position: also the main window's Play button
    // and the first play at start-up (then it plays the current entry wherever the pointer is).
    bool paintDblClick();
    // A path handed over by a second instance: the shown playlist is cleared, the path becomes
    // its only row, selected, current and playing. Returns the row count minus one.
    int HandOverArgument(const std::string& path);
    // Draws everything now (the model's changes repaint by themselves).
    void Repaint();
    // The main window goes into the notification area or is minimised, and comes back: a shown
    // window goes and comes back with it, and the visibility the user chose (PLVisible) stays.
    void HideWithMainWindow();
    void ShowWithMainWindow();

    // ---- Collaborators (tests replace them) ----
    void SetDialogs(std::unique_ptr<PlaylistDialogs> dialogs);
    PlaylistDialogs& dialogs() { return *dialogs_; }
    // Null: the desktop's own, made on first use.
    void SetFolderOpener(FolderOpener* opener) { folderOpener_ = opener; }

    // ---- Geometry and picture ----
    PlaylistGeometry playlistGeometry() const;
    const QImage& offscreen() const { return offscreen_; }
    QFont rowFont() const;
    // Lays the buttons and the scroll bar out for the current size and repaints.
    void relayout();
    skin::PlaylistFace skinFace();
    int T() const { return skin.pltop.height(); }
    int B() const { return skin.plbottom.height(); }
    int L() const { return skin.plleft.width(); }
    int R() const { return skin.plright.width(); }
    int S() const { return skin.pltrackruler.width(); }
    int C() const;
    int TW() const;

public slots:
    // Menu handlers.
    void AddFilesClick();
    void AddFolderClick();
    void OpenPlaylistClick();
    void SavePlaylistClick();
    void RemoveMissingClick();
    void PlayFileClick();
    void ViewFileInfoClick();
    void OpenContainingFolderClick();
    void CopyToFolderClick();
    void RemoveFromHddClick();
    void ClosePlaylistClick();
    // Applies the background loader's queued results (posted by the worker).
    void ApplyLoaderResults();

signals:
    void visibilityChanged(bool visible);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaylistChanged(unsigned changes) override;
    void createMenus();
    void connectActions();
    void openRowMenu(const QPoint& globalPos);
    void rebuildPlaylistsMenu(QMenu* menu);
    void showPlaylist(int index);
    void userScroll(int topRow);
    bool processPendingEvents(const std::string& folder);
    void reportAddError(const std::string& error);
    std::vector<int> selectedRows() const;

    // Painting (PlaylistPaint.cpp).
    void render();
    void renderFrame();
    void drawTabs(QImage& img);
    void drawRows(QImage& img);

    // Moving and sizing (PlaylistInput.cpp).
    void startSizing(int zone, const QPoint& globalPos);
    void startMoving(const QPoint& globalPos);
    void applyMinimumSize(bool whileSizing);
    // Places the buttons and the scroll bar for the current size.
    void layoutControls();

    playlist::PlaylistSet* set_ = nullptr;
    std::unique_ptr<playlist::TPlaylistThread> loader_;
    std::atomic<bool> loaderPosted_{false};
    std::unique_ptr<PlaylistDialogs> dialogs_;
    FolderOpener* folderOpener_ = nullptr;
    bool saveOnDestroy_ = false;
    // Whether the user has the window shown. The application closes every window as it quits;
    // that does not count, so the value saved at exit is the one the user left.
    bool shownByUser_ = false;
    bool quitting_ = false;
    bool hiddenWithMain_ = false;
    bool placeBelowMain_ = false;

    QImage frame_;     // top, bottom and borders for the current size and skin
    QImage offscreen_; // the whole face, copied to the screen
    bool frameDirty_ = true;
    QSize laidOut_;          // the size the controls were placed for
    bool dirty_ = true;      // the model changed since the last paint
    bool rendering_ = false; // changes made while painting need no new paint
    QSize shapeSize_;        // what the window's outline was last built from
    int shapeTabs_ = -1;
    qint64 shapeFrame_ = 0;

    // The mouse gesture in progress.
    int sizingZone_ = -1; // a zone while the window is sized by hand (no system sizing)
    QPoint pressGlobal_;
    QRect pressGeometry_;
    int wheelRemainder_ = 0;
    // Snaps the window to screen edges and the other skinned windows while it is dragged.
    skin::TFormMagnet* FormMagnet1 = nullptr;
};

} // namespace orvel
