#include "RemoteConnection.h"

#include "FrameReceiver.h"
#include "RemoteProtocol.h"

#include <QPointer>
#include <QTcpSocket>

TRemoteConnection::TRemoteConnection(QTcpSocket *socket, qint32 clientIndex, TMoment now, QObject *parent)
    : QObject(parent), m_socket(socket)
{
    m_socket->setParent(this);
    m_data.ClientIndex = clientIndex;
    m_data.LastSeen = now;
    // Queued: a handler that runs a nested event loop must still see this connection's next frames,
    // and the socket does not announce new data while its readyRead emission is on the stack.
    connect(
        m_socket, &QTcpSocket::readyRead, this, &TRemoteConnection::ReceiveAvailable, Qt::QueuedConnection);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TRemoteConnection::OnSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &TRemoteConnection::OnDisconnected);
}

void TRemoteConnection::Send(const QByteArray &frame)
{
    // A socket that is no longer connected belongs to a peer that has closed and whose last frames
    // are being handled: its leaving follows, and a reply that cannot go out is no error of it.
    if (m_closing || m_gone || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_socket->write(frame) != frame.size()) {
        const int code = m_socket->error();
        QMetaObject::invokeMethod(
            this, [this, code] { Fail(code); }, Qt::QueuedConnection);
    }
}

void TRemoteConnection::Shutdown()
{
    m_closing = true;
    m_gone = true;
    m_socket->disconnect(this);
    m_socket->abort();
}

void TRemoteConnection::ReceiveAvailable()
{
    if (m_closing || m_gone)
        return;
    const QPointer<TRemoteConnection> self(this);
    const TReceiveOutcome outcome = ReceiveFrames(m_data, *m_socket, [this, &self](QByteArray body) {
        Q_EMIT FrameReceived(body);
        return !self.isNull() && !m_gone && !m_closing;
    });
    if (outcome == TReceiveOutcome::Malformed)
        Fail(MalformedFrameError);
    else if (outcome == TReceiveOutcome::ReadFailed)
        Fail(m_socket->error());
}

void TRemoteConnection::OnSocketError(QAbstractSocket::SocketError error)
{
    // A peer that closes its side is an ordinary disconnection, not a client's error.
    if (error != QAbstractSocket::RemoteHostClosedError)
        Fail(error);
}

void TRemoteConnection::OnDisconnected()
{
    if (m_gone)
        return;
    // Frames the peer sent just before closing are still handled.
    const QPointer<TRemoteConnection> self(this);
    ReceiveAvailable();
    if (self.isNull() || m_gone)
        return;
    m_gone = true;
    Q_EMIT Gone();
}

void TRemoteConnection::Fail(int code)
{
    if (m_closing || m_gone)
        return;
    m_closing = true;
    const QPointer<TRemoteConnection> self(this);
    Q_EMIT ErrorOccurred(code);
    if (self.isNull())
        return;
    m_socket->abort();
    // abort() announces the disconnection only for a socket that was still connected.
    if (!m_gone) {
        m_gone = true;
        Q_EMIT Gone();
    }
}
