/*
 * Runs RemoteServer against real TCP sockets on the loopback interface and checks what it reports
 * and in which order. Server and clients share one thread, so the server reacts only while an
 * event loop runs, as in the QTRY macros, or during a blocking wait on its socket. makeServer
 * turns the server's signals into strings in m_events and keeps frame bodies in m_bodies, and the
 * tests compare these with the expected sequence. A frame string holds the client's index and the
 * frame's code, such as 27 for rmResults. Indexes move down when an earlier client leaves.
 */
#include "FrameBudget.h"
#include "RemoteConnection.h"
#include "RemoteProtocol.h"
#include "RemoteServer.h"
#include "UGenOzmel.h"

#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class tst_RemoteServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void connectionOrderFollowsLeavingClients();
    void framesAcrossReads();
    void malformedLengthClosesTheConnection_data();
    void malformedLengthClosesTheConnection();
    void framesSentJustBeforeClosingAreHandled();
    void replyToAClosedPeerIsNoError();
    void handledConnectionWaitsWhileOthersGoOn();
    void failingHandlerStillAnnouncesTheDisconnection();
    void peerThatNeverReadsIsClosed();
    void connectionsBeyondTheCapAreClosed();
    void namesAreAcceptedFromServedClientsOnly();
    void namelessConnectionSendsOnlyWhatNamingNeeds_data();
    void namelessConnectionSendsOnlyWhatNamingNeeds();
    void namelessConnectionIsClosedAfterTenSeconds();
    void framesBeyondTheBudgetWaitForMemory();
    void largeTestGoesOutWholeAndInOrder();
    void testLargerThanFourMiBRaisesTheFrameLimit_data();
    void testLargerThanFourMiBRaisesTheFrameLimit();
    void startIsSentOnce();
    void stopGoesToEveryConnection();
    void lastSeenComesFromTheClock();
    void busyPortIsRefusedWithTheReason();
    void destructionClosesWithoutEvents();

private:
    void makeServer(Clock clock = steadyNow);
    QTcpSocket *connectClient();
    static QByteArray receive(QTcpSocket *client, qsizetype size);

    std::unique_ptr<RemoteServer> m_server;
    // Held by pointer, so that the raw pointers given out by connectClient stay valid when the
    // vector grows.
    std::vector<std::unique_ptr<QTcpSocket>> m_clients;
    QStringList m_events;
    QList<QByteArray> m_bodies;
};

void tst_RemoteServer::init()
{
    makeServer();
}

void tst_RemoteServer::cleanup()
{
    m_clients.clear();
    m_server.reset();
    m_events.clear();
    m_bodies.clear();
}

void tst_RemoteServer::makeServer(Clock clock)
{
    m_server = std::make_unique<RemoteServer>(MaxServedClients, std::move(clock));
    RemoteServer *server = m_server.get();
    // These handlers are connected before those a test adds, and Qt calls slots in the order of
    // connection, so an event is recorded before a test's own handler can open a nested loop.
    connect(server, &RemoteServer::clientConnected, this,
        [this](int index) { m_events.append(u"connected %1"_s.arg(index)); });
    connect(server, &RemoteServer::frameReceived, this, [this](int index, const QByteArray &body) {
        m_events.append(u"frame %1 %2"_s.arg(index).arg(frameCode(body)));
        m_bodies.append(body);
    });
    connect(server, &RemoteServer::clientDisconnected, this,
        [this](int index) { m_events.append(u"disconnected %1"_s.arg(index)); });
    connect(server, &RemoteServer::clientError, this,
        [this](int index, int code) { m_events.append(u"error %1 %2"_s.arg(index).arg(code)); });
    connect(server, &RemoteServer::clientStarted, this,
        [this](int index) { m_events.append(u"started %1"_s.arg(index)); });
    // listen returns the reason when it refuses and nothing on success; port 0 lets the system
    // choose a free port.
    QVERIFY(!m_server->listen(QHostAddress::LocalHost, 0));
}

