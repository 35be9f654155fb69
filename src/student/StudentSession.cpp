#include "StudentSession.h"

#include "FrameReceiver.h"
#include "Limits.h"
#include "RemoteProtocol.h"
#include "StudentFrames.h"
#include "TestLayout.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QByteArray testDigest(const QByteArray &testBody)
{
    return QCryptographicHash::hash(testBody, QCryptographicHash::Sha256);
}

// Random, so that no two deliveries of any students share one.
QByteArray newDeliveryId()
{
    QByteArray id(DeliveryIdSize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(id.data()), DeliveryIdSize / 4);
    return id;
}

} // namespace

StudentSession::StudentSession(StudentJournal journal, Ticking ticking, QObject *parent)
    : QObject(parent),
      m_journal(std::move(journal)),
      m_socket(new QTcpSocket(this)),
      m_test(std::make_unique<TozmTest>())
{
    connect(m_socket, &QTcpSocket::connected, this, &StudentSession::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &StudentSession::onReadable);
    connect(m_socket, &QTcpSocket::disconnected, this, &StudentSession::onSocketProblem);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &StudentSession::onSocketProblem);
    if (ticking == Ticking::Timer) {
        m_ticker = new QTimer(this);
        m_ticker->setInterval(1000);
        connect(m_ticker, &QTimer::timeout, this, &StudentSession::tick);
        m_ticker->start();
    }
}

StudentSession::~StudentSession()
{
    closeLink();
}

void StudentSession::join(const QString &server, quint16 port, const QByteArray &name)
{
    Q_ASSERT(!name.isEmpty() && name.size() <= MaxNameCharacters);
    closeLink();
    m_server = server;
    m_port = port;
    m_name = name;
    m_test = std::make_unique<TozmTest>();
    m_testDigest.clear();
    m_nextTest.clear();
    m_testChanged = false;
    m_failure.clear();
    m_retryDelay = FirstRetryDelay;
    setStage(Stage::Joining);
    connectNow();
}

bool StudentSession::resume(const JournalRecord &record)
{
    std::unique_ptr<TozmTest> test = record.readTest();
    if (!test)
        return false;
    closeLink();
    m_server = record.server;
    m_port = record.port;
    m_name = record.name;
    m_test = std::move(test);
    m_journalTest = record.test;
    m_testDigest = record.testDigest;
    m_deliveryId = record.deliveryId.size() == DeliveryIdSize ? record.deliveryId : newDeliveryId();
    m_nextTest.clear();
    m_testChanged = false;
    m_totalSeconds = record.totalSeconds;
    m_secondsLeft = record.secondsLeft;
    m_failure.clear();
    m_retryDelay = FirstRetryDelay;
    // A limited test whose time has gone is only delivered.
    const bool timeIsUp = m_totalSeconds > 0 && m_secondsLeft == 0;
    setStage(
        record.stage == JournalRecord::Stage::Delivering || timeIsUp ? Stage::Delivering : Stage::Answering);
    connectNow();
    return true;
}

void StudentSession::setChosen(int question, qint32 variant)
{
    if (m_stage != Stage::Answering || question < 0 || question >= m_test->QuestCount())
        return;
    m_test->GetQuest(question).SetChosen(variant);
    refreshJournalTest();
    writeJournal();
}

void StudentSession::finish()
{
    if (m_stage == Stage::Answering)
        deliver();
}

void StudentSession::leave()
{
    if (m_connection == Connection::Named || m_connection == Connection::Accepted) {
        if (m_stage != Stage::Finished)
            send(makeFrame(rmLeaving));
        m_connection = Connection::None;
        ++m_connectionSerial;
        m_socket->flush();
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(1000);
    }
    closeLink();
    setStage(Stage::Idle);
}

void StudentSession::tick()
{
    switch (m_connection) {
    case Connection::None:
        if (owesTeacher()) {
            if (--m_retryIn <= 0)
                connectNow();
            else
                Q_EMIT statusChanged();
        }
        break;
    case Connection::Connecting:
        if (++m_connectingFor >= ConnectTimeout)
            dropLink(u"Компьютер преподавателя не отвечает"_s);
        break;
    case Connection::Named:
    case Connection::Accepted:
        if (--m_aliveIn <= 0) {
            m_aliveIn = AliveInterval;
            send(makeFrame(rmAlive));
        }
        // A served connection hears from the teacher's computer every second; a long silence means
        // the network has gone without the connection noticing.
        if (m_connection == Connection::Accepted && ++m_silentFor > SilenceLimit)
            dropLink(u"Компьютер преподавателя перестал отвечать"_s);
        break;
    }
    waitForTest();

    if (m_stage == Stage::Answering && m_totalSeconds > 0 && m_secondsLeft > 0) {
        --m_secondsLeft;
        Q_EMIT secondsLeftChanged(m_secondsLeft);
        if (m_secondsLeft == 0) {
            deliver();
        } else if (--m_journalIn <= 0) {
            m_journalIn = JournalInterval;
            writeJournal();
        }
    }
}

