/*
 * Runs a real StudentSession over loopback sockets, mostly against TeacherStub, through joining,
 * answering, delivering and the failures between them. The session ticks manually: a test's
 * seconds pass when it calls tick, while network traffic needs the event loop, which the QTRY
 * macros and qWait run. Stage says how far the student has come and link whether the teacher is
 * connected; many tests check that losing the link leaves the stage alone. The journal in the
 * temporary folder carries answers over a restart and is gone once the results are acknowledged.
 */
#include "RemoteConnection.h"
#include "RemoteProtocol.h"
#include "RemoteServer.h"
#include "StudentJournal.h"
#include "StudentSession.h"
#include "TeacherStub.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Stage = StudentSession::Stage;

namespace {

const QByteArray StudentName = "\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8."; // Иванов И.И. in code page 1251

// Three questions whose variants' points tell which variant a student chose, in any order.
QByteArray sampleTest()
{
    TozmTest test;
    test.setTestName("Algebra");
    for (int q = 0; q < 3; ++q) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText("question " + QByteArray::number(q));
        // The points are ten times the question plus the variant: 21 is variant 1 of question 2.
        for (int v = 0; v < 3; ++v)
            quest.AddAnswer("variant " + QByteArray::number(v), 10 * q + v);
        quest.SetChosen(1); // the teacher's side clears them; the student's side must not rely on it
    }
    return TeacherStub::streamOf(test);
}

std::unique_ptr<TozmTest> readStream(const QByteArray &bytes)
{
    auto test = std::make_unique<TozmTest>();
    // QBuffer takes a pointer to an array it could change, so it gets a copy.
    QByteArray copy = bytes;
    QBuffer stream(&copy);
    stream.open(QIODevice::ReadOnly);
    if (test->LoadFromStream(stream) != rcOk)
        return nullptr;
    return test;
}

} // namespace

class tst_StudentSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void wholeConversation();
    void refusedNameIsNotAskedAgain();
    void stopSendsTheAnswersGivenSoFar();
    void timeRunningOutSendsTheAnswers();
    void signsOfLifeWhileConnected();
    void silentTeacherCountsAsLost();
    void leavingSaysGoodbye();
    void reconnectionWhileWaitingKeepsTheTest();
    void droppedConnectionDuringTheTest();
    void resultsDeliveredAfterReconnection();
    void restartResumesFromTheJournal();
    void journalThatCannotBeWrittenIsReported();
    void journalWithTheTimeGoneIsDelivered();
    void damagedTestIsAClearError_data();
    void damagedTestIsAClearError();
    void conversationWithTheRemoteServer();
    void hugeFrameFromTheTeacherIsRefused();
    void resultsOfAnOlderTestGoOutBeforeTheNewOne();
    void peerSendingNoTestIsGivenUp_data();
    void peerSendingNoTestIsGivenUp();

private:
    // Joins the stub and answers nothing yet; the session holds the test and waits for the start.
    void joinAndGetReady();
    void tickUntil(const std::function<bool()> &done, int ticks = 80);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<TeacherStub> m_teacher;
    std::unique_ptr<StudentSession> m_session;
    QString journalPath() const { return m_folder->filePath(u"journal.dat"_s); }
};

void tst_StudentSession::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_teacher = std::make_unique<TeacherStub>();
    m_teacher->setTest(sampleTest());
    m_session
        = std::make_unique<StudentSession>(StudentJournal(journalPath()), StudentSession::Ticking::Manual);
}

// The session goes first, so that it does not outlive the teacher it talks to or the folder that
// holds its journal.
void tst_StudentSession::cleanup()
{
    m_session.reset();
    m_teacher.reset();
    m_folder.reset();
}

void tst_StudentSession::joinAndGetReady()
{
    m_session->join(u"127.0.0.1"_s, m_teacher->port(), StudentName);
    // The stage changes inside join itself, before the event loop has run and anything could be
    // answered.
    QCOMPARE(m_session->stage(), Stage::Joining);
    QTRY_COMPARE(m_session->stage(), Stage::Ready);
    // Ready is sent after the test has been received, so with these two codes seen a start frame
    // finds the session waiting for it.
    QTRY_COMPARE(m_teacher->codes(0), (QList<qint32> { rmStudentName, rmReady }));
}