// Waits until the server has counted the client, so that clients connected one after another get
// their indexes in that order. Returns null when the wait times out, with the socket still kept in
// m_clients. It does not suit a connection that the server is meant to refuse, since the count
// would not grow.
QTcpSocket *tst_RemoteServer::connectClient()
{
    const int before = m_server->connectionCount();
    auto &client = m_clients.emplace_back(std::make_unique<QTcpSocket>());
    client->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    if (!QTest::qWaitFor([&] { return m_server->connectionCount() == before + 1; }))
        return nullptr;
    return client.get();
}

// Reads at most size bytes and leaves later ones for the next call, which lets a test check frames
// one by one. Returns an empty array when too few bytes come in time.
QByteArray tst_RemoteServer::receive(QTcpSocket *client, qsizetype size)
{
    if (!QTest::qWaitFor([&] { return client->bytesAvailable() >= size; }))
        return {};
    return client->read(size);
}

void tst_RemoteServer::connectionOrderFollowsLeavingClients()
{
    QList<QTcpSocket *> clients;
    for (int i = 0; i < 4; ++i)
        clients.append(connectClient());
    QVERIFY(!clients.contains(nullptr));
    QCOMPARE(
        m_events, (QStringList { u"connected 0"_s, u"connected 1"_s, u"connected 2"_s, u"connected 3"_s }));
    QCOMPARE(m_server->servedCount(), 3);

    clients.at(1)->disconnectFromHost();
    QTRY_COMPARE(m_events.size(), 5);
    QCOMPARE(m_events.last(), u"disconnected 1"_s);
    QCOMPARE(m_server->connectionCount(), 3);
    // Index 1 has left, so the former 2 and 3 are now 1 and 2, and the stored ClientIndex has to
    // follow.
    for (int index = 0; index < 3; ++index)
        QCOMPARE(m_server->socketData(index).ClientIndex, index);

    // The fourth connection has moved up among the served ones.
    clients.at(3)->write(makeFrame(rmAlive));
    QTRY_COMPARE(m_events.size(), 6);
    QCOMPARE(m_events.last(), u"frame 2 21"_s);
    QCOMPARE(m_server->servedCount(), 3);
}

void tst_RemoteServer::framesAcrossReads()
{
    QTcpSocket *client = connectClient();
    QVERIFY(client);
    const QByteArray name = makeFrame(rmStudentName,
        QByteArray("\x03"
                   "abc"));
    // This name claims 9 bytes and brings 3. The server hands it on all the same: it judges the
    // length of a frame, not the content of a name.
    const QByteArray shortName = makeFrame(rmStudentName,
        QByteArray("\x09"
                   "abc"));
    const QByteArray unknown = makeFrame(23, "ignored");
    const QByteArray results = makeFrame(rmResults, QByteArray(300000, 'r'));
    const QByteArray ready = makeFrame(rmReady);
    // A connection without an accepted name is held to a shorter frame limit, so the large results
    // need this first.
    QVERIFY(m_server->acceptName(0, "abc"));

    client->write(name + shortName + results.first(1000));
    QTRY_COMPARE(m_bodies.size(), 2);
    QTRY_COMPARE(m_server->socketData(0).MsgReceived, 1000 - FrameLengthSize);
    QVERIFY(m_server->socketData(0).Receiving);
    client->write(results.sliced(1000));
    QTRY_COMPARE(m_bodies.size(), 3);
    QVERIFY(!m_server->socketData(0).Receiving);

    for (char byte : unknown + ready) {
        client->write(&byte, 1);
        QVERIFY(client->waitForBytesWritten());
    }
    QTRY_COMPARE(m_bodies.size(), 5);
    const QList<QByteArray> frames { name, shortName, results, unknown, ready };
    for (qsizetype i = 0; i < frames.size(); ++i)
        QCOMPARE(m_bodies.at(i), frames.at(i).sliced(FrameLengthSize));
    QCOMPARE(m_server->connectionCount(), 1);
}

void tst_RemoteServer::malformedLengthClosesTheConnection_data()
{
    QTest::addColumn<QByteArray>("length");
    QTest::newRow("0") << QByteArray::fromHex("00000000");
    QTest::newRow("3") << QByteArray::fromHex("03000000");
    // feffffff is -2 in little-endian order, and 01000001 in the next row is 16777217, one more
    // than 16 MiB.
    QTest::newRow("negative") << QByteArray::fromHex("feffffff");
    QTest::newRow("above the limit before a test is set") << QByteArray::fromHex("01000001");
}

