#pragma once

#include "RemoteProtocol.h"
#include "SocketData.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class FrameBudget;
class QTcpServer;
class RemoteConnection;

// The server the student programs connect to. It keeps the connections in connection order, each
// with its record (ClientIndex is the place in that order and is renumbered when an earlier
// connection goes), hands out every complete frame and sends the administrator's frames. Only the
// first maxServedClients connections are served; what that means is up to the caller.
class RemoteServer : public QObject
{
    Q_OBJECT

public:
    explicit RemoteServer(
        int maxServedClients = MaxServedClients, Clock clock = steadyNow, QObject *parent = nullptr);
    // Closes every connection without any further signal.
    ~RemoteServer() override;

    // Why the port cannot be listened on, or nothing when it is.
    [[nodiscard]] std::optional<QString> listen(
        const QHostAddress &address = QHostAddress::Any, quint16 port = RemotePort);
    quint16 serverPort() const;

    Moment now() const { return m_clock(); }

    // Connections beyond this are closed as soon as they are accepted.
    void setMaxOpenConnections(int count) { m_maxOpen = count; }

    int connectionCount() const { return int(m_connections.size()); }
    int maxServed() const { return m_maxServed; }
    // A connection that comes within the served ones is served from its next frame on.
    void setMaxServed(int count) { m_maxServed = count; }
    // The served connections are those with an index below this.
    int servedCount() const;

    TSocketData &socketData(int index);
    RemoteConnection *connection(int index) const { return m_connections.at(index).get(); }
    // -1 once the connection has gone.
    int indexOf(const RemoteConnection *connection) const;
    // A frame of this connection is being handled, so it is not read meanwhile.
    bool isHandlingFrame(int index) const;
    // A frame of this connection waits unread for memory (see FrameBudget).
    bool isWaitingForMemory(int index) const;

    // Accepts the name of rmStudentName when it is not empty and the client is served; only a client
    // whose name was accepted may store results.
    bool acceptName(int index, const QByteArray &name);
    bool nameAccepted(int index) const;
    // Closes, as NamelessError, every connection that has sent no name for NamingTime since it came.
    void closeNameless();
    // What the frames coming in on all connections claim together, and the most they may.
    FrameBudget &frameBudget() const { return *m_frameBudget; }

    void SendCode(int index, qint32 code);
    // Composes the rmTest frame once; every SendTest sends that same block, so a large test is
    // neither written again nor held once per client while it goes out. The limits of every
    // connection follow its size: a result may be a few times as long, and a few of these frames may
    // wait unsent for a slow peer.
    void setTest(const TozmTest &test);
    void SendTest(int index);
    // Sends rmStart with the limit (0: none), unless this connection has been started before.
    void StartClient(int index, quint16 limit);
    // rmStop to every connection, served or not, in connection order.
    void SendStopAll();

Q_SIGNALS:
    // The new connection is already last in connection order.
    void clientConnected(int index);
    void frameReceived(int index, const QByteArray &body);
    // From this signal on the connection no longer counts in connection order.
    void clientDisconnected(int index);
    // The connection is closed right after this signal; clientDisconnected follows.
    void clientError(int index, int code);
    // rmStart has just been sent to the client with this limit, 0 for none.
    void clientStarted(int index, quint16 limit);

private:
    void acceptPending();
    void onAcceptError();
    void applyLimits(RemoteConnection *connection) const;
    void remove(RemoteConnection *connection);

    QTcpServer *m_listener;
    // The connections give their frame memory back to the budget as they go, so they go first.
    // Those that count are held here, the gone ones only by their parent until they are deleted.
    const std::unique_ptr<FrameBudget> m_frameBudget;
    std::vector<std::unique_ptr<RemoteConnection>> m_connections;
    QByteArray m_testFrame;
    qint32 m_maxFrameLength = MinFrameLengthLimit;
    qint64 m_maxPendingOutput = MinPendingOutputLimit;
    int m_maxOpen = MaxOpenConnections;
    int m_maxServed;
    const Clock m_clock;
};