// Each round is one second for the session and 20 ms of event loop for the sockets. At most 80
// rounds are made by default, about 1.6 seconds; running out is not an error here, so the caller
// checks the outcome afterwards.
void tst_StudentSession::tickUntil(const std::function<bool()> &done, int ticks)
{
    for (int i = 0; i < ticks && !done(); ++i) {
        m_session->tick();
        QTest::qWait(20);
    }
}

void tst_StudentSession::wholeConversation()
{
    joinAndGetReady();
    QCOMPARE(m_teacher->peer(0).frames.at(0).bytes,
        QByteArray("\x10\x00\x00\x00\x0A\x00\x00\x00\x0B", 9) + StudentName);
    // Ready has no payload, so its length is 4, the code alone.
    QCOMPARE(m_teacher->peer(0).frames.at(1).bytes, QByteArray("\x04\x00\x00\x00\x19\x00\x00\x00", 8));
    QCOMPARE(m_session->test().TestName(), QByteArray("Algebra"));
    for (int q = 0; q < 3; ++q)
        QCOMPARE(m_session->test().GetQuest(q).Chosen(), -1);

    m_teacher->sendToAll(TeacherStub::startFrame(5400));
    QTRY_COMPARE(m_session->stage(), Stage::Answering);
    QCOMPARE(m_session->totalSeconds(), quint16(5400));
    // The journal exists from the start of answering, before any answer is given.
    QVERIFY(QFile::exists(journalPath()));

    m_session->setChosen(0, 2);
    m_session->setChosen(2, 0);
    m_session->finish();
    // Sending is not enough to finish: the stage stays here until the teacher acknowledges the
    // results.
    QCOMPARE(m_session->stage(), Stage::Delivering);
    QTRY_COMPARE(m_session->stage(), Stage::Finished);
    QVERIFY(!QFile::exists(journalPath()));

    QCOMPARE(m_teacher->takenResults().size(), 1);
    const auto results = readStream(m_teacher->takenResults().at(0));
    QVERIFY(results);
    QCOMPARE(results->StudName(), StudentName);
    QCOMPARE(results->QuestCount(), 3);
    // The student's own order: question by question the same as the session showed them.
    for (int q = 0; q < 3; ++q) {
        const TQuest &sent = results->GetQuest(q);
        const TQuest &shown = m_session->test().GetQuest(q);
        QCOMPARE(sent.Text(), shown.Text());
        QCOMPARE(sent.GetAnswer(0), shown.GetAnswer(0));
        // Question 1 was left unanswered on purpose and must arrive as -1.
        QCOMPARE(sent.Chosen(), q == 0 ? 2 : q == 2 ? 0 : -1);
    }
}

void tst_StudentSession::refusedNameIsNotAskedAgain()
{
    m_teacher->setRefuseNames(true);
    m_session->join(u"127.0.0.1"_s, m_teacher->port(), StudentName);
    QTRY_COMPARE(m_session->stage(), Stage::Refused);
    // The condition is never met, so all five ticks pass, and in that time no second connection
    // may be made.
    tickUntil([] { return false; }, 5);
    QCOMPARE(m_teacher->peerCount(), 1);

    m_teacher->setRefuseNames(false);
    // A refusal is final for that attempt but not for the session, which can join again.
    m_session->join(u"127.0.0.1"_s, m_teacher->port(), StudentName);
    QTRY_COMPARE(m_session->stage(), Stage::Ready);
}

void tst_StudentSession::stopSendsTheAnswersGivenSoFar()
{
    joinAndGetReady();
    // A limit of 0 means no limit, so here it is the stop frame that ends the answering.
    m_teacher->sendToAll(TeacherStub::startFrame(0));
    QTRY_COMPARE(m_session->stage(), Stage::Answering);
    m_session->setChosen(1, 1);
    m_teacher->sendToAll(TeacherStub::frame(rmStop));
    QTRY_COMPARE(m_session->stage(), Stage::Finished);
    // value gives an empty array if nothing was taken, where at would stop the whole test program.
    const auto results = readStream(m_teacher->takenResults().value(0));
    QVERIFY(results);
    QCOMPARE(results->AnsweredCount(), 1);
    QCOMPARE(results->GetQuest(1).Chosen(), 1);
}