void tst_RemoteServer::malformedLengthClosesTheConnection()
{
    QFETCH(QByteArray, length);
    QTcpSocket *client = connectClient();
    QVERIFY(client);
    // Only the frame before the bad length is reported. After it the stream has no known boundary
    // any more, so the rmAlive that follows must not appear among the events.
    client->write(makeFrame(rmReady) + length + makeFrame(rmAlive));
    QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(m_events.size(), 4);
    QCOMPARE(m_events,
        (QStringList { u"connected 0"_s, u"frame 0 25"_s, u"error 0 %1"_s.arg(MalformedFrameError),
            u"disconnected 0"_s }));
    QCOMPARE(m_server->connectionCount(), 0);
}

void tst_RemoteServer::framesSentJustBeforeClosingAreHandled()
{
    QTcpSocket *client = connectClient();
    QVERIFY(client);
    const QByteArray results = makeFrame(rmResults, QByteArray(2 << 20, 'r'));
    QVERIFY(m_server->acceptName(0, "Student"));
    client->write(results + makeFrame(rmLeaving));
    // disconnectFromHost closes only after the pending bytes are written, so the closing comes
    // right behind 2 MiB of results and the leaving frame. The server must hand over both frames
    // before it reports the disconnection.
    client->disconnectFromHost();
    QTRY_COMPARE(m_events.size(), 4);
    QCOMPARE(
        m_events, (QStringList { u"connected 0"_s, u"frame 0 27"_s, u"frame 0 22"_s, u"disconnected 0"_s }));
    QCOMPARE(m_bodies.first(), results.sliced(FrameLengthSize));
}

void tst_RemoteServer::replyToAClosedPeerIsNoError()
{
    // The peer has closed before its last frames are handled: a reply to one of them cannot go out,
    // which is its leaving and not its error. Taken for an error, it removed the connection inside
    // the box of a later frame, while the socket was still announcing the closing.
    QTcpSocket *client = connectClient();
    QVERIFY(client);
    // The name sent below has a count of 0 and is answered with rmRefused, a reply that can no
    // longer go out. The box for rmResults then runs the event loop for 50 ms, which gives a
    // removal left pending by that reply the chance to happen while a frame is still being
    // handled.
    connect(m_server.get(), &RemoteServer::frameReceived, this, [&](int index, const QByteArray &body) {
        if (frameCode(body) == rmStudentName) {
            m_server->SendCode(index, rmRefused);
        } else if (frameCode(body) == rmResults) {
            QEventLoop box;
            QTimer::singleShot(50, &box, &QEventLoop::quit);
            box.exec();
        }
    });
    client->write(
        makeFrame(rmStudentName, QByteArray(1, '\0')) + makeFrame(rmResults) + makeFrame(rmLeaving));
    QVERIFY(client->waitForBytesWritten());
    client->disconnectFromHost();
    // The server notices the closing before it comes to read the frames.
    auto *accepted = m_server->connection(0)->findChild<QTcpSocket *>();
    QVERIFY(accepted);
    QVERIFY(accepted->waitForDisconnected());
    QTRY_COMPARE(m_events.size(), 5);
    QCOMPARE(m_events,
        (QStringList {
            u"connected 0"_s, u"frame 0 10"_s, u"frame 0 27"_s, u"frame 0 22"_s, u"disconnected 0"_s }));
}

