/*
 * Accepts the student connections and keeps them in a vector whose positions are the client
 * indexes. Signals of a connection are passed on with the index it has at that moment, and
 * outgoing frames go through its send(). When a connection reports that it has gone, it leaves the
 * vector and the later ones are renumbered before clientDisconnected is emitted. setTest must come
 * before SendTest; the limits it derives reach the open connections at once and later ones on
 * acceptance.
 */
#include "RemoteServer.h"

#include "FrameBudget.h"
#include "RemoteConnection.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// How many results of the test a frame may hold, and how many test frames may wait for a peer.
constexpr qint64 FrameLengthPerTest = 4;
constexpr qint64 PendingOutputPerTest = 4;
// Accepting again at once after running out of descriptors would only fail again at full load.
constexpr auto AcceptRetryDelay = 200ms;
// A student program names itself as soon as it is connected.
constexpr auto NamingTime = 10s;

} // namespace

RemoteServer::RemoteServer(int maxServedClients, Clock clock, QObject *parent)
    : QObject(parent),
      m_listener(new QTcpServer(this)),
      m_frameBudget(std::make_unique<FrameBudget>(LeastFrameBudget)),
      m_maxServed(maxServedClients),
      m_clock(std::move(clock))
{
    connect(m_listener, &QTcpServer::newConnection, this, &RemoteServer::acceptPending);
    connect(m_listener, &QTcpServer::acceptError, this, &RemoteServer::onAcceptError);
}

RemoteServer::~RemoteServer()
{
    // shutdown() emits no gone, so remove() does not erase from the vector while this loop walks
    // it.
    for (const std::unique_ptr<RemoteConnection> &connection : m_connections)
        connection->shutdown();
}

std::optional<QString> RemoteServer::listen(const QHostAddress &address, quint16 port)
{
    if (m_listener->listen(address, port))
        return std::nullopt;
    return u"Не могу принимать подключения на порту %1: %2"_s.arg(port).arg(m_listener->errorString());
}

quint16 RemoteServer::serverPort() const
{
    return m_listener->serverPort();
}

int RemoteServer::servedCount() const
{
    // With at most 3 served, 2 connections give 2 and 5 give 3.
    return qMin(m_maxServed, connectionCount());
}

TSocketData &RemoteServer::socketData(int index)
{
    return m_connections.at(index)->data();
}

int RemoteServer::indexOf(const RemoteConnection *connection) const
{
    const auto found = std::find_if(m_connections.cbegin(), m_connections.cend(),
        [connection](const std::unique_ptr<RemoteConnection> &held) { return held.get() == connection; });
    return found == m_connections.cend() ? -1 : int(found - m_connections.cbegin());
}

bool RemoteServer::isHandlingFrame(int index) const
{
    return m_connections.at(index)->isHandlingFrame();
}

bool RemoteServer::isWaitingForMemory(int index) const
{
    return m_connections.at(index)->isWaitingForMemory();
}

bool RemoteServer::acceptName(int index, const QByteArray &name)
{
    if (name.isEmpty() || index >= servedCount())
        return false;
    m_connections.at(index)->setNameAccepted();
    return true;
}

bool RemoteServer::nameAccepted(int index) const
{
    return m_connections.at(index)->nameAccepted();
}

void RemoteServer::closeNameless()
{
    const Moment now = m_clock();
    // Gathered first, because closing a connection leads to remove(), which erases from
    // m_connections and would invalidate the iteration above.
    QList<QPointer<RemoteConnection>> overdue;
    for (const std::unique_ptr<RemoteConnection> &connection : m_connections) {
        // A refused name counts as sent too, and a connection exactly NamingTime old is still left
        // open.
        if (!connection->nameSent() && now - connection->connectedAt() > NamingTime)
            overdue.append(connection.get());
    }
    // Each closing renumbers the connections behind it and runs the window's handlers.
    for (const QPointer<RemoteConnection> &connection : std::as_const(overdue)) {
        // Null when a handler run by an earlier closing has let this connection be deleted; one
        // that is gone but not yet deleted ignores close().
        if (connection)
            connection->close(NamelessError);
    }
}

void RemoteServer::SendCode(int index, qint32 code)
{
    m_connections.at(index)->send(makeFrame(code));
}