void tst_StudentSession::timeRunningOutSendsTheAnswers()
{
    joinAndGetReady();
    m_teacher->sendToAll(TeacherStub::startFrame(3));
    QTRY_COMPARE(m_session->stage(), Stage::Answering);
    // The spy is made after the start, so it counts the ticks and nothing earlier.
    QSignalSpy seconds(m_session.get(), &StudentSession::secondsLeftChanged);
    m_session->setChosen(0, 0);
    m_session->tick();
    m_session->tick();
    QCOMPARE(m_session->stage(), Stage::Answering);
    // The limit of 3 goes to 2, 1 and 0. The tick that reaches 0 sends the answers by itself, with
    // no call to finish.
    m_session->tick();
    QCOMPARE(m_session->stage(), Stage::Delivering);
    QCOMPARE(seconds.size(), 3);
    QCOMPARE(m_session->secondsLeft(), quint16(0));
    QTRY_COMPARE(m_session->stage(), Stage::Finished);
    const auto results = readStream(m_teacher->takenResults().value(0));
    QVERIFY(results);
    QCOMPARE(results->GetQuest(0).Chosen(), 0);
}

void tst_StudentSession::signsOfLifeWhileConnected()
{
    joinAndGetReady();
    for (int i = 0; i < 30; ++i)
        m_session->tick();
    // Whole intervals are counted, so with an interval of 10, for example, 30 ticks would give 3
    // signs.
    QTRY_COMPARE(m_teacher->count(0, rmAlive), 30 / StudentSession::AliveInterval);
    // A longer interval would make the expected count 0, and the comparison above would prove
    // nothing.
    QVERIFY(StudentSession::AliveInterval <= 30);
}

void tst_StudentSession::silentTeacherCountsAsLost()
{
    joinAndGetReady();
    // Exactly the limit is still tolerated; the loss comes with the tick after it.
    for (int i = 0; i < StudentSession::SilenceLimit; ++i)
        m_session->tick();
    QCOMPARE(m_session->link(), StudentSession::Link::Online);
    // Any frame shows the teacher's computer is there.
    m_teacher->sendToAll(TeacherStub::startFrame(0));
    QTRY_COMPARE(m_session->stage(), Stage::Answering);
    // The start frame has begun the count anew. Without that, the first of these ticks would
    // already have cut the link.
    for (int i = 0; i < StudentSession::SilenceLimit; ++i)
        m_session->tick();
    QCOMPARE(m_session->link(), StudentSession::Link::Online);
    m_session->tick();
    QCOMPARE(m_session->link(), StudentSession::Link::Offline);
    QCOMPARE(m_session->stage(), Stage::Answering);
    // The session closes the connection itself, and the stub sees it from its own end.
    QTRY_VERIFY(m_teacher->peer(0).socket->state() != QAbstractSocket::ConnectedState);
}

void tst_StudentSession::leavingSaysGoodbye()
{
    joinAndGetReady();
    m_session->leave();
    QCOMPARE(m_session->stage(), Stage::Idle);
    // The goodbye is the third frame, after the name and ready. It must still get through although
    // the session is idle already and the connection is about to close.
    QTRY_COMPARE(m_teacher->codes(0).value(2), rmLeaving);
    QTRY_VERIFY(m_teacher->peer(0).socket->state() != QAbstractSocket::ConnectedState);
}

void tst_StudentSession::reconnectionWhileWaitingKeepsTheTest()
{
    joinAndGetReady();
    // The address is kept to show later that the session holds the same test object and has not
    // replaced it with the one that came again.
    const TozmTest *held = &m_session->test();
    m_teacher->dropAll();
    QTRY_COMPARE(m_session->link(), StudentSession::Link::Offline);
    QCOMPARE(m_session->stage(), Stage::Ready);
    // Index 1 is the second connection. The stub treats it like the first: it answers the name
    // with the test, and the session must reply with ready once more.
    tickUntil([this] { return m_teacher->count(1, rmReady) == 1; });
    QCOMPARE(m_teacher->codes(1), (QList<qint32> { rmStudentName, rmReady }));
    QCOMPARE(&m_session->test(), held);
    m_teacher->sendToAll(TeacherStub::startFrame(0));
    QTRY_COMPARE(m_session->stage(), Stage::Answering);
}

