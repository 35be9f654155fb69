/*
 * Reports a connection's arrivals, requests and end to its gate, and does without the gate once
 * detach has cleared the pointer.
 */
#include "GatedSocket.h"

#include "ConnectionGate.h"

GatedSocket::GatedSocket(ConnectionGate &gate, Moment now) : QTcpSocket(&gate), m_gate(&gate), m_since(now)
{
    // Connected first, so it sees each arrival before it is read.
    connect(this, &QIODevice::readyRead, this, &GatedSocket::countArrivals);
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

bool GatedSocket::makeRoom(qint64 bytes)
{
    return m_gate && m_gate->makeRoom(this, bytes);
}

void GatedSocket::countArrivals()
{
    const qint64 waiting = bytesAvailable();
    // Only growth counts while the head arrives: 300 bytes waiting, then 700, add 300 and 400. The
    // signal route repeats after handing on adds nothing for those same 700.
    m_received += qMax<qint64>(0, waiting - m_counted);
    m_counted = m_stage == Stage::Arriving ? waiting : 0;
    if (m_received > ConnectionGate::MaxBytesPerConnection)
        abort();
}
