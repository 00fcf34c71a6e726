/*
 * Builds the frameless playlist window. Each skinned button pops up one menu, and the menu actions
 * are wired either to click handlers or to an operation on the attached PlaylistSet. The window
 * draws that set, listens to its change notices and runs a background loader; the loader's results
 * are posted back and applied on the window thread. StartUp loads the stored playlists and the
 * command-line files, and destruction stops the loader before saving and detaching. Visibility is
 * tracked so that hiding at quit or together with the main window does not count as the user
 * closing the playlist.
 */
#include "playlist/window/PlaylistForm.h"

#include "playlist/AddMedia.h"
#include "playlist/PlaylistSet.h"
#include "playlist/PlaylistThread.h"
#include "playlist/window/FolderOpener.h"
#include "playlist/window/PlaylistDialogs.h"

#include <cstdio>
#include <QApplication>
#include <QResizeEvent>
#include <QTimer>

namespace orvel {

using namespace skin;

namespace {

TOrvelButton* button(QWidget* parent, const char* name, const char* hint = nullptr) {
    auto* b = new TOrvelButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    if (hint)
        b->setToolTip(QString::fromLatin1(hint));
    return b;
}

QMenu* menu(QWidget* parent, const char* name) {
    auto* m = new QMenu(parent);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

// WindowShortcut makes the key work while this window is active, not only inside the open menu.
QAction* item(QMenu* m, const char* text, const char* shortcut = nullptr) {
    QAction* a = m->addAction(QString::fromUtf8(text));
    if (shortcut) {
        a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}

} // namespace

TPlaylistForm::TPlaylistForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      dialogs_(std::make_unique<PlaylistDialogs>()) {
    setObjectName(QStringLiteral("TPlaylistForm"));
    setWindowTitle(QStringLiteral("Orvel - Playlist"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    add = button(this, "add", "Add Files/Folders to Playlist");
    EkImgBtn2 = button(this, "EkImgBtn2", "Remove Files From Playlist");
    EkImgBtn1 = button(this, "EkImgBtn1");
    EkImgBtn3 = button(this, "EkImgBtn3", "Playlist Options");
    EkImgBtn6 = button(this, "EkImgBtn6");
    scrollBar = new TPLScrollBar(this);
    scrollBar->setObjectName(QStringLiteral("scrollBar"));
    // Replaces the bar's initial max of 10 with 1.
    scrollBar->SetMax(1);
    // drag is the only caller of onChange, so setting the bar's position from code never comes
    // back here as a user scroll.
    scrollBar->onChange = [this](int position) {
        if (set_) {
            set_->SetTopRowFromUser(position);
            Repaint();
        }
    };
    createMenus();
    connectActions();
    FormMagnet1 = new skin::TFormMagnet(this, {20, 15, false});
    resize(349, 232);
    // An application-wide filter is what lets eventFilter see the Quit event sent to the
    // application object.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool TPlaylistForm::eventFilter(QObject* watched, QEvent* event) {
    // quitting_ makes hideEvent ignore the hides caused by the quit. shownByUser_ therefore keeps
    // its value, and State() stores the window as it was.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        quitting_ = true;
        // When the quit is refused (a window stays open), the program goes on.
        QTimer::singleShot(0, this, [this] { quitting_ = false; });
    }
    // The event is only observed, never consumed.
    return false;
}

TPlaylistForm::~TPlaylistForm() {
    // The loader is stopped and released before the set is saved and detached.
    StopLoader();
    // saveOnDestroy_ is only set from StartUp's load report, so after a failed load nothing is
    // written on exit.
    if (set_ && saveOnDestroy_) {
        std::string error;
        if (!playlist::SaveStoredPlaylists(*set_, &error))
            std::fprintf(stderr, "orvel: the playlists could not be saved: %s\n", error.c_str());
    }
    // Detaching clears the set's listener and loader kick.
    Attach(nullptr);
}

void TPlaylistForm::createMenus() {
    PlaylistActions& a = actions;
    addMenu = menu(this, "addMenu");
    a.addFolder = item(addMenu, "Add Folder");
    a.addFiles = item(addMenu, "Add Files");
    a.addUrl = item(addMenu, "Add URL");
    a.addPlaylist = item(addMenu, "Add Playlist");

    removeMenu = menu(this, "removeMenu");
    a.clearPlaylist = item(removeMenu, "Clear PlayList");
    a.removeSelected = item(removeMenu, "Remove Selected");
    a.removeMissing = item(removeMenu, "Remove Missing");

    selectionMenu = menu(this, "selectionMenu");
    a.selectAll = item(selectionMenu, "Select All");
    a.selectNone = item(selectionMenu, "Select None");
    a.cropSelected = item(selectionMenu, "Crop Selected");

    optionsMenu = menu(this, "optionsMenu");
    a.openPlaylists = item(optionsMenu, "Open Playlist(s)");
    a.savePlaylist = item(optionsMenu, "Save Playlist");
    a.newPlaylistClear = item(optionsMenu, "New Playlist(clear)");
    a.optionsPlaylists = optionsMenu->addMenu(QStringLiteral("Playlists"));
    // Filled here with the current tabs. aboutToShow rebuilds it each time it opens.
    rebuildPlaylistsMenu(a.optionsPlaylists);

    rowMenu = menu(this, "rowMenu");
    a.playFile = item(rowMenu, "Play File", "P");
    a.rowAdd = rowMenu->addMenu(QStringLiteral("Add"));
    a.addFilesRow = item(a.rowAdd, "Files", "Ctrl+F");
    a.addFolderRow = item(a.rowAdd, "Folder", "Ctrl+G");
    a.addUrlRow = item(a.rowAdd, "URL/Internet Radio", "Ctrl+U");
    a.viewFileInfo = item(rowMenu, "View File Info", "Ctrl+T");
    a.openContainingFolder = item(rowMenu, "Open Containing Folder", "Ctrl+O");
    a.rowSendTo = rowMenu->addMenu(QStringLiteral("Send File To"));
    a.sendToTagEditor = item(a.rowSendTo, "Tag Editor");
    a.sendToConverter = item(a.rowSendTo, "Converter");
    // The aboutToHide handler re-enables only the row menu's own items and submenus, so Converter
    // stays disabled.
    a.sendToConverter->setEnabled(false);
    a.copyToFolder = item(a.rowSendTo, "Copy to Folder");
    a.rowRemove = rowMenu->addMenu(QStringLiteral("Remove"));
    a.removeFromPlaylist = item(a.rowRemove, "Remove from playlist");
    a.removeFromHdd = item(a.rowRemove, "Remove from HDD");
    // The shortcuts work while the playlist window is active, menu open or not.
    addActions({a.playFile, a.addFilesRow, a.addFolderRow, a.addUrlRow, a.viewFileInfo,
                a.openContainingFolder});

    tabMenu = menu(this, "tabMenu");
    a.tabNewPlaylist = item(tabMenu, "New Playlist");
    a.tabClosePlaylist = item(tabMenu, "Close Playlist");
    a.tabRenamePlaylist = item(tabMenu, "Rename Playlist");
    a.tabSavePlaylist = item(tabMenu, "Save Playlist");
    a.tabPlaylists = tabMenu->addMenu(QStringLiteral("Playlists"));
    rebuildPlaylistsMenu(a.tabPlaylists);
}

void TPlaylistForm::connectActions() {
    PlaylistActions& a = actions;
    // With `this` as the context object, each connection ends when the window is destroyed.
    auto on = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this, handler);
    };
    // set_ is read when the action fires, not when it is connected. While no set is attached, the
    // action does nothing.
    auto model = [this](auto operation) {
        return [this, operation] {
            if (set_)
                operation(*set_);
        };
    };
    // The service std::function is captured by reference, so a service assigned to `services`
    // after construction is the one called.
    auto hook = [](std::function<void()>& f) {
        return [&f] {
            if (f)
                f();
        };
    };
    on(a.addFolder, &TPlaylistForm::AddFolderClick);
    on(a.addFiles, &TPlaylistForm::AddFilesClick);
    on(a.addUrl, hook(services.addUrl));
    on(a.addPlaylist, &TPlaylistForm::OpenPlaylistClick);
    on(a.clearPlaylist, model([](playlist::PlaylistSet& s) { s.ClearPlaylist(); }));
    on(a.removeSelected, model([](playlist::PlaylistSet& s) { s.RemoveSelected(); }));
    on(a.removeMissing, &TPlaylistForm::RemoveMissingClick);
    on(a.selectAll, model([](playlist::PlaylistSet& s) { s.SelectAll(); }));
    on(a.selectNone, model([](playlist::PlaylistSet& s) { s.SelectNone(); }));
    on(a.cropSelected, model([](playlist::PlaylistSet& s) { s.CropSelected(); }));
    on(a.openPlaylists, &TPlaylistForm::OpenPlaylistClick);
    on(a.savePlaylist, &TPlaylistForm::SavePlaylistClick);
    on(a.newPlaylistClear, hook(services.newPlaylist));
    on(a.playFile, &TPlaylistForm::PlayFileClick);
    on(a.addFilesRow, &TPlaylistForm::AddFilesClick);
    on(a.addFolderRow, &TPlaylistForm::AddFolderClick);
    on(a.addUrlRow, hook(services.addUrl));
    on(a.viewFileInfo, &TPlaylistForm::ViewFileInfoClick);
    on(a.openContainingFolder, &TPlaylistForm::OpenContainingFolderClick);
    on(a.sendToTagEditor, &TPlaylistForm::ViewFileInfoClick);
    on(a.copyToFolder, &TPlaylistForm::CopyToFolderClick);
    on(a.removeFromPlaylist, model([](playlist::PlaylistSet& s) { s.RemoveSelected(); }));
    on(a.removeFromHdd, &TPlaylistForm::RemoveFromHddClick);
    on(a.tabNewPlaylist, hook(services.newPlaylist));
    on(a.tabClosePlaylist, &TPlaylistForm::ClosePlaylistClick);
    on(a.tabRenamePlaylist, hook(services.renamePlaylist));
    on(a.tabSavePlaylist, &TPlaylistForm::SavePlaylistClick);
    // Rebuilding just before each opening keeps the items and the check mark in step with the
    // current tabs.
    for (QMenu* m : {a.optionsPlaylists, a.tabPlaylists})
        connect(m, &QMenu::aboutToShow, this, [this, m] { rebuildPlaylistsMenu(m); });
    // The row menu's items are enabled by the selection while it is open; afterwards their
    // shortcuts work again (each handler does nothing without a selected row).
    connect(rowMenu, &QMenu::aboutToHide, this, [this] {
        for (QAction* x : {actions.playFile, actions.viewFileInfo, actions.openContainingFolder,
                           actions.rowSendTo->menuAction(), actions.rowRemove->menuAction()})
            x->setEnabled(true);
    });

    // Each skin button pops its menu up at the cursor.
    connect(add, &TOrvelButton::OnClick, this, [this] { addMenu->popup(QCursor::pos()); });
    connect(EkImgBtn2, &TOrvelButton::OnClick, this, [this] { removeMenu->popup(QCursor::pos()); });
    connect(EkImgBtn1, &TOrvelButton::OnClick, this,
            [this] { selectionMenu->popup(QCursor::pos()); });
    connect(EkImgBtn3, &TOrvelButton::OnClick, this,
            [this] { optionsMenu->popup(QCursor::pos()); });
    // The close button only hides the window, and hideEvent then counts it as closed by the user.
    connect(EkImgBtn6, &TOrvelButton::OnClick, this, &QWidget::hide);
}

void TPlaylistForm::rebuildPlaylistsMenu(QMenu* m) {
    m->clear();
    // Without a set, the count and captions come from tabNames and the check mark from currentTab.
    const int count = set_ ? set_->PlaylistCount() : static_cast<int>(tabNames.size());
    const int shown = set_ ? set_->CurrentTab() : currentTab;
    for (int i = 0; i < count; ++i) {
        const QString caption =
            i == 0 ? QStringLiteral("Default")
                   : (set_ ? QString::fromStdString(set_->TabCaption(i)) : tabNames.value(i));
        QAction* a = m->addAction(caption);
        a->setCheckable(true);
        a->setChecked(i == shown);
        // i is captured by value. The next clear() deletes the menu's actions, and their
        // connections go with them.
        connect(a, &QAction::triggered, this, [this, i] { showPlaylist(i); });
    }
}

void TPlaylistForm::showPlaylist(int index) {
    if (set_)
        set_->SetCurrentTab(index);
    else
        currentTab = std::clamp(index, 0, static_cast<int>(tabNames.size()) - 1);
    Repaint();
}

// ---- Model ----

void TPlaylistForm::Attach(playlist::PlaylistSet* set) {
    // Attaching the same set again does nothing, so its loader keeps running.
    if (set_ == set)
        return;
    // The loader works on the old set, so it is stopped before set_ changes.
    StopLoader();
    if (set_) {
        set_->SetListener(nullptr);
        // An empty kick leaves the old set nothing to wake.
        set_->SetLoaderKick({});
    }
    set_ = set;
    if (set_) {
        set_->SetListener(this);
        // The new set learns how many rows fit the current window size.
        set_->SetPageRows(playlistGeometry().pageRows());
    }
    frameDirty_ = true;
    update();
}

void TPlaylistForm::StartLoader(media::MediaInfoSource* info) {
    if (!set_)
        return;
    // Any running loader is stopped first, so at most one exists.
    StopLoader();
    set_->SetMediaInfo(info);
    // The worker only posts; the window thread applies the results and repaints. One posted call
    // at a time is enough: it takes everything queued so far.
    loader_ = std::make_unique<playlist::TPlaylistThread>(*set_, info, [this] {
        // exchange returns the previous value, so only the notice that flips the flag from false
        // posts a call. Later notices find it true. The queued invocation then runs on this
        // window's thread.
        if (!loaderPosted_.exchange(true))
            QMetaObject::invokeMethod(this, &TPlaylistForm::ApplyLoaderResults,
                                      Qt::QueuedConnection);
    });
    // The set wakes the loader through this raw pointer. StopLoader clears the kick before
    // destroying the loader, so the pointer is never used afterwards.
    set_->SetLoaderKick([t = loader_.get()] { t->KickLoader(); });
}

void TPlaylistForm::StopLoader() {
    if (!loader_)
        return;
    if (set_)
        set_->SetLoaderKick({});
    loader_->Stop();
    loader_.reset();
}

void TPlaylistForm::ApplyLoaderResults() {
    // The flag is cleared before applying. Results that arrive during the apply then post a new
    // call instead of waiting for a notice that may never come.
    loaderPosted_.store(false);
    if (set_)
        set_->ApplyLoaderResults();
}

playlist::ReadReport TPlaylistForm::StartUp(const std::vector<std::string>& arguments,
                                            const PlaylistWindowState& stored) {
    if (!set_)
        return {};
    // The load report decides whether the destructor may save.
    playlist::ReadReport report = playlist::LoadStoredPlaylists(*set_);
    saveOnDestroy_ = report.ok;
    if (!report.ok)
        std::fprintf(stderr, "orvel: %s\n", report.error.c_str());
    for (const auto& skipped : report.skipped)
        std::fprintf(stderr, "orvel: playlist.spl: skipped %s\n", skipped.c_str());
    // The stored tab is made current first, so command-line files replace the rows of that tab.
    set_->SetCurrentTab(stored.playlistIndex);
    if (!arguments.empty()) {
        // The files of the command line replace the shown playlist, in their order; the first
        // one is selected and is the entry the first play starts.
        set_->ClearPlaylist();
        std::string error;
        // An add error is only printed, and startup continues.
        if (!set_->AddPaths(arguments, -1, &error))
            std::fprintf(stderr, "orvel: %s\n", error.c_str());
        if (set_->SelectFirst() == 0)
            set_->SetCurrentEntry(0);
    } else if (stored.entryIndex >= 0 && stored.entryIndex < set_->RowCount()) {
        set_->SetCurrentEntry(stored.entryIndex);
    }
    // The startup flag and a fresh shuffle order are set after the current entry is chosen.
    set_->SetStartupPending(true);
    set_->RenewShuffleOrder();
    // A width or height of zero or less means no geometry was stored. The window is then placed
    // below the main window on its first show.
    if (stored.width > 0 && stored.height > 0) {
        resize(stored.width, stored.height);
        move(stored.left, stored.top);
    } else {
        placeBelowMain_ = true;
    }
    return report;
}

PlaylistWindowState TPlaylistForm::State() const {
    PlaylistWindowState s;
    s.left = x();
    s.top = y();
    s.width = width();
    s.height = height();
    // This stores shownByUser_, not isVisible(), so a window hidden at quit or together with the
    // main window is saved as shown.
    s.visible = shownByUser_;
    if (set_) {
        s.playlistIndex = set_->CurrentTab();
        s.entryIndex = set_->CurrentEntry();
    }
    return s;
}

int TPlaylistForm::HandOverArgument(const std::string& path) {
    if (!set_)
        return -1;
    // HandOver's result is returned as is; without a set the answer is -1.
    const int result = set_->HandOver(path);
    Repaint();
    return result;
}

void TPlaylistForm::SetDialogs(std::unique_ptr<PlaylistDialogs> dialogs) {
    // A null argument is ignored, so the window keeps the dialogs it already has.
    if (dialogs)
        dialogs_ = std::move(dialogs);
}

void TPlaylistForm::PlaylistChanged(unsigned) {
    // Change notices that arrive while rendering_ is set are dropped, so rendering does not
    // schedule a repaint of itself.
    if (rendering_)
        return;
    dirty_ = true;
    update();
}

// ---- Layout ----

int TPlaylistForm::C() const {
    // The strip height comes from the tab container picture, or is the fallback when there is
    // none.
    return skin.tabcontainer.isNull() ? PlaylistGeometry::kFallbackStripHeight
                                      : skin.tabcontainer.height();
}

int TPlaylistForm::TW() const {
    // The tab width comes from the tab button picture, or is the fallback when there is none.
    return skin.tabbutton.isNull() ? PlaylistGeometry::kFallbackTabWidth : skin.tabbutton.width();
}

PlaylistGeometry TPlaylistForm::playlistGeometry() const {
    PlaylistGeometry g;
    g.W = width();
    g.H = height();
    g.T = T();
    g.B = B();
    g.L = L();
    g.R = R();
    g.S = S();
    g.C = C();
    g.TW = TW();
    return g;
}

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

void TPlaylistForm::layoutControls() {
    const int h = height();
    TOrvelButton* buttons[4] = {add, EkImgBtn2, EkImgBtn1, EkImgBtn3};
    for (int i = 0; i < 4; ++i)
        buttons[i]->move(buttons[i]->x(), h - skin.buttonBottom[i]);
    // The close button keeps its skin distance from the right edge.
    EkImgBtn6->move(width() - skin.closeRight, EkImgBtn6->y());
    // SetPictures resizes the bar to the track's width. The setGeometry call right after it sets
    // the final rectangle.
    scrollBar->SetPictures(skin.pltrackbar, skin.pltrackruler);
    scrollBar->setGeometry(playlistGeometry().scrollBarRect());
    // After a resize, the set is told how many rows now fit.
    if (set_)
        set_->SetPageRows(playlistGeometry().pageRows());
    laidOut_ = size();
    frameDirty_ = true;
}

void TPlaylistForm::relayout() {
    applyMinimumSize(false);
    layoutControls();
    Repaint();
}

void TPlaylistForm::resizeEvent(QResizeEvent*) {
    // The first visible row stays; the buttons keep their distance from the bottom edge.
    layoutControls();
    Repaint();
}

void TPlaylistForm::showEvent(QShowEvent*) {
    // Any show clears the mark left by HideWithMainWindow, so a later ShowWithMainWindow does not
    // show the window again.
    hiddenWithMain_ = false;
    // This happens once: on the first show after StartUp found no stored geometry.
    if (placeBelowMain_ && services.mainWindow) {
        placeBelowMain_ = false;
        const QRect main = services.mainWindow->frameGeometry();
        // bottom() is the last pixel row of the main frame, so +1 puts this window's top edge
        // directly under it.
        move(main.left(), main.bottom() + 1);
    }
    // The current entry comes into view (unless the user scrolled, the next paint does that).
    if (set_ && set_->UserScrolled() && set_->CurrentEntry() >= 0)
        set_->SetTopRowFromUser(set_->CurrentEntry());
    // Every show counts as shown by the user, including one through ShowWithMainWindow.
    shownByUser_ = true;
    emit visibilityChanged(true);
}

void TPlaylistForm::HideWithMainWindow() {
    // Only a window that is visible gets marked, so ShowWithMainWindow reopens only what this call
    // hid.
    if (!isVisible())
        return;
    hiddenWithMain_ = true;
    // The resulting hideEvent sees hiddenWithMain_ and leaves shownByUser_ unchanged.
    hide();
}

void TPlaylistForm::ShowWithMainWindow() {
    if (!hiddenWithMain_)
        return;
    hiddenWithMain_ = false;
    show();
}

void TPlaylistForm::hideEvent(QHideEvent*) {
    // Hides caused by the quit or by the main window change nothing and emit nothing. Every other
    // hide counts as the user closing the window.
    if (quitting_ || hiddenWithMain_)
        return;
    shownByUser_ = false;
    emit visibilityChanged(false);
}

} // namespace orvel