void tst_StudentSession::droppedConnectionDuringTheTest()
{
    joinAndGetReady();
    m_teacher->sendToAll(TeacherStub::startFrame(600));
    QTRY_COMPARE(m_session->stage(), Stage::Answering);
    // One answer is given before the connection drops and one while it is down; the results at the
    // end must hold both.
    m_session->setChosen(0, 1);
    m_teacher->dropAll();
    QTRY_COMPARE(m_session->link(), StudentSession::Link::Offline);

    // Answering goes on while the program connects again in the background.
    m_session->setChosen(1, 2);
    QCOMPARE(m_session->stage(), Stage::Answering);
    tickUntil([this] { return m_session->link() == StudentSession::Link::Online; });
    QCOMPARE(m_teacher->peerCount(), 2);
    QTRY_COMPARE(m_teacher->codes(1), (QList<qint32> { rmStudentName, rmReady }));
    // The test that comes again leaves the student's test and answers alone.
    QCOMPARE(m_session->test().GetQuest(0).Chosen(), 1);

    m_session->finish();
    QTRY_COMPARE(m_session->stage(), Stage::Finished);
    const auto results = readStream(m_teacher->takenResults().value(0));
    QVERIFY(results);
    QCOMPARE(results->GetQuest(0).Chosen(), 1);
    QCOMPARE(results->GetQuest(1).Chosen(), 2);
}

void tst_StudentSession::resultsDeliveredAfterReconnection()
{
    joinAndGetReady();
    m_teacher->sendToAll(TeacherStub::startFrame(0));
    QTRY_COMPARE(m_session->stage(), Stage::Answering);
    m_session->setChosen(2, 2);
    // The results will arrive but get no acknowledgement, so the session still owes them when the
    // connection drops.
    m_teacher->setTakeResults(false);
    m_session->finish();
    QTRY_COMPARE(m_teacher->count(0, rmResults), 1);
    m_teacher->dropAll();
    QTRY_COMPARE(m_session->link(), StudentSession::Link::Offline);
    QCOMPARE(m_session->stage(), Stage::Delivering);

    // The pauses between attempts grow while the teacher's computer stays away.
    m_teacher->setRefuseNames(true);
    QList<int> pauses;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QTRY_COMPARE(m_session->link(), StudentSession::Link::Offline);
        // Read as soon as the link is down and before any tick, so it is the full pause and not
        // what is left of it.
        pauses.append(m_session->secondsToRetry());
        // Ticks until the pause is over and the next attempt has begun; the loop then waits for
        // that attempt to fail.
        tickUntil([this] { return m_session->link() != StudentSession::Link::Offline; });
    }
    QVERIFY2(pauses.at(0) < pauses.at(1) && pauses.at(1) < pauses.at(2),
        qPrintable(u"%1 %2 %3"_s.arg(pauses.at(0)).arg(pauses.at(1)).arg(pauses.at(2))));
    QTRY_COMPARE(m_session->link(), StudentSession::Link::Offline);
    QCOMPARE(m_session->stage(), Stage::Delivering);

    m_teacher->setRefuseNames(false);
    m_teacher->setTakeResults(true);
    tickUntil([this] { return m_session->stage() == Stage::Finished; });
    QCOMPARE(m_session->stage(), Stage::Finished);
    // The refused attempts are peers too, so the successful connection is the last one.
    const int last = m_teacher->peerCount() - 1;
    // No ready is sent: this student is handing in, not waiting for a start.
    QCOMPARE(m_teacher->codes(last), (QList<qint32> { rmStudentName, rmResults }));
    const auto results = readStream(m_teacher->takenResults().value(0));
    QVERIFY(results);
    QCOMPARE(results->GetQuest(2).Chosen(), 2);
    QVERIFY(!QFile::exists(journalPath()));
}