void tst_RemoteServer::handledConnectionWaitsWhileOthersGoOn()
{
    // A handler shows a box for every rmResults. Reading the same connection inside the box let a
    // flood of such frames nest boxes until the stack overflowed.
    QTcpSocket *hostile = connectClient();
    QTcpSocket *other = connectClient();
    QVERIFY(hostile && other);
    const QPointer<QTcpSocket> accepted = m_server->connection(0)->findChild<QTcpSocket *>();
    constexpr int Flood = 300;
    int depth = 0;
    int deepest = 0;
    bool first = true;
    bool otherHeard = false;
    bool hostileWaited = false;
    connect(m_server.get(), &RemoteServer::frameReceived, this, [&](int index, const QByteArray &body) {
        if (index == 1)
            otherHeard = true;
        if (index != 0 || frameCode(body) != rmResults)
            return;
        // depth counts the boxes open at the same time. A second rmResults handled within a box
        // would raise it to 2, and deepest keeps the peak.
        deepest = qMax(deepest, ++depth);
        QEventLoop box;
        QTimer poll;
        // Only the first box sends the flood of 300 frames and the closing. The later ones just
        // run the loop until a zero timer fires, which still gives the server a chance to nest if
        // it read on inside them.
        if (std::exchange(first, false)) {
            QByteArray flood;
            for (int i = 0; i < Flood; ++i)
                flood += makeFrame(rmResults);
            hostile->write(flood);
            hostile->disconnectFromHost();
            other->write(makeFrame(rmAlive));
            // Open until the other client has been heard and the hostile one's bytes and leaving
            // have reached this side.
            poll.callOnTimeout(&box, [&] {
                if (otherHeard
                    && (accepted.isNull() || accepted->state() == QAbstractSocket::UnconnectedState))
                    box.quit();
            });
            poll.start(5);
            // Ends the box after 5 seconds if the condition is never met, so that a failure shows
            // up as a failed check instead of a hang.
            QTimer::singleShot(5000, &box, &QEventLoop::quit);
            box.exec();
            // The peer is already gone, yet its connection must stay listed until its frames are
            // handled.
            hostileWaited = m_server->connectionCount() == 2 && m_server->isHandlingFrame(0);
        } else {
            QTimer::singleShot(0, &box, &QEventLoop::quit);
            box.exec();
        }
        --depth;
    });
    hostile->write(makeFrame(rmResults));
    QTRY_COMPARE(m_events.size(), 4 + Flood + 1);
    QVERIFY(hostileWaited);
    QCOMPARE(deepest, 1);
    QCOMPARE(m_events.mid(0, 4),
        (QStringList { u"connected 0"_s, u"connected 1"_s, u"frame 0 27"_s, u"frame 1 21"_s }));
    QCOMPARE(m_events.mid(4, Flood), QStringList(Flood, u"frame 0 27"_s));
    QCOMPARE(m_events.last(), u"disconnected 0"_s);
}

void tst_RemoteServer::failingHandlerStillAnnouncesTheDisconnection()
{
    // The peer's leaving is noticed before its last frames are read; the handler of the first one
    // fails and reports that as its result, as every handler does instead of throwing.
    QTcpSocket *client = connectClient();
    QVERIFY(client);
    QStringList failures;
    // The recorded failure must not keep the rmAlive behind it, or the final disconnection, from
    // being reported.
    connect(m_server.get(), &RemoteServer::frameReceived, this, [&failures](int, const QByteArray &body) {
        if (frameCode(body) == rmResults)
            failures.append(u"Cannot create file"_s);
    });
    client->write(makeFrame(rmResults) + makeFrame(rmAlive));
    QVERIFY(client->waitForBytesWritten());
    client->disconnectFromHost();
    auto *accepted = m_server->connection(0)->findChild<QTcpSocket *>();
    QVERIFY(accepted);
    accepted->waitForDisconnected();
    QTRY_COMPARE(m_server->connectionCount(), 0);
    QCOMPARE(failures, QStringList { u"Cannot create file"_s });
    QCOMPARE(
        m_events, (QStringList { u"connected 0"_s, u"frame 0 27"_s, u"frame 0 21"_s, u"disconnected 0"_s }));
}

void tst_RemoteServer::peerThatNeverReadsIsClosed()
{
    QTcpSocket *client = connectClient();
    QVERIFY(client);
    const QPointer<QTcpSocket> accepted = m_server->connection(0)->findChild<QTcpSocket *>();
    const QByteArray ping = makeFrame(rmPing);
    // No event loop runs during the sending, so the pings pile up in the socket's output. Twice
    // the limit is offered, yet at most the limit and one 8-byte ping may be queued: what is sent
    // after the overflow is dropped.
    for (qint64 sent = 0; sent <= 2 * MinPendingOutputLimit; sent += ping.size())
        m_server->SendCode(0, rmPing);
    // Reading stops at once; the closing follows from the event loop.
    client->write(makeFrame(rmAlive));
    // The socket must still exist, because SendCode may not remove a connection while its caller
    // is using it. The rmAlive written above must not turn up as a frame event either.
    QVERIFY(!accepted.isNull());
    QVERIFY(accepted->bytesToWrite() <= MinPendingOutputLimit + ping.size());
    QTRY_COMPARE(m_server->connectionCount(), 0);
    QCOMPARE(m_events,
        (QStringList { u"connected 0"_s, u"error 0 %1"_s.arg(OutputOverflowError), u"disconnected 0"_s }));
}

