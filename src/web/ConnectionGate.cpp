#include "ConnectionGate.h"

#include <QTcpSocket>

#include <memory>

ConnectionGate::ConnectionGate(QObject *parent) : QTcpServer(parent) { }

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
    connect(socket, &QObject::destroyed, this, [this] { --m_open; });
    // Connected before the HTTP server's own handler, so it sees each arrival before it is read.
    auto received = std::make_shared<qint64>(0);
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
        *received += socket->bytesAvailable();
        if (*received > MaxBytesPerConnection)
            socket->abort();
    });
    return socket;
}