// Ends a session in the middle of the test and starts another from its journal. Seven ticks of 100
// leave 93 seconds, and the same number must be in the journal, in the resumed session and in the
// ready frame, where 5d 00 00 00 is 93 as 32 bits, least significant byte first.
void tst_StudentSession::restartResumesFromTheJournal()
{
    joinAndGetReady();
    m_teacher->sendToAll(TeacherStub::startFrame(100));
    QTRY_COMPARE(m_session->stage(), Stage::Answering);
    for (int i = 0; i < 7; ++i)
        m_session->tick();
    m_session->setChosen(0, 2);
    // The text shows after the restart that question 0 is still the same question, so the recorded
    // choices belong to the right ones.
    const QByteArray shownFirst = m_session->test().GetQuest(0).Text();
    m_session.reset(); // the program ends without a word

    const auto record = StudentJournal(journalPath()).read();
    QVERIFY(record);
    QCOMPARE(record->stage, JournalRecord::Stage::Answering);
    QCOMPARE(record->totalSeconds, quint16(100));
    QCOMPARE(record->secondsLeft, quint16(93));
    QCOMPARE(record->name, StudentName);

    m_session
        = std::make_unique<StudentSession>(StudentJournal(journalPath()), StudentSession::Ticking::Manual);
    QVERIFY(m_session->resume(*record));
    QCOMPARE(m_session->stage(), Stage::Answering);
    QCOMPARE(m_session->secondsLeft(), quint16(93));
    QCOMPARE(m_session->test().GetQuest(0).Text(), shownFirst);
    QCOMPARE(m_session->test().GetQuest(0).Chosen(), 2);
    // The resumed session connects without a call to join, using the server, port and name from
    // the record.
    QTRY_COMPARE(m_teacher->codes(1), (QList<qint32> { rmStudentName, rmReady }));
    // The teacher's computer learns that this student is answering already, and for how long yet.
    QCOMPARE(m_teacher->peer(1).frames.last().payload.toHex(), QByteArray("5d000000"));
    m_session->finish();
    QTRY_COMPARE(m_session->stage(), Stage::Finished);
    const auto results = readStream(m_teacher->takenResults().value(0));
    QVERIFY(results);
    QCOMPARE(results->GetQuest(0).Chosen(), 2);
    QCOMPARE(results->GetQuest(0).Text(), shownFirst);
}

void tst_StudentSession::journalThatCannotBeWrittenIsReported()
{
    QFile blocker(m_folder->filePath(u"plain file"_s));
    // A plain file stands where the journal's folder would have to be, so each write fails.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_session = std::make_unique<StudentSession>(
        StudentJournal(blocker.fileName() + u"/journal.dat"_s), StudentSession::Ticking::Manual);
    joinAndGetReady();
    // Nothing has been written while waiting for the start, so there is no failure to report yet.
    // The first write comes when answering begins.
    QVERIFY(m_session->journalWritten());
    QSignalSpy status(m_session.get(), &StudentSession::statusChanged);
    m_teacher->sendToAll(TeacherStub::startFrame(0));
    QTRY_COMPARE(m_session->stage(), Stage::Answering);
    QVERIFY(!m_session->journalWritten());
    QVERIFY(!status.isEmpty());
    // The test goes on all the same.
    m_session->setChosen(0, 0);
    m_session->finish();
    // Delivery works from the test held in memory, so it does not need the journal.
    QTRY_COMPARE(m_session->stage(), Stage::Finished);
}

void tst_StudentSession::journalWithTheTimeGoneIsDelivered()
{
    const auto test = readStream(sampleTest());
    test->GetQuest(0).SetChosen(1);
    JournalRecord record;
    record.server = u"127.0.0.1"_s;
    record.port = m_teacher->port();
    record.name = StudentName;
    record.totalSeconds = 60;
    // A limit of 60 with 0 left means the time has run out, so resuming goes straight to
    // delivering. A record without a limit also has 0 left, but its total is 0 too.
    record.secondsLeft = 0;
    record.test = TeacherStub::streamOf(*test);
    QVERIFY(m_session->resume(record));
    QCOMPARE(m_session->stage(), Stage::Delivering);
    QTRY_COMPARE(m_session->stage(), Stage::Finished);
    QCOMPARE(m_teacher->codes(0), (QList<qint32> { rmStudentName, rmResults }));
}

