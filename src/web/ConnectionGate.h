#pragma once

#include "GatedSocket.h"
#include "SteadyClock.h"

#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QWebSocketServer>

// The listening socket of the web server: it keeps the number of open connections, those of one
// address and what each of them may send and leave unread within bounds, so that a flood from one
// device leaves the room's students their places and the teacher's computer its memory. When
// every place is taken, a newcomer takes the place of a connection that is not a student's yet
// (one still waiting for its request first, the oldest first), so a page load always gets in.
//
// It reads the head of each connection's first request itself and hands a request for the page's
// WebSocket to its own WebSocket server, everything else to the HTTP server (as pending
// connections). Qt's HTTP server, when it hands a socket over itself, drops every connection of
// the socket, and with them the gate's count of what arrives.
class ConnectionGate : public QTcpServer
{
    Q_OBJECT

public:
    // At most this many connections are open at once.
    static constexpr int MaxConnections = 256;
    // Where the page opens its WebSocket; no other path is upgraded.
    static const char *const WebSocketPath;
    // The head of a request longer than this is not a browser's request for the page.
    static constexpr qint64 MaxRequestHeadBytes = qint64(8) << 10;
    // A connection that sends more than this, requests and messages together, over its whole life
    // is closed. A page sends a few short requests and short messages, so it never comes near; a
    // page whose connection is closed simply connects again.
    static constexpr qint64 MaxBytesPerConnection = 1 << 20;
    // A connection must bring the head of its first request within this time of opening, a plain
    // HTTP one each further request within it of the previous one, and a handed-over one must
    // become a WebSocket within it: a browser sends its request at once, and trickling
    // connections must not hold the places of the room.
    static constexpr std::chrono::seconds RequestTimeout { 5 };
    // One address may hold this many connections for each place of the room, and a few more: a
    // room behind one NAT address is one address, and each of its browsers has its WebSocket and
    // opens a few connections for the page.
    static constexpr int ConnectionsPerPlace = 4;
    static constexpr int SpareConnectionsPerAddress = 8;
    // Answers that a plain HTTP connection leaves unread, each and all together: the page's files
    // are a few tens of KiB, so only a client that asks and never reads comes near.
    static constexpr qint64 MaxUnsentPerConnection = 1 << 20;
    static constexpr qint64 MaxUnsentInAll = 16 << 20;

    explicit ConnectionGate(Clock clock, QObject *parent = nullptr);
    ~ConnectionGate() override;

    Moment now() const { return m_clock(); }
    // Where the pages' WebSockets come from once their handshake is done.
    QWebSocketServer &webSockets() { return m_webSockets; }
    int openConnections() const { return int(m_sockets.size()); }
    // The places of the room ("Мест для учащихся"), which set how many connections one address may
    // hold.
    void setPlaces(int places) { m_places = places; }
    int connectionsPerAddress() const { return ConnectionsPerPlace * m_places + SpareConnectionsPerAddress; }

    // The connection from that peer is a page's WebSocket now (member: of a student's session,
    // whose place is never given to a newcomer).
    void markWebSocket(const QHostAddress &peer, quint16 peerPort, bool member);
    // Closes the connections that took too long for their request or their handshake.
    void closeExpired();

protected:
    void incomingConnection(qintptr handle) override;

private:
    friend class GatedSocket;
    void forget(GatedSocket *socket);
    // Hands the connection on once the head of its first request is there.
    void route(GatedSocket *socket);
    bool makeRoom(GatedSocket *socket, qint64 bytes);
    // The connection that gives up its place to a newcomer of that network (any network when
    // null), or nothing when every one is a student's.
    GatedSocket *yielding(const QHostAddress &network) const;
    void close(GatedSocket *socket);
    static bool ownerless(const GatedSocket *socket);

    Clock m_clock;
    QWebSocketServer m_webSockets;
    int m_places = 3; // as the remote window starts
    QList<GatedSocket *> m_sockets; // open and not closed by the gate
    QHash<QHostAddress, int> m_perNetwork;
};
