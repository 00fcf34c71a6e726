#pragma once
// The running player's end of the hand-off: a local socket in the private runtime folder that
// takes records only from processes of the same user and passes them to the windows, in order,
// on the user-interface thread.
#include "app/HandOff.h"

#include <QObject>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace orvel {

class HandOffServer : public QObject {
    Q_OBJECT
public:
    explicit HandOffServer(HandOffTarget& target, QObject* parent = nullptr);
    ~HandOffServer() override;

    // Starts listening at `socketPath`, replacing a stale socket file left by a player that
    // ended without cleaning up (the caller holds the instance lock, so none is alive).
    bool listen(const std::string& socketPath, std::string* error = nullptr);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    HandOffTarget& target_;
    QLocalServer* server_ = nullptr;
};

} // namespace orvel