void StudentSession::waitForTest()
{
    // Only a peer that took the connection and the name counts: a teacher's computer that cannot be
    // reached yet is tried again for as long as it takes.
    // The time counts from the connection, whatever has arrived since: a peer that begins a frame
    // and never ends it is no teacher's computer either, and would hold its claimed length.
    if (m_connection != Connection::Named)
        return;
    if (++m_waitingForTest < TestWaitLimit)
        return;
    m_waitingForTest = 0;
    giveUpOnPeer(u"Компьютер %1 (порт %2) не прислал тест за минуту: это не компьютер преподавателя, или "
                 u"на нём не открыто окно удалённого тестирования. Проверьте адрес и порт"_s.arg(m_server)
                     .arg(m_port));
}

void StudentSession::giveUpOnPeer(const QString &reason)
{
    // Joining ends on the first screen with the reason; answers still owed are offered again later.
    if (m_stage == Stage::Joining)
        fail(reason);
    else
        dropLink(reason);
}

StudentSession::Link StudentSession::link() const
{
    switch (m_connection) {
    case Connection::None:
        return Link::Offline;
    case Connection::Connecting:
        return Link::Connecting;
    case Connection::Named:
    case Connection::Accepted:
        break;
    }
    return Link::Online;
}

void StudentSession::connectNow()
{
    closeLink();
    m_receiving = TSocketData();
    m_connection = Connection::Connecting;
    m_connectingFor = 0;
    m_socket->connectToHost(m_server, m_port);
    Q_EMIT statusChanged();
}

void StudentSession::onConnected()
{
    if (m_connection != Connection::Connecting)
        return;
    m_connection = Connection::Named;
    m_aliveIn = AliveInterval;
    m_silentFor = 0;
    m_waitingForTest = 0;
    // The teacher's computer acts on nothing before the name, also after a reconnection.
    send(makeStudentNameFrame(m_name));
    Q_EMIT statusChanged();
}

void StudentSession::onReadable()
{
    if (m_connection != Connection::Named && m_connection != Connection::Accepted)
        return;
    const int serial = m_connectionSerial;
    const ReceiveOutcome outcome = receiveFrames(
        m_receiving, *m_socket,
        [this, serial](QByteArray body) { return handleFrame(body) && serial == m_connectionSerial; },
        MaxFrameLength);
    if (outcome == ReceiveOutcome::Malformed || outcome == ReceiveOutcome::ReadFailed)
        giveUpOnPeer(u"Компьютер преподавателя прислал повреждённые данные"_s);
}

void StudentSession::onSocketProblem()
{
    if (m_connection == Connection::None)
        return;
    dropLink(m_socket->error() == QAbstractSocket::RemoteHostClosedError
                || m_socket->error() == QAbstractSocket::UnknownSocketError
            ? u"Компьютер преподавателя закрыл соединение"_s
            : m_socket->errorString());
}

void StudentSession::dropLink(const QString &reason)
{
    closeLink();
    m_failure = reason;
    if (owesTeacher()) {
        m_retryIn = m_retryDelay;
        m_retryDelay = qMin(2 * m_retryDelay, int(LongestRetryDelay));
    }
    Q_EMIT statusChanged();
}

void StudentSession::closeLink()
{
    if (m_connection == Connection::None && m_socket->state() == QAbstractSocket::UnconnectedState)
        return;
    m_connection = Connection::None;
    ++m_connectionSerial;
    m_socket->abort();
}

bool StudentSession::owesTeacher() const
{
    return m_stage == Stage::Joining || m_stage == Stage::Ready || m_stage == Stage::Answering
        || m_stage == Stage::Delivering;
}

bool StudentSession::handleFrame(const QByteArray &body)
{
    m_silentFor = 0;
    switch (frameCode(body)) {
    case rmTest:
        if (m_connection == Connection::Named)
            takeTest(body);
        break;
    case rmStart:
        if (m_stage == Stage::Ready)
            startAnswering(decodeStartLimit(body));
        break;
    case rmStop:
        if (m_stage == Stage::Answering)
            deliver();
        break;
    case rmResultsTaken:
        if (m_stage == Stage::Delivering)
            resultsTaken();
        break;
    case rmRefused:
        if (m_stage == Stage::Joining) {
            closeLink();
            setStage(Stage::Refused);
            Q_EMIT statusChanged();
        } else if (owesTeacher()) {
            // A seat held by this student's own lost connection is freed once the teacher's computer
            // notices it; until then the name is refused and asked again later.
            dropLink(u"Компьютер преподавателя пока не принимает подключение"_s);
        }
        break;
    default:
        break;
    }
    return m_connection != Connection::None;
}

