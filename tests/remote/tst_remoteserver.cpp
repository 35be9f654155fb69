#include "RemoteConnection.h"
#include "RemoteProtocol.h"
#include "RemoteServer.h"
#include "UGenOzmel.h"

#include <QEventLoop>
#include <QImage>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <memory>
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
    void handlerMayRunNestedEventLoop();
    void largeTestGoesOutWholeAndInOrder();
    void startIsSentOnce();
    void stopGoesToEveryConnection();
    void lastSeenComesFromTheClock();
    void busyPortRaisesWithTheReason();
    void destructionClosesWithoutEvents();

private:
    void MakeServer(TClock clock = SteadyNow);
    QTcpSocket *Connect();
    static QByteArray Receive(QTcpSocket *client, qsizetype size);

    std::unique_ptr<TRemoteServer> m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_clients;
    QStringList m_events;
    QList<QByteArray> m_bodies;
};

void tst_RemoteServer::init()
{
    MakeServer();
}

void tst_RemoteServer::cleanup()
{
    m_clients.clear();
    m_server.reset();
    m_events.clear();
    m_bodies.clear();
}

void tst_RemoteServer::MakeServer(TClock clock)
{
    m_server = std::make_unique<TRemoteServer>(MaxServedClients, std::move(clock));
    TRemoteServer *server = m_server.get();
    connect(server, &TRemoteServer::ClientConnected, this,
        [this](int index) { m_events.append(u"connected %1"_s.arg(index)); });
    connect(server, &TRemoteServer::FrameReceived, this, [this](int index, const QByteArray &body) {
        m_events.append(u"frame %1 %2"_s.arg(index).arg(FrameCode(body)));
        m_bodies.append(body);
    });
    connect(server, &TRemoteServer::ClientDisconnected, this,
        [this](int index) { m_events.append(u"disconnected %1"_s.arg(index)); });
    connect(server, &TRemoteServer::ClientError, this,
        [this](int index, int code) { m_events.append(u"error %1 %2"_s.arg(index).arg(code)); });
    connect(server, &TRemoteServer::ClientStarted, this,
        [this](int index) { m_events.append(u"started %1"_s.arg(index)); });
    m_server->Listen(QHostAddress::LocalHost, 0);
}

QTcpSocket *tst_RemoteServer::Connect()
{
    const int before = m_server->ConnectionCount();
    auto &client = m_clients.emplace_back(std::make_unique<QTcpSocket>());
    client->connectToHost(QHostAddress::LocalHost, m_server->ServerPort());
    if (!QTest::qWaitFor([&] { return m_server->ConnectionCount() == before + 1; }))
        return nullptr;
    return client.get();
}

QByteArray tst_RemoteServer::Receive(QTcpSocket *client, qsizetype size)
{
    if (!QTest::qWaitFor([&] { return client->bytesAvailable() >= size; }))
        return {};
    return client->read(size);
}

void tst_RemoteServer::connectionOrderFollowsLeavingClients()
{
    QList<QTcpSocket *> clients;
    for (int i = 0; i < 4; ++i)
        clients.append(Connect());
    QVERIFY(!clients.contains(nullptr));
    QCOMPARE(
        m_events, (QStringList { u"connected 0"_s, u"connected 1"_s, u"connected 2"_s, u"connected 3"_s }));
    QCOMPARE(m_server->ServedCount(), 3);

    clients.at(1)->disconnectFromHost();
    QTRY_COMPARE(m_events.size(), 5);
    QCOMPARE(m_events.last(), u"disconnected 1"_s);
    QCOMPARE(m_server->ConnectionCount(), 3);
    for (int index = 0; index < 3; ++index)
        QCOMPARE(m_server->SocketData(index).ClientIndex, index);

    // The fourth connection has moved up among the served ones.
    clients.at(3)->write(MakeFrame(rmAlive));
    QTRY_COMPARE(m_events.size(), 6);
    QCOMPARE(m_events.last(), u"frame 2 21"_s);
    QCOMPARE(m_server->ServedCount(), 3);
}

