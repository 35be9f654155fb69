#include "ConnectionGate.h"

#include <QTcpSocket>

#include <memory>

ConnectionGate::ConnectionGate(Clock clock, QObject *parent) : QTcpServer(parent), m_clock(std::move(clock))
{
}

void ConnectionGate::incomingConnection(qintptr handle)
{
    if (m_open < MaxConnections) {
        ++m_open;
        QTcpServer::incomingConnection(handle);
        return;
    }
    QTcpSocket refused;
    if (refused.setSocketDescriptor(handle))
        refused.abort();
}

QTcpSocket *ConnectionGate::nextPendingConnection()
{
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    if (!socket)
        return nullptr;
    m_httpSince.insert(socket, m_clock());
    connect(socket, &QObject::destroyed, this, [this, socket] {
        --m_open;
        m_httpSince.remove(socket);
    });
    // Connected before the HTTP server's own handler, so it sees each arrival before it is read.
    auto received = std::make_shared<qint64>(0);
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
        *received += socket->bytesAvailable();
        if (*received > MaxBytesPerConnection)
            socket->abort();
    });
    return socket;
}

void ConnectionGate::keepOpen(const QHostAddress &peer, quint16 peerPort)
{
    for (auto http = m_httpSince.begin(); http != m_httpSince.end(); ++http) {
        if (http.key()->peerPort() == peerPort && http.key()->peerAddress() == peer) {
            m_httpSince.erase(http);
            return;
        }
    }
}

void ConnectionGate::closeExpired()
{
    const Moment now = m_clock();
    QList<QTcpSocket *> expired;
    for (auto http = m_httpSince.cbegin(); http != m_httpSince.cend(); ++http) {
        if (now - http.value() >= MaxHttpLifetime)
            expired.append(http.key());
    }
    for (QTcpSocket *socket : std::as_const(expired)) {
        m_httpSince.remove(socket);
        socket->abort();
    }
}
