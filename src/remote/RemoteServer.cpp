#include "RemoteServer.h"

#include "RemoteConnection.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

using namespace Qt::StringLiterals;

TRemoteServer::TRemoteServer(int maxServedClients, TClock clock, QObject *parent)
    : QObject(parent),
      m_listener(new QTcpServer(this)),
      m_maxServed(maxServedClients),
      m_clock(std::move(clock))
{
    connect(m_listener, &QTcpServer::newConnection, this, &TRemoteServer::AcceptPending);
}

TRemoteServer::~TRemoteServer()
{
    for (TRemoteConnection *connection : std::as_const(m_connections))
        connection->Shutdown();
}

void TRemoteServer::Listen(const QHostAddress &address, quint16 port)
{
    if (!m_listener->listen(address, port)) {
        const QString reason
            = u"Не могу принимать подключения на порту %1: %2"_s.arg(port).arg(m_listener->errorString());
        throw std::runtime_error(reason.toStdString());
    }
}

quint16 TRemoteServer::ServerPort() const
{
    return m_listener->serverPort();
}

int TRemoteServer::ServedCount() const
{
    return qMin(m_maxServed, ConnectionCount());
}

TSocketData &TRemoteServer::SocketData(int index)
{
    return m_connections.at(index)->Data();
}

int TRemoteServer::IndexOf(const TRemoteConnection *connection) const
{
    return int(m_connections.indexOf(connection));
}

void TRemoteServer::SendCode(int index, qint32 code)
{
    m_connections.at(index)->Send(MakeFrame(code));
}

void TRemoteServer::SetTest(const TozmTest &test)
{
    m_testFrame = MakeTestFrame(test);
}

void TRemoteServer::SendTest(int index)
{
    Q_ASSERT(!m_testFrame.isEmpty());
    m_connections.at(index)->Send(m_testFrame);
}

void TRemoteServer::StartClient(int index, quint16 totalSeconds)
{
    TRemoteConnection *connection = m_connections.at(index);
    if (connection->Data().Started)
        return;
    connection->Send(MakeStartFrame(totalSeconds));
    connection->Data().Started = true;
    Q_EMIT ClientStarted(index);
}

void TRemoteServer::SendStopAll()
{
    const QByteArray stop = MakeFrame(rmStop);
    for (TRemoteConnection *connection : std::as_const(m_connections))
        connection->Send(stop);
}

void TRemoteServer::AcceptPending()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        const int index = ConnectionCount();
        auto *connection = new TRemoteConnection(socket, index, m_clock(), this);
        m_connections.append(connection);
        connect(
            connection, &TRemoteConnection::FrameReceived, this, [this, connection](const QByteArray &body) {
                Q_EMIT FrameReceived(connection->Data().ClientIndex, body);
            });
        connect(connection, &TRemoteConnection::ErrorOccurred, this,
            [this, connection](int code) { Q_EMIT ClientError(connection->Data().ClientIndex, code); });
        connect(connection, &TRemoteConnection::Gone, this, [this, connection] { Remove(connection); });
        Q_EMIT ClientConnected(index);
    }
}

void TRemoteServer::Remove(TRemoteConnection *connection)
{
    const int index = IndexOf(connection);
    m_connections.removeAt(index);
    for (int later = index; later < ConnectionCount(); ++later)
        m_connections[later]->Data().ClientIndex = later;
    Q_EMIT ClientDisconnected(index);
    connection->deleteLater();
}