void tst_StudentSession::damagedTestIsAClearError_data()
{
    QTest::addColumn<QByteArray>("test");
    QTest::addColumn<QString>("reason");
    const QByteArray good = sampleTest();
    QTest::newRow("cut short") << good.left(good.size() - 5) << u"Не могу загрузить тест"_s;
    // The signature takes 16 bytes and is replaced by one of the same length, so the rest of the
    // stream stays in place.
    QTest::newRow("foreign signature") << QByteArray("xyz 9.9         ") + good.mid(16)
                                       << u"Несовместимая версия формата файла или файл повреждён"_s;
    TozmTest empty;
    // This stream reads without error; it is refused for having nothing to answer.
    QTest::newRow("no questions") << TeacherStub::streamOf(empty) << u"нет вопросов"_s;
}

void tst_StudentSession::damagedTestIsAClearError()
{
    QFETCH(QByteArray, test);
    QFETCH(QString, reason);
    m_teacher->setTest(test);
    m_session->join(u"127.0.0.1"_s, m_teacher->port(), StudentName);
    QTRY_COMPARE(m_session->stage(), Stage::Failed);
    QVERIFY2(m_session->failure().contains(reason), qPrintable(m_session->failure()));
    // The name is the last thing sent: a session that could not use the test must not report
    // itself ready.
    QCOMPARE(m_teacher->codes(0), QList<qint32> { rmStudentName });
}

// Replaces the stub with RemoteServer, so that both real ends of the protocol are tested against
// each other. The handler plays the teacher's program: a name is answered with the test, ready
// with a start of 60 seconds, and results with an acknowledgement once they decode.
void tst_StudentSession::conversationWithTheRemoteServer()
{
    TozmTest test;
    const auto sample = readStream(sampleTest());
    test.Assign(*sample);
    RemoteServer server;
    // listen reports a failure, so an empty result means that the server is listening.
    QVERIFY(!server.listen(QHostAddress::LocalHost, 0));
    server.setTest(test);
    QList<QByteArray> stored;
    connect(&server, &RemoteServer::frameReceived, this, [&](int index, const QByteArray &body) {
        switch (frameCode(body)) {
        case rmStudentName:
            server.SendTest(index);
            break;
        case rmReady:
            server.StartClient(index, 60);
            break;
        case rmResults: {
            TozmTest results;
            if (decodeResults(body, results) == rcOk) {
                stored.append(results.StudName());
                server.SendCode(index, rmResultsTaken);
            }
            break;
        }
        default:
            break;
        }
    });

    m_session->join(u"127.0.0.1"_s, server.serverPort(), StudentName);
    QTRY_COMPARE(m_session->stage(), Stage::Answering);
    QCOMPARE(m_session->totalSeconds(), quint16(60));
    m_session->setChosen(0, 0);
    m_session->finish();
    QTRY_COMPARE(m_session->stage(), Stage::Finished);
    QCOMPARE(stored, QList<QByteArray> { StudentName });
}

// A student comes back owing results for one test while the teacher already offers another. On a
// single connection the old results go out and are acknowledged, and after that the session takes
// up the new test and reports ready. The order matters, because the new test takes the place of
// the old one in the session.
void tst_StudentSession::resultsOfAnOlderTestGoOutBeforeTheNewOne()
{
    auto older = readStream(sampleTest());
    older->setTestName("Older");
    older->GetQuest(0).SetChosen(1);
    JournalRecord record;
    record.server = u"127.0.0.1"_s;
    record.port = m_teacher->port();
    record.name = StudentName;
    record.stage = JournalRecord::Stage::Delivering;
    record.test = TeacherStub::streamOf(*older);
    // Any value that differs from the digest of the offered test will do; it tells the session
    // that the two tests are not the same.
    record.testDigest = "the digest of the older test";
    QVERIFY(m_session->resume(record));
    QTRY_COMPARE(m_session->stage(), Stage::Ready);
    QCOMPARE(m_teacher->codes(0), (QList<qint32> { rmStudentName, rmResults, rmReady }));
    QCOMPARE(readStream(m_teacher->takenResults().value(0))->TestName(), QByteArray("Older"));
    QCOMPARE(m_session->test().TestName(), QByteArray("Algebra"));
    QVERIFY(m_session->testChanged());
    // The old results are delivered and the new test has not started, so there is nothing left to
    // keep.
    QVERIFY(!QFile::exists(journalPath()));
}