void StudentSession::takeTest(const QByteArray &body)
{
    m_connection = Connection::Accepted;
    m_retryDelay = FirstRetryDelay;
    // A test held already whose digest is not known is taken to be the one that comes.
    const bool otherTest = !m_testDigest.isEmpty() && testDigest(body) != m_testDigest;
    switch (m_stage) {
    case Stage::Joining:
        takeNewTest(body);
        return;
    case Stage::Ready:
        // Not started yet: the student takes whatever test the teacher hands out now.
        if (otherTest) {
            takeNewTest(body);
            return;
        }
        send(makeReadyFrame());
        break;
    case Stage::Answering:
        if (otherTest) {
            // The answers to the old test are never lost: they go out now, under that test's name.
            m_nextTest = body;
            m_testChanged = true;
            deliver();
            break;
        }
        // The test held already stays, in the order the student sees it; the teacher's computer
        // learns that it is being answered.
        send(makeReadyFrame(m_totalSeconds == 0 ? AnsweringWithoutLimit : quint32(m_secondsLeft)));
        break;
    case Stage::Delivering:
        if (otherTest) {
            m_nextTest = body;
            m_testChanged = true;
        }
        send(resultsFrame());
        break;
    default:
        break;
    }
    Q_EMIT statusChanged();
}

void StudentSession::takeNewTest(const QByteArray &body)
{
    auto test = std::make_unique<TozmTest>();
    const TResultCode code = decodeTest(body, *test);
    if (code != rcOk) {
        fail(u"Тест, полученный с компьютера преподавателя, повреждён: %1"_s.arg(ResultMessages[code]));
        return;
    }
    if (test->QuestCount() == 0) {
        fail(u"В тесте, полученном с компьютера преподавателя, нет вопросов"_s);
        return;
    }
    for (int i = 0; i < test->QuestCount(); ++i)
        test->GetQuest(i).SetChosen(-1);
    test->Shuffle();
    test->setStudName(m_name);
    m_test = std::move(test);
    m_testDigest = testDigest(body);
    m_totalSeconds = 0;
    m_secondsLeft = 0;
    send(makeReadyFrame());
    setStage(Stage::Ready);
    Q_EMIT statusChanged();
}

void StudentSession::resultsTaken()
{
    m_journal.remove();
    const QByteArray next = std::exchange(m_nextTest, QByteArray());
    if (next.isEmpty()) {
        setStage(Stage::Finished);
        return;
    }
    // The teacher's computer serves another test now; this student takes it.
    takeNewTest(next);
}

void StudentSession::startAnswering(quint16 limit)
{
    m_totalSeconds = limit;
    m_secondsLeft = limit == 0 ? 1 : limit;
    m_journalIn = JournalInterval;
    m_testChanged = false;
    m_deliveryId = newDeliveryId();
    refreshJournalTest();
    m_stage = Stage::Answering;
    writeJournal();
    Q_EMIT stageChanged(m_stage);
}

void StudentSession::deliver()
{
    m_stage = Stage::Delivering;
    writeJournal();
    if (m_connection == Connection::Accepted)
        send(resultsFrame());
    Q_EMIT stageChanged(m_stage);
}

QByteArray StudentSession::resultsFrame() const
{
    return withDeliveryId(makeResultsFrame(*m_test), m_deliveryId);
}

void StudentSession::fail(const QString &reason)
{
    closeLink();
    m_failure = reason;
    setStage(Stage::Failed);
    Q_EMIT statusChanged();
}

void StudentSession::send(const QByteArray &frame)
{
    if (m_connection == Connection::Named || m_connection == Connection::Accepted)
        m_socket->write(frame);
}

void StudentSession::setStage(Stage stage)
{
    m_stage = stage;
    Q_EMIT stageChanged(stage);
}

void StudentSession::writeJournal()
{
    JournalRecord record;
    record.server = m_server;
    record.port = m_port;
    record.name = m_name;
    record.stage
        = m_stage == Stage::Delivering ? JournalRecord::Stage::Delivering : JournalRecord::Stage::Answering;
    record.totalSeconds = m_totalSeconds;
    record.secondsLeft = m_secondsLeft;
    record.test = m_journalTest;
    record.testDigest = m_testDigest;
    record.deliveryId = m_deliveryId;
    const bool written = m_journal.write(record);
    if (written != m_journalWritten) {
        m_journalWritten = written;
        Q_EMIT statusChanged();
    }
}

void StudentSession::refreshJournalTest()
{
    m_journalTest.clear();
    QBuffer stream(&m_journalTest);
    stream.open(QIODevice::WriteOnly);
    // A test that came over the wire fits its stream form again; should it not, the journal holds
    // no test, and a journal without one is never taken up.
    if (!writeTest(*m_test, stream, StringForm::Plain))
        m_journalTest.clear();
}
