#include "ConnectionGate.h"

#include "PeerNetwork.h"

#include <QTcpSocket>

#include <algorithm>

ConnectionGate::ConnectionGate(Clock clock, QObject *parent) : QTcpServer(parent), m_clock(std::move(clock))
{
}

ConnectionGate::~ConnectionGate()
{
    for (GatedSocket *socket : std::as_const(m_sockets))
        socket->detach();
}

void ConnectionGate::incomingConnection(qintptr handle)
{
    auto *socket = new GatedSocket(*this, now());
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QHostAddress network = peerNetwork(socket->peerAddress());
    const bool networkFull = m_perNetwork.value(network) >= connectionsPerAddress();
    if (networkFull || m_sockets.size() >= MaxConnections) {
        GatedSocket *yielder = yielding(networkFull ? network : QHostAddress());
        if (!yielder) {
            socket->abort();
            delete socket;
            return;
        }
        close(yielder);
    }
    socket->setNetwork(network);
    m_sockets.append(socket);
    ++m_perNetwork[network];
    addPendingConnection(socket);
}

void ConnectionGate::forget(GatedSocket *socket)
{
    if (!m_sockets.removeOne(socket))
        return;
    int &count = m_perNetwork[socket->network()];
    if (--count <= 0)
        m_perNetwork.remove(socket->network());
}

void ConnectionGate::close(GatedSocket *socket)
{
    forget(socket);
    const bool orphan = socket->stage() == GatedSocket::Stage::HandedOver;
    socket->abort();
    // A plain HTTP connection is deleted by the HTTP server and a WebSocket's by its WebSocket;
    // a socket handed over but never made a WebSocket belongs to no one else.
    if (orphan)
        socket->deleteLater();
}

GatedSocket *ConnectionGate::yielding(const QHostAddress &network) const
{
    GatedSocket *found = nullptr;
    for (GatedSocket *socket : m_sockets) {
        if (socket->stage() == GatedSocket::Stage::Member
            || (!network.isNull() && socket->network() != network))
            continue;
        if (!found || std::pair(socket->stage(), socket->since()) < std::pair(found->stage(), found->since()))
            found = socket;
    }
    return found;
}

bool ConnectionGate::makeRoom(GatedSocket *socket, qint64 bytes)
{
    if (socket->bytesToWrite() + bytes > MaxUnsentPerConnection) {
        close(socket);
        return false;
    }
    // Over the bound of all together, the connection that leaves the most unread goes first.
    for (;;) {
        qint64 unsent = bytes;
        GatedSocket *greediest = socket;
        qint64 most = socket->bytesToWrite() + bytes;
        for (GatedSocket *http : std::as_const(m_sockets)) {
            if (http->stage() != GatedSocket::Stage::Requesting)
                continue;
            unsent += http->bytesToWrite();
            if (http->bytesToWrite() > most) {
                greediest = http;
                most = http->bytesToWrite();
            }
        }
        if (unsent <= MaxUnsentInAll)
            return true;
        close(greediest);
        if (greediest == socket)
            return false;
    }
}

void ConnectionGate::markWebSocket(const QHostAddress &peer, quint16 peerPort, bool member)
{
    for (GatedSocket *socket : std::as_const(m_sockets)) {
        if (socket->peerPort() == peerPort && socket->peerAddress() == peer) {
            socket->setStage(member ? GatedSocket::Stage::Member : GatedSocket::Stage::WebSocket, now());
            socket->guardInput();
            return;
        }
    }
}

void ConnectionGate::closeExpired()
{
    const Moment moment = now();
    QList<GatedSocket *> expired;
    for (GatedSocket *socket : std::as_const(m_sockets)) {
        socket->guardInput();
        const bool waiting = socket->stage() == GatedSocket::Stage::Requesting
            || socket->stage() == GatedSocket::Stage::HandedOver;
        if (waiting && moment - socket->since() >= RequestTimeout)
            expired.append(socket);
    }
    for (GatedSocket *socket : std::as_const(expired))
        close(socket);
}
