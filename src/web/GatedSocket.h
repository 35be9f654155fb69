#pragma once

#include "SocketData.h"

#include <QHostAddress>
#include <QTcpSocket>

class ConnectionGate;

// One connection of the web server as its gate keeps it: where it stands (waiting for a request,
// handed over to the WebSocket handshake, a page's WebSocket, the WebSocket of a student's
// session), since when, and how much it has sent. It frees its place in the gate when it is
// destroyed, whoever destroys it, and it guards its input itself: Qt's HTTP server drops every
// connection of a socket when it hands it over to a WebSocket, so the gate puts the guard back
// (guardInput) once the WebSocket has taken the socket and on each of its rounds.
class GatedSocket : public QTcpSocket
{
    Q_OBJECT

public:
    // In the order in which connections give up their places to newcomers; a member never does.
    enum class Stage { Requesting, HandedOver, WebSocket, Member };

    GatedSocket(ConnectionGate &gate, Moment now);
    ~GatedSocket() override;

    Stage stage() const { return m_stage; }
    Moment since() const { return m_since; }
    // peerNetwork() of the peer; set by the gate once the connection is open.
    const QHostAddress &network() const { return m_network; }
    void setNetwork(const QHostAddress &network) { m_network = network; }

    void setStage(Stage stage, Moment now);
    // The next request has as little time as the first: a kept-alive connection is one of many a
    // browser opens and opens again.
    void requestReceived();
    // The request asks for the page's WebSocket; the handshake takes the socket now.
    void handOver();
    // Whether `bytes` more may be queued for sending; when not, the connection is closed.
    bool makeRoom(qint64 bytes);
    // Counts what arrives from now on, unless that is done already.
    void guardInput();
    // The gate is going away before its sockets.
    void detach() { m_gate = nullptr; }

private:
    ConnectionGate *m_gate;
    Stage m_stage = Stage::Requesting;
    Moment m_since;
    QHostAddress m_network;
    qint64 m_received = 0;
    QMetaObject::Connection m_inputGuard;
};
