/*
 * Show checks the path, then sends one asynchronous ShowItems call on the bus with the file's URL.
 * A watcher owned by the opener receives the answer. An error answer, a timeout or a disconnected
 * bus all end in fallback, which opens the file's folder through the injected opener and emits
 * `shown(false, ok)`. A successful answer emits `shown(true, true)`.
 */
#include "playlist/window/FolderOpener.h"

#include "playlist/window/FileActions.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace orvel {

namespace {

// A file manager that gives no answer within five seconds ends in the error branch, and so in the
// fallback.
constexpr int kFileManagerTimeoutMs = 5000;

} // namespace

FolderOpener::FolderOpener(QObject* parent)
    : FolderOpener(QDBusConnection::sessionBus(), &QDesktopServices::openUrl, parent) {}

FolderOpener::FolderOpener(const QDBusConnection& bus, OpenUrl openFolder, QObject* parent)
    : QObject(parent), bus_(bus), openFolder_(std::move(openFolder)) {}

bool FolderOpener::Show(const QString& path) {
    if (!IsExistingLocalFile(path.toStdString()))
        return false;
    // Without a bus connection the fallback runs at once, so `shown` is emitted before Show
    // returns.
    if (!bus_.isConnected()) {
        fallback(path);
        return true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id. Here the list holds one encoded file URL
    // and the id is empty.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kFileManagerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher* w) {
                // deleteLater rather than delete, because the watcher is still emitting this
                // signal.
                w->deleteLater();
                if (w->isError()) {
                    fallback(path);
                    return;
                }
                emit shown(true, true);
            });
    return true;
}

void FolderOpener::fallback(const QString& path) {
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    const bool ok = openFolder_ && openFolder_(folder);
    emit shown(false, ok);
}

} // namespace orvel
