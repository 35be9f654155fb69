/*
 * Takes in connections, finds each one a place and passes it to the reader that its first request
 * calls for. A socket starts in Arriving; route moves it on once the blank line after the request
 * head is there. m_sockets and m_perNetwork must change together, so incomingConnection alone adds
 * to them and forget alone takes away. close drops the entry before it aborts the socket, so the
 * counts are already right for whoever needed the room.
 */
#include "ConnectionGate.h"

#include "PeerNetwork.h"

#include <QTcpSocket>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Whether the head of a request asks for the page's WebSocket.
bool asksForWebSocket(const QByteArray &head)
{
    // The space after the path ends it, so a longer one such as /ws2 does not match.
    const QByteArray line = QByteArray("GET ") + ConnectionGate::WebSocketPath + ' ';
    if (!head.startsWith(line))
        return false;
    for (const QByteArray &header : head.split('\n')) {
        // Trimming also takes off the carriage return that splitting at line feeds leaves behind.
        const QByteArray field = header.trimmed().toLower();
        if (field.startsWith("upgrade:") && field.mid(8).trimmed() == "websocket")
            return true;
    }
    return false;
}

} // namespace

const char *const ConnectionGate::WebSocketPath = "/ws";

ConnectionGate::ConnectionGate(Clock clock, QObject *parent)
    : QTcpServer(parent), m_clock(std::move(clock)), m_webSockets(u"Ozmel"_s, QWebSocketServer::NonSecureMode)
{
}

ConnectionGate::~ConnectionGate()
{
    // A socket's destructor calls forget on its gate. The sockets are the gate's children, which
    // QObject deletes only after m_sockets is gone, so the listed ones must let go of the gate
    // first.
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
        // When the network is at its own limit, only one of its own connections will do: closing
        // another network's would not lower this count. With 3 places the limit is 4 * 3 + 8 = 20.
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
    connect(socket, &QIODevice::readyRead, this, [this, socket] { route(socket); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
        if (ownerless(socket)) {
            forget(socket);
            socket->deleteLater();
        }
    });
}

bool ConnectionGate::ownerless(const GatedSocket *socket)
{
    // A plain HTTP connection is deleted by the HTTP server and a WebSocket's by its WebSocket;
    // one that never got that far, or whose handshake failed, belongs to no one else.
    return socket->stage() == GatedSocket::Stage::Arriving
        || socket->stage() == GatedSocket::Stage::HandedOver;
}

void ConnectionGate::route(GatedSocket *socket)
{
    // countArrivals runs first on the same signal and may just have aborted the socket.
    if (socket->stage() != GatedSocket::Stage::Arriving || !socket->isOpen())
        return;
    // Peeking leaves the bytes in the socket, so the next reader still gets the whole request.
    const QByteArray head = socket->peek(MaxRequestHeadBytes);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() >= MaxRequestHeadBytes)
            close(socket);
        return;
    }
    // Only the gate's own connection goes; the socket's countArrivals must go on counting.
    disconnect(socket, &QIODevice::readyRead, this, nullptr);
    if (asksForWebSocket(head.left(end))) {
        socket->setStage(GatedSocket::Stage::HandedOver, now());
        m_webSockets.handleConnection(socket);
    } else {
        socket->setStage(GatedSocket::Stage::Requesting, now());
        addPendingConnection(socket);
    }
    // The new reader has not seen what waits.
    QMetaObject::invokeMethod(socket, &QIODevice::readyRead, Qt::QueuedConnection);
}

void ConnectionGate::forget(GatedSocket *socket)
{
    // A socket can come here twice, from close and again from its destructor, or without ever
    // having been listed; its network must be counted down just once.
    if (!m_sockets.removeOne(socket))
        return;
    int &count = m_perNetwork[socket->network()];
    if (--count <= 0)
        m_perNetwork.remove(socket->network());
}

void ConnectionGate::close(GatedSocket *socket)
{
    forget(socket);
    const bool deleteHere = ownerless(socket);
    socket->abort();
    if (deleteHere)
        socket->deleteLater();
}

GatedSocket *ConnectionGate::yielding(const QHostAddress &network) const
{
    GatedSocket *found = nullptr;
    for (GatedSocket *socket : m_sockets) {
        if (socket->stage() == GatedSocket::Stage::Member
            || (!network.isNull() && socket->network() != network))
            continue;
        // The stage decides first and the time only within a stage: a connection still Arriving
        // yields before one in Requesting that has waited longer.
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
        // Every round adds up afresh, since close takes a socket off the list. With 16 others at 1
        // MiB each and 100 KiB to send, the sum is over 16 MiB; closing one of them leaves 15 MiB
        // and 100 KiB, which fits.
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
            return;
        }
    }
}

void ConnectionGate::closeExpired()
{
    const Moment moment = now();
    // Gathered first, because close removes from m_sockets and would upset a loop running over it.
    QList<GatedSocket *> expired;
    for (GatedSocket *socket : std::as_const(m_sockets)) {
        const bool waiting = socket->stage() < GatedSocket::Stage::WebSocket;
        if (waiting && moment - socket->since() >= RequestTimeout)
            expired.append(socket);
    }
    for (GatedSocket *socket : std::as_const(expired))
        close(socket);
}
