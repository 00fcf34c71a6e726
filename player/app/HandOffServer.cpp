/*
 * Runs the player's side of the hand-off. It listens on the local socket, drops connections from
 * other users, and turns each connection's incoming bytes into records for the HandOffTarget. Each
 * argument is answered with the target's result as four little-endian bytes; the restore request
 * is passed on and then closes the connection.
 */
#include "app/HandOffServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>
#include <sys/socket.h>
#include <unistd.h>

namespace orvel {
namespace {

bool sameUser(const QLocalSocket* socket) {
    ucred peer{};
    socklen_t len = sizeof peer;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    // The same peer-credential check the sender makes, here applied to the connecting process.
    return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 &&
           peer.uid == geteuid();
}

} // namespace

HandOffServer::HandOffServer(HandOffTarget& target, QObject* parent)
    : QObject(parent), target_(target) {}

HandOffServer::~HandOffServer() = default;

bool HandOffServer::listen(const std::string& socketPath, std::string* error) {
    delete server_;
    server_ = new QLocalServer(this);
    // UserAccessOption limits access to the socket file to the owning user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(socketPath);
    // Removes a socket file left by an earlier run, which would otherwise make listen fail.
    QLocalServer::removeServer(name);
    if (!server_->listen(name)) {
        if (error)
            *error = server_->errorString().toStdString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &HandOffServer::acceptConnections);
    return true;
}

void HandOffServer::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The socket deletes itself once the peer disconnects, whichever path it takes below.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Bytes that arrived before readyRead was connected would otherwise wait for the next
        // signal.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void HandOffServer::readFrom(QLocalSocket* socket) {
    // A handler may run a nested event loop (a message box); records arriving meanwhile wait in
    // the buffer and are taken in order by the outer call.
    QByteArray buffered = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffered);
    // A call made while an outer call is still handling a record only appends bytes; the outer
    // loop takes the new records.
    if (socket->property("busy").toBool())
        return;
    socket->setProperty("busy", true);
    HandOffRecord record;
    for (;;) {
        // Read again on each pass because a nested call may have added bytes while the handler
        // ran.
        std::string buffer = socket->property("buffer").toByteArray().toStdString();
        const TakeResult taken = takeHandOffRecord(buffer, record);
        socket->setProperty("buffer", QByteArray::fromStdString(buffer));
        if (taken == TakeResult::NeedMore)
            break;
        if (taken == TakeResult::Invalid) {
            // A malformed header ends the connection.
            socket->abort();
            break;
        }
        if (record.kind == HandOffKind::Argument) {
            // Empty data is ignored; the sender still gets its reply.
            const qint32 result = record.text.empty() ? 0 : target_.handOverArgument(record.text);
            char reply[4];
            for (int i = 0; i < 4; ++i)
                reply[i] = static_cast<char>((static_cast<quint32>(result) >> (8 * i)) & 0xFF);
            socket->write(reply, 4);
            socket->flush();
        } else {
            target_.restoreRequest();
            // The sender waits for this close to know its request was read.
            socket->disconnectFromServer();
            break;
        }
    }
    socket->setProperty("busy", false);
}

} // namespace orvel
