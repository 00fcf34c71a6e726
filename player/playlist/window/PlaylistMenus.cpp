// What the playlist window's menu items do.
#include "media/Classify.h"
#include "playlist/AddMedia.h"
#include "playlist/PlaylistSet.h"
#include "playlist/window/FileActions.h"
#include "playlist/window/FolderOpener.h"
#include "playlist/window/PlaylistDialogs.h"
#include "playlist/window/PlaylistForm.h"

#include <QApplication>
#include <QClipboard>

namespace orvel {

namespace {

// Copies a UTF-8 standard string into a QString.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Details for a message: the first lines of a list, then how many more there are.
QString listed(const std::vector<std::string>& lines) {
    // Thirteen lines give the first ten, then "... and 3 more". An empty list gives an empty
    // string.
    constexpr std::size_t kShown = 10;
    QStringList out;
    for (std::size_t i = 0; i < lines.size() && i < kShown; ++i)
        out << q(lines[i]);
    if (lines.size() > kShown)
        out << QStringLiteral("... and %1 more").arg(lines.size() - kShown);
    return out.join(QLatin1Char('\n'));
}

} // namespace

// Indices of the shown playlist's selected entries, in ascending order. The list is empty when no
// set is attached.
std::vector<int> TPlaylistForm::selectedRows() const {
    std::vector<int> rows;
    if (!set_)
        return rows;
    const auto& entries = set_->Shown().entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].selected)
            rows.push_back(static_cast<int>(i));
    return rows;
}

void TPlaylistForm::openRowMenu(const QPoint& globalPos) {
    // The items that act on a selected row are enabled only when the shown playlist has at least
    // one selection. Without a set, all of them are disabled. The add items stay enabled.
    const bool any = set_ && set_->FirstSelected() >= 0;
    for (QAction* a : {actions.playFile, actions.viewFileInfo, actions.openContainingFolder,
                       actions.rowSendTo->menuAction(), actions.rowRemove->menuAction()})
        a->setEnabled(any);
    rowMenu->popup(globalPos);
}

void TPlaylistForm::reportAddError(const std::string& error) {
    // An empty error text shows no message.
    if (!error.empty())
        dialogs_->inform(this, QStringLiteral("Some of the files could not be added."), q(error));
}

void TPlaylistForm::AddFilesClick() {
    if (!set_)
        return;
    std::vector<std::string> files;
    for (const QString& f : dialogs_->chooseMediaFiles(this))
        files.push_back(f.toStdString());
    std::string error;
    // Also after a cancel: a new shuffle order, as after every Add Files.
    if (!playlist::AddFiles(*set_, files, &error))
        reportAddError(error);
}

void TPlaylistForm::AddFolderClick() {
    if (!set_)
        return;
    // The callback lets the folder scan keep the windows painted through processPendingEvents
    // while it runs.
    const QString folder = dialogs_->chooseFolder(this, QStringLiteral("Search files on folder"));
    playlist::AddFolder(*set_, folder.toStdString(),
                        [this](const std::string& f) { return processPendingEvents(f); });
}

void TPlaylistForm::OpenPlaylistClick() {
    if (!set_)
        return;
    const ChosenPlaylistFile chosen = dialogs_->choosePlaylistToOpen(this);
    if (chosen.file.isEmpty())
        return;
    // The filter the user picked decides which playlist extension is added to the chosen name.
    const QString file = WithPlaylistExtension(chosen.file, chosen.filterIndex);
    std::string error;
    if (!set_->AddPath(file.toStdString(), -1, &error))
        dialogs_->inform(this, QStringLiteral("The playlist could not be read completely."),
                         q(error));
}