void tst_RemoteServer::framesAcrossReads()
{
    QTcpSocket *client = Connect();
    QVERIFY(client);
    const QByteArray name = MakeFrame(rmStudentName,
        QByteArray("\x03"
                   "abc"));
    const QByteArray shortName = MakeFrame(rmStudentName,
        QByteArray("\x09"
                   "abc"));
    const QByteArray unknown = MakeFrame(23, "ignored");
    const QByteArray results = MakeFrame(rmResults, QByteArray(300000, 'r'));
    const QByteArray ready = MakeFrame(rmReady);

    client->write(name + shortName + results.first(1000));
    QTRY_COMPARE(m_bodies.size(), 2);
    QTRY_COMPARE(m_server->SocketData(0).MsgReceived, 1000 - FrameLengthSize);
    QVERIFY(m_server->SocketData(0).Receiving);
    client->write(results.sliced(1000));
    QTRY_COMPARE(m_bodies.size(), 3);
    QVERIFY(!m_server->SocketData(0).Receiving);

    for (char byte : unknown + ready) {
        client->write(&byte, 1);
        QVERIFY(client->waitForBytesWritten());
    }
    QTRY_COMPARE(m_bodies.size(), 5);
    const QList<QByteArray> frames { name, shortName, results, unknown, ready };
    for (qsizetype i = 0; i < frames.size(); ++i)
        QCOMPARE(m_bodies.at(i), frames.at(i).sliced(FrameLengthSize));
    QCOMPARE(m_server->ConnectionCount(), 1);
}

void tst_RemoteServer::malformedLengthClosesTheConnection_data()
{
    QTest::addColumn<QByteArray>("length");
    QTest::newRow("0") << QByteArray::fromHex("00000000");
    QTest::newRow("3") << QByteArray::fromHex("03000000");
    QTest::newRow("negative") << QByteArray::fromHex("feffffff");
}

void tst_RemoteServer::malformedLengthClosesTheConnection()
{
    QFETCH(QByteArray, length);
    QTcpSocket *client = Connect();
    QVERIFY(client);
    client->write(MakeFrame(rmReady) + length + MakeFrame(rmAlive));
    QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(m_events.size(), 4);
    QCOMPARE(m_events,
        (QStringList { u"connected 0"_s, u"frame 0 25"_s, u"error 0 %1"_s.arg(MalformedFrameError),
            u"disconnected 0"_s }));
    QCOMPARE(m_server->ConnectionCount(), 0);
}

void tst_RemoteServer::framesSentJustBeforeClosingAreHandled()
{
    QTcpSocket *client = Connect();
    QVERIFY(client);
    const QByteArray results = MakeFrame(rmResults, QByteArray(2 << 20, 'r'));
    client->write(results + MakeFrame(rmLeaving));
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
    QTcpSocket *client = Connect();
    QVERIFY(client);
    connect(m_server.get(), &TRemoteServer::FrameReceived, this, [&](int index, const QByteArray &body) {
        if (FrameCode(body) == rmStudentName) {
            m_server->SendCode(index, rmRefused);
        } else if (FrameCode(body) == rmResults) {
            QEventLoop box;
            QTimer::singleShot(50, &box, &QEventLoop::quit);
            box.exec();
        }
    });
    client->write(
        MakeFrame(rmStudentName, QByteArray(1, '\0')) + MakeFrame(rmResults) + MakeFrame(rmLeaving));
    QVERIFY(client->waitForBytesWritten());
    client->disconnectFromHost();
    // The server notices the closing before it comes to read the frames.
    auto *accepted = m_server->Connection(0)->findChild<QTcpSocket *>();
    QVERIFY(accepted);
    QVERIFY(accepted->waitForDisconnected());
    QTRY_COMPARE(m_events.size(), 5);
    QCOMPARE(m_events,
        (QStringList {
            u"connected 0"_s, u"frame 0 10"_s, u"frame 0 27"_s, u"frame 0 22"_s, u"disconnected 0"_s }));
}

