/*
 * Each file dialog gets its filter by converting a Windows-style string with QtFileFilter. The
 * playlist choosers also map the entry the user picked back to its index, which
 * WithPlaylistExtension turns into ".pls" or ".m3u". The message boxes take their title from the
 * application's display name.
 */
#include "playlist/window/PlaylistDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace orvel {

const char* const kMediaFilesFilter =
    "All media types|*.mp2;*.mp3;*.mp1;*.ogg;*.cda;*.ape;*.mac;*.avi;*mpeg;*.mpg;*.wmv;*.xvid;"
    "*.divx;*.oga;*.mp4;*.wav;*.wma;|Windows Audio(*.wav;*.wma)|*.wav;*.wma;|Ogg Files(*.ogg;"
    "*.oga)|*.ogg;*.oga;|Audio CD(*.cda)|*.cda;|Monkey's Audio(*.ape;*.mac)|*.ape;*.mac;|Free "
    "Lossless Audio Codec(*.flaac)|*.flaac;|Midi Files(*.midi;*.mid);|*.midi;*.mid;|Video "
    "Files(*.avi;*mpeg;*.mpg;*.wmv;*.xvid;;*.mov;*.flv;*.divx)|*.avi;*mpeg;*.mpg;*.mov;*.flv;"
    "*.wmv;*.xvid;*.divx;|Mpeg Audio(*.mp2;*.mp3;*.mp1;*.mp4)|*.mp2;*.mp3;*.mp1;*.mp4;";
const char* const kOpenPlaylistFilter = "PLS Files|*.pls|M3U Files|*.m3u";
const char* const kSavePlaylistFilter = "PLS File|*.pls|M3U File|*.m3u";

namespace {

QString dialogTitle() {
    const QString name = QApplication::applicationDisplayName();
    // Used when the application has no display name set.
    return name.isEmpty() ? QStringLiteral("Orvel Media Player") : name;
}

// The chosen filter's position in a Qt filter list.
int filterIndex(const QString& qtFilter, const QString& chosen) {
    // The chosen text must equal one ";;"-separated entry exactly. A cancelled dialog leaves it
    // empty, so indexOf gives -1, which becomes 0, the first entry (PLS).
    const int i = static_cast<int>(qtFilter.split(QStringLiteral(";;")).indexOf(chosen));
    return i < 0 ? 0 : i;
}

} // namespace

QString QtFileFilter(const QString& windowsFilter) {
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QStringList out;
    // Walks description/pattern pairs; a last description without a pattern part is ignored.
    // Example: "Ogg|*.ogg; *.oga;" splits into "Ogg" and "*.ogg; *.oga;". At i=0 this yields "Ogg
    // (*.ogg *.oga)"; at i=2 the loop stops because 3 is not below 2.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        // A blank pattern such as the one in "; ;" is non-empty before trimming, so SkipEmptyParts
        // keeps it. It only becomes empty after the trim, and is removed here.
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            continue;
        // ";;" separates Qt's entries, so a description cannot hold it.
        QString description = parts[i].trimmed();
        // This loops until no ";;" is left, because one replace pass turns ";;;" into ";;".
        while (description.contains(QStringLiteral(";;")))
            description.replace(QStringLiteral(";;"), QStringLiteral(";"));
        out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QString WithPlaylistExtension(const QString& file, int filterIndex) {
    // Any index other than 1 means PLS.
    const QString ext = filterIndex == 1 ? QStringLiteral(".m3u") : QStringLiteral(".pls");
    const QFileInfo info(file);
    const QString suffix = info.suffix().toLower();
    // The suffix is compared in lowercase, so "List.PLS" with index 0 is returned unchanged.
    if (QLatin1Char('.') + suffix == ext)
        return file;
    if (suffix == QLatin1String("pls") || suffix == QLatin1String("m3u"))
        return file.left(file.size() - suffix.size() - 1) + ext;
    return file + ext;
}

QStringList PlaylistDialogs::chooseMediaFiles(QWidget* parent) {
    return QFileDialog::getOpenFileNames(parent, QString(), QString(),
                                         QtFileFilter(QString::fromUtf8(kMediaFilesFilter)));
}

QString PlaylistDialogs::chooseFolder(QWidget* parent, const QString& title) {
    // The chooser opens in the home folder.
    return QFileDialog::getExistingDirectory(parent, title, QDir::homePath());
}

ChosenPlaylistFile PlaylistDialogs::choosePlaylistToOpen(QWidget* parent) {
    const QString filter = QtFileFilter(QString::fromUtf8(kOpenPlaylistFilter));
    QString chosen;
    ChosenPlaylistFile out;
    // A cancel leaves `file` empty, and filterIndex then resolves to 0.
    out.file = QFileDialog::getOpenFileName(parent, QString(), QString(), filter, &chosen);
    out.filterIndex = filterIndex(filter, chosen);
    return out;
}

ChosenPlaylistFile PlaylistDialogs::choosePlaylistToSave(QWidget* parent) {
    const QString filter = QtFileFilter(QString::fromUtf8(kSavePlaylistFilter));
    QString chosen;
    ChosenPlaylistFile out;
    out.file = QFileDialog::getSaveFileName(parent, QStringLiteral("Save playlist..."), QString(),
                                            filter, &chosen);
    out.filterIndex = filterIndex(filter, chosen);
    return out;
}

bool PlaylistDialogs::confirm(QWidget* parent, const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Question, dialogTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    // With No as the default button, pressing Enter answers No.
    box.setDefaultButton(QMessageBox::No);
    if (!details.isEmpty())
        box.setInformativeText(details);
    return box.exec() == QMessageBox::Yes;
}

void PlaylistDialogs::inform(QWidget* parent, const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Warning, dialogTitle(), text, QMessageBox::Ok, parent);
    if (!details.isEmpty())
        box.setInformativeText(details);
    box.exec();
}

} // namespace orvel