void tst_StudentSession::hugeFrameFromTheTeacherIsRefused()
{
    // A bare server is used because the stub builds its frames with a correct length.
    QTcpServer peer;
    QVERIFY(peer.listen(QHostAddress::LocalHost));
    m_session->join(u"127.0.0.1"_s, peer.serverPort(), StudentName);
    QTRY_VERIFY(peer.hasPendingConnections());
    QTcpSocket *teacher = peer.nextPendingConnection();
    // A claim of 2 GB, of which only the start ever comes.
    teacher->write(QByteArray::fromHex("ffffff7f18000000") + QByteArray(1000, 't'));
    QTRY_COMPARE(m_session->link(), StudentSession::Link::Offline);
    QCOMPARE(m_session->failure(), u"Компьютер преподавателя прислал повреждённые данные"_s);
    QCOMPARE(m_session->stage(), Stage::Failed);
}

// Crosses two conditions: whether the session joins afresh or resumes owed answers, and whether
// the peer stays silent or begins a frame that it does not finish.
void tst_StudentSession::peerSendingNoTestIsGivenUp_data()
{
    QTest::addColumn<bool>("resumed");
    QTest::addColumn<bool>("frameBegun");
    QTest::newRow("joining") << false << false;
    QTest::newRow("resumed") << true << false;
    QTest::newRow("joining, a frame begun and never ended") << false << true;
    QTest::newRow("resumed, a frame begun and never ended") << true << true;
}

void tst_StudentSession::peerSendingNoTestIsGivenUp()
{
    QFETCH(bool, resumed);
    QFETCH(bool, frameBegun);
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    JournalRecord record;
    record.server = u"127.0.0.1"_s;
    record.port = silent.serverPort();
    record.name = StudentName;
    record.test = sampleTest();
    if (resumed)
        QVERIFY(m_session->resume(record));
    else
        m_session->join(record.server, record.port, StudentName);
    // Online means the connection stands; it does not wait for the test, and the limit below
    // covers the time between the two.
    QTRY_COMPARE(m_session->link(), StudentSession::Link::Online);
    if (frameBegun) {
        QTRY_VERIFY(silent.hasPendingConnections());
        // Connected after the session's own handler, the spy sees the bytes once the session has
        // read them.
        QSignalSpy arrived(m_session->findChild<QTcpSocket *>(), &QIODevice::readyRead);
        // A test of 1000 bytes announced, and 10 of them sent.
        silent.nextPendingConnection()->write(QByteArray::fromHex("e803000018000000") + QByteArray(10, 't'));
        QTRY_VERIFY(!arrived.isEmpty());
    }
    // One tick short of the limit the link must still be up, and the next tick ends it. The rows
    // with a frame begun expect the same count, so a few bytes of a test do not prolong the wait.
    for (int i = 0; i < StudentSession::TestWaitLimit - 1; ++i)
        m_session->tick();
    QCOMPARE(m_session->link(), StudentSession::Link::Online);
    m_session->tick();
    QCOMPARE(m_session->link(), StudentSession::Link::Offline);
    QVERIFY2(m_session->failure().contains(u"не прислал тест за минуту"_s), qPrintable(m_session->failure()));
    // Joining ends on the join screen; answers still owed are offered again later.
    QCOMPARE(m_session->stage(), resumed ? Stage::Answering : Stage::Failed);
}

QTEST_GUILESS_MAIN(tst_StudentSession)
#include "tst_studentsession.moc"
