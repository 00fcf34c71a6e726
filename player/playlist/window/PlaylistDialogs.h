#pragma once
// The dialogs the playlist window asks its questions with: file and folder choosers, the Yes/No
// question and error reports. The window holds them behind this interface so that its actions
// can be driven without modal dialogs (tests answer through a subclass).
#include <QString>
#include <QStringList>

class QWidget;

namespace orvel {

// The Add Files dialog's filter, in the Windows "description|patterns|..." form.
extern const char* const kMediaFilesFilter;
// Open Playlist(s) and Save Playlist filters.
extern const char* const kOpenPlaylistFilter;
extern const char* const kSavePlaylistFilter;

// A Windows-style filter ("Text|*.a;*.b;|Other|*.c") in Qt's form ("Text (*.a *.b);;Other (*.c)").
// Empty patterns are dropped; a pair without patterns is left out; ";;" in a description becomes
// ";" (Qt separates entries by it).
QString QtFileFilter(const QString& windowsFilter);

// A file chosen in a playlist file dialog, and which of the filter's entries was chosen
// (0 for the first: PLS, 1: M3U).
struct ChosenPlaylistFile {
    QString file;
    int filterIndex = 0;
};

// The name with the extension of the chosen filter (".pls" for 0, ".m3u" for 1): an extension
// of another kind is replaced, a name without one gets it.
QString WithPlaylistExtension(const QString& file, int filterIndex);

class PlaylistDialogs {
public:
    virtual ~PlaylistDialogs() = default;
    // Add Files: several media files; empty when cancelled.
    virtual QStringList chooseMediaFiles(QWidget* parent);
    // A folder chooser with `title`; empty when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& title);
    // Open Playlist(s); an empty file when cancelled.
    virtual ChosenPlaylistFile choosePlaylistToOpen(QWidget* parent);
    // Save Playlist, titled "Save playlist..."; an empty file when cancelled.
    virtual ChosenPlaylistFile choosePlaylistToSave(QWidget* parent);
    // A Yes/No question; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& text, const QString& details);
    // An error or notice with an OK button.
    virtual void inform(QWidget* parent, const QString& text, const QString& details);
};

} // namespace orvel