void tst_RemoteServer::connectionsBeyondTheCapAreClosed()
{
    m_server->setMaxOpenConnections(2);
    QTcpSocket *first = connectClient();
    QVERIFY(first && connectClient());
    // connectClient would not do here, as it waits for a connection count that does not rise. The
    // client does get connected at first, since the system completes the handshake; the server
    // then closes it without reporting any event.
    auto &refused = m_clients.emplace_back(std::make_unique<QTcpSocket>());
    refused->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(refused->waitForConnected());
    QTRY_COMPARE(refused->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(m_server->connectionCount(), 2);

    // The place freed by the first client can be used again. The second has moved to index 0, so
    // the newcomer is reported as 1.
    first->disconnectFromHost();
    QTRY_COMPARE(m_server->connectionCount(), 1);
    QVERIFY(connectClient());
    QCOMPARE(m_events,
        (QStringList { u"connected 0"_s, u"connected 1"_s, u"disconnected 0"_s, u"connected 1"_s }));
}

void tst_RemoteServer::namesAreAcceptedFromServedClientsOnly()
{
    for (int i = 0; i < MaxServedClients + 1; ++i)
        QVERIFY(connectClient());
    // An empty name is refused even for a served client, and index MaxServedClients, the first one
    // past the served places, is refused even with a proper name.
    QVERIFY(!m_server->acceptName(0, {}));
    QVERIFY(!m_server->acceptName(MaxServedClients, "Fourth"));
    QVERIFY(m_server->acceptName(1, "Second"));
    QVERIFY(!m_server->nameAccepted(0));
    QVERIFY(m_server->nameAccepted(1));
    QVERIFY(!m_server->nameAccepted(MaxServedClients));

    // The mark stays with its connection when an earlier one leaves.
    m_clients.front()->disconnectFromHost();
    QTRY_COMPARE(m_server->connectionCount(), MaxServedClients);
    // The second client, marked before, is now at index 0. The former fourth has moved up to index
    // MaxServedClients - 1 and is served, but still has no accepted name.
    QVERIFY(m_server->nameAccepted(0));
    QVERIFY(!m_server->nameAccepted(MaxServedClients - 1));
}

void tst_RemoteServer::namelessConnectionSendsOnlyWhatNamingNeeds_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("before the name") << false;
    QTest::newRow("after the name") << true;
}

void tst_RemoteServer::namelessConnectionSendsOnlyWhatNamingNeeds()
{
    QFETCH(bool, named);
    QTcpSocket *client = connectClient();
    QVERIFY(client);
    // It is acceptName that lifts the limit: the name frame written below arrives in both cases
    // and changes nothing by itself.
    if (named)
        QVERIFY(m_server->acceptName(0, "Student"));
    // The longest name fits; a frame longer than naming needs is the start of a flood.
    client->write(makeFrame(rmStudentName, QByteArray(1, char(255)) + QByteArray(255, 'n')));
    // With the four bytes of the code this body is 4 longer than MaxNamelessFrameLength.
    client->write(makeFrame(rmResults, QByteArray(MaxNamelessFrameLength, 'r')));
    if (named) {
        QTRY_COMPARE(m_bodies.size(), 2);
        QCOMPARE(m_server->connectionCount(), 1);
    } else {
        QTRY_COMPARE(m_server->connectionCount(), 0);
        QCOMPARE(m_events,
            (QStringList { u"connected 0"_s, u"frame 0 10"_s, u"error 0 %1"_s.arg(MalformedFrameError),
                u"disconnected 0"_s }));
    }
}