void RemoteServer::setTest(const TozmTest &test)
{
    m_testFrame = makeTestFrame(test);
    const qint64 body = m_testFrame.size() - FrameLengthSize;
    // The product is computed in 64 bits and then bounded: a body of 1 MiB gives 4 MiB, raised to
    // the least limit of 16 MiB, while one of 10 MiB gives 40 MiB.
    m_maxFrameLength = qint32(qBound(
        qint64(MinFrameLengthLimit), FrameLengthPerTest * body, qint64(std::numeric_limits<qint32>::max())));
    m_maxPendingOutput = qMax(MinPendingOutputLimit, PendingOutputPerTest * m_testFrame.size());
    // The budget must have room for the longest frame a connection may claim: a body of 100 MiB
    // raises both limits to 400 MiB.
    m_frameBudget->setLimit(qMax(LeastFrameBudget, qint64(m_maxFrameLength)));
    for (const std::unique_ptr<RemoteConnection> &connection : m_connections)
        applyLimits(connection.get());
}

void RemoteServer::applyLimits(RemoteConnection *connection) const
{
    connection->setMaxFrameLength(m_maxFrameLength);
    connection->setMaxPendingOutput(m_maxPendingOutput);
}

void RemoteServer::SendTest(int index)
{
    Q_ASSERT(!m_testFrame.isEmpty());
    m_connections.at(index)->send(m_testFrame);
}

void RemoteServer::StartClient(int index, quint16 limit)
{
    RemoteConnection *connection = m_connections.at(index).get();
    if (connection->data().Started)
        return;
    connection->send(makeStartFrame(limit));
    // Set before the signal, so a handler that calls StartClient again for this client returns
    // early and sends no second rmStart.
    connection->data().Started = true;
    Q_EMIT clientStarted(index, limit);
}

void RemoteServer::SendStopAll()
{
    const QByteArray stop = makeFrame(rmStop);
    // The vector can be walked directly, because send() reports a failure later from the event
    // loop and removes nothing here.
    for (const std::unique_ptr<RemoteConnection> &connection : m_connections)
        connection->send(stop);
}

void RemoteServer::acceptPending()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        // Checked before a connection is made for the socket, so one turned away gets no index and
        // causes no signal.
        if (connectionCount() >= m_maxOpen) {
            socket->abort();
            delete socket;
            continue;
        }
        const int index = connectionCount();
        // The lambdas below may keep this raw pointer: when the vector grows it moves the
        // unique_ptrs, not the connections they own.
        auto *connection = m_connections
                               .emplace_back(std::make_unique<RemoteConnection>(
                                   socket, index, m_clock(), *m_frameBudget, this))
                               .get();
        applyLimits(connection);
        connect(
            connection, &RemoteConnection::frameReceived, this, [this, connection](const QByteArray &body) {
                // Noted before the frame is passed on, so closeNameless() spares this connection
                // even if it runs while the handler is in a nested event loop.
                if (frameCode(body) == rmStudentName)
                    connection->setNameSent();
                // The index is read from the record on each emission, not captured: after
                // connection 0 has gone, the former 2 reports as 1.
                Q_EMIT frameReceived(connection->data().ClientIndex, body);
            });
        connect(connection, &RemoteConnection::errorOccurred, this,
            [this, connection](int code) { Q_EMIT clientError(connection->data().ClientIndex, code); });
        connect(connection, &RemoteConnection::gone, this, [this, connection] { remove(connection); });
        // Comes after the limits and signals are set up, so a handler can send to the new client
        // at once.
        Q_EMIT clientConnected(index);
    }
}

void RemoteServer::onAcceptError()
{
    m_listener->pauseAccepting();
    // With the listener as context, the pending resume is dropped if the listener is destroyed
    // first.
    QTimer::singleShot(AcceptRetryDelay, m_listener, &QTcpServer::resumeAccepting);
}

void RemoteServer::remove(RemoteConnection *connection)
{
    const int index = indexOf(connection);
    // It goes from the event loop, this being one of its own signals; until then its parent holds it.
    m_connections.at(index).release()->deleteLater();
    // release() has left this slot empty, so erasing it deletes nothing.
    m_connections.erase(m_connections.begin() + index);
    // When 1 of four connections goes, the former 2 and 3 become 1 and 2, so each ClientIndex
    // matches its place again.
    for (int later = index; later < connectionCount(); ++later)
        m_connections[later]->data().ClientIndex = later;
    // This is the place the connection had; a handler that looks it up now finds the next
    // connection there, or none.
    Q_EMIT clientDisconnected(index);
}
