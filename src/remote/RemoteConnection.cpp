#include "RemoteConnection.h"

#include "FrameBudget.h"
#include "RemoteProtocol.h"

#include <QPointer>
#include <QTcpSocket>
#include <utility>

namespace {

// What the socket holds for a connection that is not being read: beyond it the peer waits.
constexpr qint64 ReadBufferLimit = 1 << 20;

} // namespace

RemoteConnection::RemoteConnection(
    QTcpSocket *socket, qint32 clientIndex, Moment now, FrameBudget &budget, QObject *parent)
    : QObject(parent),
      m_socket(socket),
      m_budget(budget),
      m_connectedAt(now),
      m_maxFrameLength(MinFrameLengthLimit),
      m_maxPendingOutput(MinPendingOutputLimit)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(ReadBufferLimit);
    m_data.ClientIndex = clientIndex;
    m_data.LastSeen = now;
    // Queued: the socket does not announce new data while its readyRead emission is on the stack.
    connect(
        m_socket, &QTcpSocket::readyRead, this, &RemoteConnection::receiveAvailable, Qt::QueuedConnection);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &RemoteConnection::onSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &RemoteConnection::onDisconnected);
    connect(&m_budget, &FrameBudget::freed, this, [this] {
        if (std::exchange(m_waitingForMemory, false))
            QMetaObject::invokeMethod(this, &RemoteConnection::receiveAvailable, Qt::QueuedConnection);
    });
}

void RemoteConnection::send(const QByteArray &frame)
{
    // A socket that is no longer connected belongs to a peer that has closed and whose last frames
    // are being handled: its leaving follows, and a reply that cannot go out is no error of it.
    if (m_closing || m_gone || m_readingStopped || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    int failure = -1;
    if (m_socket->write(frame) != frame.size())
        failure = m_socket->error();
    else if (m_socket->bytesToWrite() > m_maxPendingOutput)
        failure = OutputOverflowError;
    if (failure < 0)
        return;
    m_readingStopped = true;
    QMetaObject::invokeMethod(
        this, [this, failure] { fail(failure); }, Qt::QueuedConnection);
}

void RemoteConnection::shutdown()
{
    m_closing = true;
    m_gone = true;
    m_socket->disconnect(this);
    m_socket->abort();
    giveBackFrameMemory();
}

void RemoteConnection::resumeReading()
{
    m_held = false;
    // From the event loop: the caller may be deep in a handler of another connection.
    QMetaObject::invokeMethod(this, &RemoteConnection::receiveAvailable, Qt::QueuedConnection);
}

void RemoteConnection::receiveAvailable()
{
    if (m_handling || m_held || m_readingStopped || m_closing || m_gone)
        return;
    const QPointer<RemoteConnection> self(this);
    const ReceiveOutcome outcome = receiveFrames(
        m_data, *m_socket, [this](QByteArray body) { return handle(body); }, m_maxFrameLength,
        [this](qint32 length) { return admit(length); });
    if (self.isNull())
        return;
    m_handling = false;
    if (outcome == ReceiveOutcome::Deferred)
        m_waitingForMemory = true;
    else if (outcome == ReceiveOutcome::Malformed)
        fail(MalformedFrameError);
    else if (outcome == ReceiveOutcome::ReadFailed)
        fail(m_socket->error());
    takeUpWaiting();
}

Admission RemoteConnection::admit(qint32 length)
{
    if (!m_nameAccepted && length > MaxNamelessFrameLength)
        return Admission::Refuse;
    if (!m_budget.take(length))
        return Admission::Defer;
    m_frameMemory = length;
    return Admission::Take;
}

void RemoteConnection::giveBackFrameMemory()
{
    m_budget.giveBack(std::exchange(m_frameMemory, 0));
}

bool RemoteConnection::handle(const QByteArray &body)
{
    giveBackFrameMemory();
    const QPointer<RemoteConnection> self(this);
    m_handling = true;
    Q_EMIT frameReceived(body);
    if (self.isNull())
        return false;
    m_handling = false;
    return !m_failureWaiting && !m_held && !m_readingStopped && !m_closing && !m_gone;
}

void RemoteConnection::takeUpWaiting()
{
    if (const std::optional<int> failure = std::exchange(m_failureWaiting, std::nullopt))
        fail(*failure);
    else if (std::exchange(m_disconnectionWaiting, false))
        onDisconnected();
}

void RemoteConnection::onSocketError(QAbstractSocket::SocketError error)
{
    // A peer that closes its side is an ordinary disconnection, not a client's error.
    if (error != QAbstractSocket::RemoteHostClosedError)
        fail(error);
}

void RemoteConnection::onDisconnected()
{
    if (m_gone)
        return;
    if (m_handling) {
        m_disconnectionWaiting = true;
        return;
    }
    // Frames the peer sent just before closing are still handled.
    const QPointer<RemoteConnection> self(this);
    receiveAvailable();
    if (!self.isNull())
        announceGone();
}

void RemoteConnection::fail(int code)
{
    if (m_closing || m_gone)
        return;
    if (m_handling) {
        if (!m_failureWaiting)
            m_failureWaiting = code;
        m_readingStopped = true;
        return;
    }
    m_closing = true;
    const QPointer<RemoteConnection> self(this);
    Q_EMIT errorOccurred(code);
    if (self.isNull())
        return;
    m_socket->abort();
    // abort() announces the disconnection only for a socket that was still connected.
    announceGone();
}

void RemoteConnection::announceGone()
{
    if (m_gone)
        return;
    m_gone = true;
    giveBackFrameMemory();
    Q_EMIT gone();
}
