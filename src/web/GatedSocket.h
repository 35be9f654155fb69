#pragma once

#include "SteadyClock.h"

#include <QHostAddress>
#include <QTcpSocket>

class ConnectionGate;

// One connection of the web server as its gate keeps it: where it stands, since when, and how much
// it has sent over its whole life. It frees its place in the gate when it is destroyed, whoever
// destroys it, and it counts what arrives before anyone else reads it; no one else ever drops
// that count, since the gate itself hands a page's WebSocket to the WebSocket server.
class GatedSocket : public QTcpSocket
{
    Q_OBJECT

public:
    // In the order in which connections give up their places to newcomers; a member never does.
    enum class Stage {
        Arriving, // the head of the first request is not all there yet
        Requesting, // served by the HTTP server, which waits for its next request
        HandedOver, // in the WebSocket handshake
        WebSocket, // a page's WebSocket
        Member, // the WebSocket of a session that goes on
    };

    GatedSocket(ConnectionGate &gate, Moment now);
    ~GatedSocket() override;

    Stage stage() const { return m_stage; }
    Moment since() const { return m_since; }
    void setStage(Stage stage, Moment now);
    // peerNetwork() of the peer; set by the gate once the connection is open.
    const QHostAddress &network() const { return m_network; }
    void setNetwork(const QHostAddress &network) { m_network = network; }

    // A whole request has been read; the next one has as little time as the first, since a kept
    // connection is one of many a browser opens and opens again.
    void requestReceived();
    // Whether `bytes` more may be queued for sending; when not, the connection is closed.
    bool makeRoom(qint64 bytes);
    // The gate is going away before its sockets.
    void detach() { m_gate = nullptr; }

private:
    void countArrivals();

    ConnectionGate *m_gate;
    Stage m_stage = Stage::Arriving;
    Moment m_since;
    QHostAddress m_network;
    qint64 m_received = 0;
    // While the head of the first request arrives, the gate only peeks at it: what waits has been
    // counted. Once it is handed on, the reader takes all that waits each time; what the HTTP server
    // leaves of pipelined requests is counted again, which only hastens the end of a client that
    // never waits for its answers.
    qint64 m_counted = 0;
};