void TPlaylistForm::SavePlaylistClick() {
    if (!set_)
        return;
    const ChosenPlaylistFile chosen = dialogs_->choosePlaylistToSave(this);
    if (chosen.file.isEmpty())
        return;
    const std::string file = WithPlaylistExtension(chosen.file, chosen.filterIndex).toStdString();
    std::string error;
    const auto& rows = set_->Shown().entries;
    // Filter index 1 writes M3U. Any other index writes PLS. Either way, the shown playlist's
    // entries are written in their current order.
    const bool ok = chosen.filterIndex == 1 ? playlist::WriteM3u(file, rows, &error)
                                            : playlist::WritePls(file, rows, &error);
    if (!ok)
        dialogs_->inform(this, QStringLiteral("Can not save the playlist to the file: ") + q(file),
                         q(error));
}

void TPlaylistForm::RemoveMissingClick() {
    if (set_)
        set_->RemoveMissing();
}

void TPlaylistForm::PlayFileClick() {
    if (set_)
        set_->PlayFirstSelected();
}

void TPlaylistForm::ClosePlaylistClick() {
    // The window is repainted only when ClosePlaylist reports that it closed one.
    if (set_ && set_->ClosePlaylist())
        Repaint();
}

void TPlaylistForm::ViewFileInfoClick() {
    if (!set_)
        return;
    // Acts only on the first selected row. When there is no entry for it, nothing happens.
    const playlist::PlaylistEntry* e = set_->Entry(set_->FirstSelected());
    if (!e)
        return;
    // A tag editor still open is asked to close; the new one reads its file off the clipboard.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TForm8") && w->isVisible())
            w->close();
    // An open tag editor is closed even when the new file is then rejected. Files that are not
    // playable, and internet streams, never reach the clipboard.
    if (!media::IsPlayable(e->path) || media::IsInternetStream(e->path))
        return;
    QApplication::clipboard()->setText(q(e->path));
    if (services.showTagInfo)
        services.showTagInfo(services.mainWindow);
}

void TPlaylistForm::OpenContainingFolderClick() {
    if (!set_)
        return;
    const playlist::PlaylistEntry* e = set_->Entry(set_->FirstSelected());
    if (!e)
        return;
    // The session bus is reached only once the user asks for a folder.
    if (!folderOpener_)
        folderOpener_ = new FolderOpener(this);
    if (!folderOpener_->Show(q(e->path)))
        dialogs_->inform(this, QStringLiteral("The file is not on this computer: ") + q(e->path),
                         QString());
}

void TPlaylistForm::CopyToFolderClick() {
    if (!set_)
        return;
    const playlist::PlaylistEntry* e = set_->Entry(set_->FirstSelected());
    if (!e)
        return;
    // The path is kept by value, so the folder dialog's wait does not rely on the entry pointer.
    const std::string source = e->path;
    const QString folder = dialogs_->chooseFolder(this, QStringLiteral("Search files on folder"));
    if (folder.isEmpty())
        return;
    std::string error;
    // Only the Failed outcome shows a message. Any other outcome finishes silently.
    if (CopyFileToFolder(source, folder.toStdString(), &error) == CopyOutcome::Failed)
        dialogs_->inform(this, QStringLiteral("The file could not be copied."), q(error));
}

void TPlaylistForm::RemoveFromHddClick() {
    if (!set_)
        return;
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    std::vector<RowFile> files;
    std::vector<std::string> paths;
    for (int r : rows) {
        // The rows come from selectedRows, so each has an entry.
        files.push_back({r, set_->Entry(r)->path});
        paths.push_back(files.back().path);
    }
    // The confirmation lists at most ten paths. The rest appear only as a count.
    if (!dialogs_->confirm(
            this, QStringLiteral("This function will delete permantly the file you have selected"),
            listed(paths)))
        return;
    const DeleteOutcome outcome = DeleteRowFiles(files);
    // Only rows whose files were really deleted leave the playlist. Rows whose deletion failed
    // stay and are listed afterwards.
    set_->RemoveRows(outcome.deletedRows);
    if (!outcome.failed.empty())
        dialogs_->inform(this, QStringLiteral("These files were not deleted:"),
                         listed(outcome.failed));
}

} // namespace orvel
