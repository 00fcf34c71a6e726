#pragma once
// "Open Containing Folder": asks the desktop's file manager to show a file selected in its
// folder (org.freedesktop.FileManager1.ShowItems on the session bus). When no file manager
// answers, the folder is opened with its default application instead. The path travels as one
// URL argument; no shell or command line is ever involved.
#include <functional>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

namespace orvel {

class FolderOpener : public QObject {
    Q_OBJECT
public:
    using OpenUrl = std::function<bool(const QUrl&)>;

    // The session bus and QDesktopServices::openUrl.
    explicit FolderOpener(QObject* parent = nullptr);
    // Another bus and fallback (tests).
    FolderOpener(const QDBusConnection& bus, OpenUrl openFolder, QObject* parent = nullptr);

    // Shows `path`, an existing local file, in its folder. Returns at once; the file manager's
    // answer arrives later. False when `path` is not an existing local file (nothing happens).
    bool Show(const QString& path);

signals:
    // After each Show: whether the file manager took the request or the folder was opened (or
    // failed to open) by the fallback.
    void shown(bool byFileManager, bool ok);

private:
    void fallback(const QString& path);

    QDBusConnection bus_;
    OpenUrl openFolder_;
};

} // namespace orvel
