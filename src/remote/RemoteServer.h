#pragma once

#include "RemoteProtocol.h"
#include "SocketData.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class TRemoteConnection;

// The server the student programs connect to. It keeps the connections in connection order, each
// with its record (ClientIndex is the place in that order and is renumbered when an earlier
// connection goes), hands out every complete frame and sends the administrator's frames. Only the
// first maxServedClients connections are served; what that means is up to the caller.
class TRemoteServer : public QObject
{
    Q_OBJECT

public:
    explicit TRemoteServer(
        int maxServedClients = MaxServedClients, TClock clock = SteadyNow, QObject *parent = nullptr);
    // Closes every connection without any further signal.
    ~TRemoteServer() override;

    // Throws std::runtime_error with the reason when the port cannot be listened on.
    void Listen(const QHostAddress &address = QHostAddress::Any, quint16 port = RemotePort);
    quint16 ServerPort() const;

    TMoment Now() const { return m_clock(); }

    int ConnectionCount() const { return int(m_connections.size()); }
    int MaxServed() const { return m_maxServed; }
    // The served connections are those with an index below this.
    int ServedCount() const;

    TSocketData &SocketData(int index);
    TRemoteConnection *Connection(int index) const { return m_connections.at(index); }
    // -1 once the connection has gone.
    int IndexOf(const TRemoteConnection *connection) const;

    void SendCode(int index, qint32 code);
    // Composes the rmTest frame once; every SendTest sends that same block, so a large test is
    // neither written again nor held once per client while it goes out.
    void SetTest(const TozmTest &test);
    void SendTest(int index);
    // Sends rmStart with the limit, unless this connection has been started before.
    void StartClient(int index, quint16 totalSeconds);
    // rmStop to every connection, served or not, in connection order.
    void SendStopAll();

Q_SIGNALS:
    // The new connection is already last in connection order.
    void ClientConnected(int index);
    void FrameReceived(int index, const QByteArray &body);
    // From this signal on the connection no longer counts in connection order.
    void ClientDisconnected(int index);
    // The connection is closed right after this signal; ClientDisconnected follows.
    void ClientError(int index, int code);
    // rmStart has just been sent to the client.
    void ClientStarted(int index);

private:
    void AcceptPending();
    void Remove(TRemoteConnection *connection);

    QTcpServer *m_listener;
    QList<TRemoteConnection *> m_connections;
    QByteArray m_testFrame;
    const int m_maxServed;
    const TClock m_clock;
};
