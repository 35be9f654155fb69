#include "GatedSocket.h"

#include "ConnectionGate.h"

GatedSocket::GatedSocket(ConnectionGate &gate, Moment now) : QTcpSocket(&gate), m_gate(&gate), m_since(now)
{
    guardInput();
}

GatedSocket::~GatedSocket()
{
    if (m_gate)
        m_gate->forget(this);
}

void GatedSocket::setStage(Stage stage, Moment now)
{
    m_stage = stage;
    m_since = now;
}

void GatedSocket::requestReceived()
{
    if (m_gate)
        setStage(Stage::Requesting, m_gate->now());
}

void GatedSocket::handOver()
{
    if (m_gate)
        setStage(Stage::HandedOver, m_gate->now());
}

bool GatedSocket::makeRoom(qint64 bytes)
{
    return m_gate && m_gate->makeRoom(this, bytes);
}

void GatedSocket::guardInput()
{
    if (m_inputGuard)
        return;
    // What waits unread when it is announced: a request trickled into a transaction is counted
    // once, a pipelined request once for every one answered before it, which only hastens the end
    // of a client that never waits for its answers.
    m_inputGuard = connect(this, &QIODevice::readyRead, this, [this] {
        m_received += bytesAvailable();
        if (m_received > ConnectionGate::MaxBytesPerConnection)
            abort();
    });
}