void tst_RemoteServer::handlerMayRunNestedEventLoop()
{
    // A handler that shows a message box: the same client's frames and its leaving are still seen.
    QTcpSocket *client = Connect();
    QVERIFY(client);
    bool nestedDone = false;
    connect(m_server.get(), &TRemoteServer::FrameReceived, this, [&](int index, const QByteArray &body) {
        if (FrameCode(body) != rmResults)
            return;
        QPointer<TRemoteConnection> connection = m_server->Connection(index);
        client->write(MakeFrame(rmAlive));
        QEventLoop box;
        connect(m_server.get(), &TRemoteServer::FrameReceived, &box, [&] { client->disconnectFromHost(); });
        connect(m_server.get(), &TRemoteServer::ClientDisconnected, &box, &QEventLoop::quit);
        QTimer::singleShot(5000, &box, &QEventLoop::quit);
        box.exec();
        nestedDone = m_server->IndexOf(connection) == -1;
    });
    client->write(MakeFrame(rmResults, "answers"));
    QTRY_VERIFY(nestedDone);
    QCOMPARE(
        m_events, (QStringList { u"connected 0"_s, u"frame 0 27"_s, u"frame 0 21"_s, u"disconnected 0"_s }));
}

void tst_RemoteServer::largeTestGoesOutWholeAndInOrder()
{
    QTcpSocket *client = Connect();
    QVERIFY(client);
    TozmTest test;
    test.SetTestName("Pictures");
    for (int i = 0; i < 3; ++i) {
        QImage image(1200, 1000, QImage::Format_RGB32);
        image.fill(QColor(40 * i, 0, 0));
        test.GetQuest(test.AddQuest()).Picture().setImage(image);
    }
    const QByteArray frame = MakeTestFrame(test);
    QVERIFY(frame.size() > 10'000'000);

    m_server->SetTest(test);
    test.Clear();
    m_server->SendTest(0);
    m_server->SendCode(0, rmPing);
    m_server->SendTest(0);
    QCOMPARE(Receive(client, frame.size()), frame);
    QCOMPARE(Receive(client, FrameHeaderSize), MakeFrame(rmPing));
    QCOMPARE(Receive(client, frame.size()), frame);
}

void tst_RemoteServer::startIsSentOnce()
{
    QTcpSocket *client = Connect();
    QVERIFY(client);
    m_server->StartClient(0, 5400);
    QCOMPARE(Receive(client, 12).toHex(), QByteArray("080000001a00000018150000"));
    QVERIFY(m_server->SocketData(0).Started);

    m_server->StartClient(0, 60);
    m_server->SendCode(0, rmPing);
    QCOMPARE(Receive(client, 8).toHex(), MakeFrame(rmPing).toHex());
    QCOMPARE(m_events.filter(u"started"_s), QStringList { u"started 0"_s });
}

void tst_RemoteServer::stopGoesToEveryConnection()
{
    QList<QTcpSocket *> clients;
    for (int i = 0; i < MaxServedClients + 2; ++i)
        clients.append(Connect());
    QVERIFY(!clients.contains(nullptr));
    m_server->SendStopAll();
    for (QTcpSocket *client : std::as_const(clients))
        QCOMPARE(Receive(client, 8).toHex(), QByteArray("040000001d000000"));
}

void tst_RemoteServer::lastSeenComesFromTheClock()
{
    TMoment now = TMoment() + 1000h;
    MakeServer([&now] { return now; });
    QVERIFY(Connect());
    QCOMPARE(m_server->SocketData(0).LastSeen, now);
    now += 121s;
    QCOMPARE(m_server->Now() - m_server->SocketData(0).LastSeen, 121s);
}

void tst_RemoteServer::busyPortRaisesWithTheReason()
{
    TRemoteServer second;
    const QString port = QString::number(m_server->ServerPort());
    try {
        second.Listen(QHostAddress::LocalHost, m_server->ServerPort());
        QFAIL("listening on a busy port succeeded");
    } catch (const std::runtime_error &error) {
        const QString text = QString::fromUtf8(error.what());
        QVERIFY2(text.contains(port) && text.size() > text.indexOf(port) + port.size() + 2, qPrintable(text));
    }
}

void tst_RemoteServer::destructionClosesWithoutEvents()
{
    QTcpSocket *first = Connect();
    QTcpSocket *second = Connect();
    QVERIFY(first && second);
    m_server.reset();
    QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(second->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(m_events, (QStringList { u"connected 0"_s, u"connected 1"_s }));
}

QTEST_GUILESS_MAIN(tst_RemoteServer)
#include "tst_remoteserver.moc"
