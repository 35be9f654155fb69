#pragma once

#include "SteadyClock.h"

#include <QHash>
#include <QTcpServer>

// The listening socket of the web server: it keeps the number of open connections and what each
// of them may send within bounds, so that a flood from one device leaves the room's students
// their places and the teacher's computer its memory.
class ConnectionGate : public QTcpServer
{
    Q_OBJECT

public:
    // At most this many connections are open at once; further ones are closed as they come.
    static constexpr int MaxConnections = 256;
    // A connection that sends more than this, requests and messages together, is closed. A page
    // sends a few short requests and short messages, so it never comes near; a page whose
    // connection is closed simply connects again.
    static constexpr qint64 MaxBytesPerConnection = 1 << 20;

    // A connection that has not become a page's WebSocket by then is closed: a page asks for its
    // few files at once, and idle or trickling connections must not hold the places of the room.
    static constexpr std::chrono::seconds MaxHttpLifetime { 30 };

    explicit ConnectionGate(Clock clock, QObject *parent = nullptr);

    int openConnections() const { return m_open; }
    QTcpSocket *nextPendingConnection() override;

    // The connection from that peer is a page's WebSocket now and stays open.
    void keepOpen(const QHostAddress &peer, quint16 peerPort);
    // Closes the plain HTTP connections that have outlived MaxHttpLifetime.
    void closeExpired();

protected:
    void incomingConnection(qintptr handle) override;

private:
    Clock m_clock;
    int m_open = 0; // accepted and not yet destroyed
    QHash<QTcpSocket *, Moment> m_httpSince; // plain HTTP connections, when they were accepted
};
