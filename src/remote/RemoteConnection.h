#pragma once

#include "SocketData.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>

class QTcpSocket;

// One accepted connection with its record: receives its frames and sends frames to it. Owned by
// TRemoteServer; a window that must find a client again after a nested event loop keeps a QPointer
// to it and asks the server for its current index.
class TRemoteConnection : public QObject
{
    Q_OBJECT

public:
    TRemoteConnection(QTcpSocket *socket, qint32 clientIndex, TMoment now, QObject *parent);

    TSocketData &Data() { return m_data; }
    const TSocketData &Data() const { return m_data; }

    // Queues the whole frame for sending; frames leave in the order of the calls. A failure is
    // reported from the event loop, so that the caller's indexes stay valid until it returns.
    // A peer that has closed is sent nothing: its disconnection follows.
    void Send(const QByteArray &frame);
    // Closes the connection without any further signal.
    void Shutdown();

Q_SIGNALS:
    void FrameReceived(const QByteArray &body);
    void ErrorOccurred(int code);
    // Emitted once, after the last frame has been handed over.
    void Gone();

private:
    void ReceiveAvailable();
    void OnSocketError(QAbstractSocket::SocketError error);
    void OnDisconnected();
    void Fail(int code);

    QTcpSocket *m_socket;
    TSocketData m_data;
    bool m_closing = false; // an error was reported, or the server shut the connection
    bool m_gone = false;
};
