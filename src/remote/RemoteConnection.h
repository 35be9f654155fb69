#pragma once

#include "FrameReceiver.h"
#include "SocketData.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <optional>

class FrameBudget;
class QTcpSocket;

// One accepted connection with its record: receives its frames and sends frames to it. Owned by
// RemoteServer; a window that must find a client again after a nested event loop keeps a QPointer
// to it and asks the server for its current index.
//
// While one of its frames is handled the connection is not read again: the bytes that arrive
// meanwhile, a failure and the disconnection are taken up once the handler has returned, so a client
// cannot nest handlers (each of which may run a message box) without end. A handler reports its
// failures itself (as a result, a box, or by closing the connection) and never throws: nothing may
// cross Qt's event loop, from which the frames are handed over.
class RemoteConnection : public QObject
{
    Q_OBJECT

public:
    // The frames of every connection of a server claim their memory from the one `budget`.
    RemoteConnection(
        QTcpSocket *socket, qint32 clientIndex, Moment now, FrameBudget &budget, QObject *parent);

    TSocketData &data() { return m_data; }
    const TSocketData &data() const { return m_data; }

    Moment connectedAt() const { return m_connectedAt; }

    // A frame claiming a longer body closes the connection as malformed before its bytes are held;
    // until the name is accepted the limit is MaxNamelessFrameLength.
    void setMaxFrameLength(qint32 length) { m_maxFrameLength = length; }
    // A peer that lets more output than this pile up unread is closed as failed.
    void setMaxPendingOutput(qint64 bytes) { m_maxPendingOutput = bytes; }

    // Also while a frame's handling goes on after its handler has returned (see holdReading).
    bool isHandlingFrame() const { return m_handling || m_held; }
    // A frame has come whose length does not fit in the memory budget yet: it waits unread.
    bool isWaitingForMemory() const { return m_waitingForMemory; }
    // For a frame whose handling the handler finishes later (results stored on another thread,
    // then a message box): until resumeReading() the connection is read no further, so a client
    // cannot pile up such frames, or nest the boxes that report them, faster than they are dealt
    // with.
    void holdReading() { m_held = true; }
    void resumeReading();
    // Set once the client's name has been accepted; only such a client may store results.
    bool nameAccepted() const { return m_nameAccepted; }
    void setNameAccepted() { m_nameAccepted = true; }
    // Set once an rmStudentName frame has come, accepted or not.
    bool nameSent() const { return m_nameSent; }
    void setNameSent() { m_nameSent = true; }

    // Queues the whole frame for sending; frames leave in the order of the calls. A failure is
    // reported from the event loop, so that the caller's indexes stay valid until it returns.
    // A peer that has closed is sent nothing: its disconnection follows.
    void send(const QByteArray &frame);
    // Closes the connection without any further signal.
    void shutdown();
    // Closes the connection as failed with the code: errorOccurred, then gone.
    void close(int code) { fail(code); }

Q_SIGNALS:
    void frameReceived(const QByteArray &body);
    void errorOccurred(int code);
    // Emitted once, after the last frame has been handed over.
    void gone();

private:
    void receiveAvailable();
    Admission admit(qint32 length);
    bool handle(const QByteArray &body);
    void giveBackFrameMemory();
    void takeUpWaiting();
    void onSocketError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void fail(int code);
    void announceGone();

    QTcpSocket *m_socket;
    FrameBudget &m_budget;
    TSocketData m_data;
    const Moment m_connectedAt;
    qint64 m_frameMemory = 0; // taken from the budget for the frame being received
    bool m_waitingForMemory = false;
    qint32 m_maxFrameLength;
    qint64 m_maxPendingOutput;
    bool m_handling = false;
    bool m_held = false;
    bool m_readingStopped = false; // the connection is about to close as failed
    bool m_closing = false; // an error was reported, or the server shut the connection
    bool m_gone = false;
    bool m_nameAccepted = false;
    bool m_nameSent = false;
    bool m_disconnectionWaiting = false;
    std::optional<int> m_failureWaiting;
};