void tst_RemoteServer::namelessConnectionIsClosedAfterTenSeconds()
{
    // The server asks this variable for the time, so the test moves the clock by changing it and
    // has no need to wait.
    Moment now = Moment() + 1000h;
    makeServer([&now] { return now; });
    QTcpSocket *silent = connectClient();
    QTcpSocket *refused = connectClient();
    QVERIFY(silent && refused);
    // A name that is not accepted is a name all the same: that client waits for a place.
    refused->write(makeFrame(rmStudentName, QByteArray(1, '\0')));
    QTRY_COMPARE(m_bodies.size(), 1);
    // At exactly 10 seconds both stay; the silent client goes only once more than 10 have passed,
    // here 11. The other has sent a name frame and is kept though no name was accepted.
    now += 10s;
    m_server->closeNameless();
    QCOMPARE(m_server->connectionCount(), 2);
    now += 1s;
    m_server->closeNameless();
    QTRY_COMPARE(m_server->connectionCount(), 1);
    QVERIFY(m_events.contains(u"error 0 %1"_s.arg(NamelessError)));
    QCOMPARE(m_server->socketData(0).ClientIndex, 0);
    QTRY_COMPARE(silent->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(refused->state(), QAbstractSocket::ConnectedState);
}

void tst_RemoteServer::framesBeyondTheBudgetWaitForMemory()
{
    QTcpSocket *first = connectClient();
    QTcpSocket *second = connectClient();
    QVERIFY(first && second);
    QVERIFY(m_server->acceptName(0, "First"));
    QVERIFY(m_server->acceptName(1, "Second"));
    // A frame is charged with its whole claimed body once its length is read, so 2004 bytes are
    // taken after only 100 have come. Another 2004 would make 4008, over the limit of 3000.
    m_server->frameBudget().setLimit(3000);
    const QByteArray results = makeFrame(rmResults, QByteArray(2000, 'r'));
    first->write(results.first(100));
    QTRY_VERIFY(m_server->socketData(0).Receiving);
    QCOMPARE(m_server->frameBudget().taken(), 2004);
    // The second frame does not fit beside the first: none of it is held until the first is in.
    second->write(results);
    // The server has read the second frame's length and set it aside.
    QTRY_VERIFY(m_server->connection(1)->isWaitingForMemory());
    QVERIFY(m_bodies.isEmpty());
    QVERIFY(!m_server->socketData(1).Receiving);
    // Finishing the first frame gives its 2004 bytes back, and that alone must wake the second
    // connection, whose client sends nothing more.
    first->write(results.sliced(100));
    QTRY_COMPARE(m_bodies.size(), 2);
    QCOMPARE(m_events.filter(u"frame"_s), (QStringList { u"frame 0 27"_s, u"frame 1 27"_s }));
    QCOMPARE(m_server->frameBudget().taken(), 0);
    QCOMPARE(m_server->connectionCount(), 2);
}

void tst_RemoteServer::largeTestGoesOutWholeAndInOrder()
{
    QTcpSocket *client = connectClient();
    QVERIFY(client);
    TozmTest test;
    test.setTestName("Pictures");
    for (int i = 0; i < 3; ++i) {
        QImage image(1200, 1000, QImage::Format_RGB32);
        image.fill(QColor(40 * i, 0, 0));
        test.GetQuest(test.AddQuest()).Picture().setImage(image);
    }
    const QByteArray frame = makeTestFrame(test);
    QVERIFY(frame.size() > 10'000'000);

    m_server->setTest(test);
    // The server must send what it took in setTest, whatever happens to the caller's test
    // afterwards.
    test.Clear();
    m_server->SendTest(0);
    // The ping is queued behind a test too large to go out at once; it has to come between the two
    // tests and not inside one.
    m_server->SendCode(0, rmPing);
    m_server->SendTest(0);
    QCOMPARE(receive(client, frame.size()), frame);
    QCOMPARE(receive(client, FrameHeaderSize), makeFrame(rmPing));
    QCOMPARE(receive(client, frame.size()), frame);
}

void tst_RemoteServer::testLargerThanFourMiBRaisesTheFrameLimit_data()
{
    QTest::addColumn<qint64>("beyondLimit");
    QTest::addColumn<bool>("taken");
    QTest::newRow("at the limit") << qint64(0) << true;
    QTest::newRow("one byte beyond") << qint64(1) << false;
}

void tst_RemoteServer::testLargerThanFourMiBRaisesTheFrameLimit()
{
    QFETCH(qint64, beyondLimit);
    QFETCH(bool, taken);
    TozmTest test;
    QImage image(1500, 1000, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    test.GetQuest(test.AddQuest()).Picture().setImage(image);
    const qint64 testBody = makeTestFrame(test).size() - FrameLengthSize;
    QVERIFY(testBody > 4 << 20);
    // Four times the test's body, beyond the least limit a server starts with.
    const qint64 limit = 4 * testBody;
    QVERIFY(limit > MinFrameLengthLimit);
    // setTest raises the frame limit along with the size of the test. The name accepted below is
    // needed as well, to lift the shorter limit of nameless connections.
    m_server->setTest(test);

    QTcpSocket *client = connectClient();
    QVERIFY(client);
    QVERIFY(m_server->acceptName(0, "Student"));
    // With its four-byte code the body is exactly limit bytes long. Overwriting the length then
    // claims either that size or one byte more, and the latter is refused from the length alone,
    // with no body reported.
    QByteArray frame = makeFrame(rmResults, QByteArray(limit - MsgCodeSize, 'r'));
    qToLittleEndian(qint32(limit + beyondLimit), frame.data());
    client->write(frame);
    if (taken) {
        QTRY_COMPARE(m_bodies.size(), 1);
        QCOMPARE(m_bodies.at(0).size(), limit);
        QCOMPARE(m_server->connectionCount(), 1);
    } else {
        QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(m_bodies.isEmpty());
        QVERIFY(m_events.contains(u"error 0 %1"_s.arg(MalformedFrameError)));
    }
}

void tst_RemoteServer::startIsSentOnce()
{
    QTcpSocket *client = connectClient();
    QVERIFY(client);
    m_server->StartClient(0, 5400);
    QCOMPARE(receive(client, 12).toHex(), QByteArray("080000001a00000018150000"));
    QVERIFY(m_server->socketData(0).Started);

    // A second start sends nothing and reports nothing. The ping behind it proves this without
    // waiting for silence: its 8 bytes are the next to arrive.
    m_server->StartClient(0, 60);
    m_server->SendCode(0, rmPing);
    QCOMPARE(receive(client, 8).toHex(), makeFrame(rmPing).toHex());
    QCOMPARE(m_events.filter(u"started"_s), QStringList { u"started 0"_s });
}

void tst_RemoteServer::stopGoesToEveryConnection()
{
    QList<QTcpSocket *> clients;
    // Two more than are served, since the stop has to reach the waiting connections as well.
    for (int i = 0; i < MaxServedClients + 2; ++i)
        clients.append(connectClient());
    QVERIFY(!clients.contains(nullptr));
    m_server->SendStopAll();
    for (QTcpSocket *client : std::as_const(clients))
        QCOMPARE(receive(client, 8).toHex(), QByteArray("040000001d000000"));
}

void tst_RemoteServer::lastSeenComesFromTheClock()
{
    Moment now = Moment() + 1000h;
    makeServer([&now] { return now; });
    QVERIFY(connectClient());
    QCOMPARE(m_server->socketData(0).LastSeen, now);
    // Nothing arrives from the client, so LastSeen stays at the moment of connecting and the
    // difference is just what the clock has moved.
    now += 121s;
    QCOMPARE(m_server->now() - m_server->socketData(0).LastSeen, 121s);
}

void tst_RemoteServer::busyPortIsRefusedWithTheReason()
{
    RemoteServer second;
    const QString port = QString::number(m_server->serverPort());
    const std::optional<QString> refusal = second.listen(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(refusal);
    // The message has to name the port and go on for at least three characters after it, so one
    // that ends with the port and gives no reason fails.
    QVERIFY2(refusal->contains(port) && refusal->size() > refusal->indexOf(port) + port.size() + 2,
        qPrintable(*refusal));
}

void tst_RemoteServer::destructionClosesWithoutEvents()
{
    QTcpSocket *first = connectClient();
    QTcpSocket *second = connectClient();
    QVERIFY(first && second);
    // The recording handlers are still connected, so a disconnection reported during destruction
    // would show up in m_events.
    m_server.reset();
    QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(second->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(m_events, (QStringList { u"connected 0"_s, u"connected 1"_s }));
}

// Sockets and timers need an event loop and with it an application object, but QImage works
// without a GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_RemoteServer)
#include "tst_remoteserver.moc"
