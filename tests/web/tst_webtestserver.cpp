/*
 * Drives a WebTestServer on the loopback interface with real WebSocket and HTTP clients and checks
 * what it sends back and what it records. Before a test function or data row, a fresh server is
 * built over a small generated test and a session whose clock is the member m_now; the students
 * opened on the way are kept until the cleanup. Client and server share one thread and one event
 * loop, so nothing moves on the server until a test waits or processes events, and limits checked
 * against m_now pass only when a test advances it. The checks cover joining and guessing codes,
 * answers and their acknowledgement, deadlines, resumed sessions, bounds on connections and
 * memory, and the few pages served over HTTP.
 */
#include "AddressedStudent.h"
#include "ClassroomSession.h"
#include "ConnectionGate.h"
#include "Cp1251.h"
#include "JoinGuard.h"
#include "Limits.h"
#include "ProgramRandom.h"
#include "TricklingClients.h"
#include "UGenOzmel.h"
#include "WebStudent.h"
#include "WebTestServer.h"

#include <QImage>
#include <QJsonArray>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Three questions of three variants; the right one is worth 2 points, and the first question has a
// picture.
void fillTest(TozmTest &test)
{
    // Texts go in as code page 1251 bytes, so the checks below turn them back with fromCp1251
    // before comparing them with JSON.
    test.setTestName(*toCp1251(u"Проверка"_s));
    for (int question = 0; question < 3; ++question) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText(*toCp1251(u"Вопрос %1"_s.arg(question)));
        // Variant 1 is the right one for every question: tests find it in a student's order with
        // variantOrder(position).indexOf(1). Three questions of 2 points give the maximum of 6.
        for (int variant = 0; variant < 3; ++variant)
            quest.AddAnswer(*toCp1251(u"Ответ %1.%2"_s.arg(question).arg(variant)), variant == 1 ? 2 : 0);
    }
    // The odd size of 4 by 3 lets a test recognise the picture after it has gone through PNG and
    // base64.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    test.GetQuest(0).Picture().setImage(image);
}

// A missing key, or a value that is not a string, gives an empty string, so a comparison with
// expected text fails instead of crashing.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

} // namespace

// Qt Test runs the private slots. A slot ending in _data fills the table for the slot of the same
// name, and init() and cleanup() surround the run of every row, so no row sees the sessions or
// connections of another.
class tst_WebTestServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void joinRefused_data();
    void joinRefused();
    void wrongCodesSlowDown();
    void wrongCodesFromManyAddressesWithdrawTheCode();
    void addressesCountedByTheirNetwork();
    void testSentWithoutPoints();
    void answersAcknowledgedAndGraded();
    void resumeKeepsTheSession();
    void joinUnderTheNameOfASessionAwayContinuesIt();
    void timeLimitKeptByTheServer();
    void answerCheckedWhenItArrives_data();
    void answerCheckedWhenItArrives();
    void stopEndsOnlyStartedTests();
    void boundsOfAConnection();
    void webSocketsNeverWearOut();
    void webSocketInputBoundedForItsWholeLife();
    void finishedSessionsGiveTheirPlacesBack();
    void tricklingRequestIsClosed();
    void oneAddressHoldsItsShareOfConnections();
    void pageLoadFindsAPlaceAmongTricklers();
    void neverReadingClientIsClosed();
    void unsentAnswersBoundedOverAll();
    void onlyThePageIsServed_data();
    void onlyThePageIsServed();
    void headIsAGetWithoutTheBody();
    void oversizedRequestClosed();
    void everySessionGetsItsOwnToken_data();
    void everySessionGetsItsOwnToken();
    void repliesCarryNoPoints_data();
    void repliesCarryNoPoints();
    void answerForAnotherSessionRefused_data();
    void answerForAnotherSessionRefused();

private:
    WebStudent *joined(const QString &name = u"Иванов Иван"_s);
    // The session of the student who joined last.
    int soleSession() const { return m_joinedSpy->isEmpty() ? -1 : m_joinedSpy->constLast().at(0).toInt(); }
    QByteArray httpReply(const QByteArray &request, int replies = 1);
    // The gate is looked up among the server's child objects, so the pointer must not be used
    // after m_server is deleted.
    ConnectionGate *gate() const { return m_server->findChild<ConnectionGate *>(); }

    TozmTest m_test;
    // The clock of the session and of the guard in addressesCountedByTheirNetwork(). They read it
    // through a lambda, so a change here is seen at their next reading; tests usually call tick()
    // afterwards to make the server act on it.
    Moment m_now {};
    // Must outlive m_server, which is built on a reference to it.
    std::unique_ptr<ClassroomSession> m_session;
    WebTestServer *m_server = nullptr;
    std::unique_ptr<QSignalSpy> m_joinedSpy;
    // Owns the students made by joined(). They stay connected until cleanup(), so a test can leave
    // one open without holding the pointer.
    QList<WebStudent *> m_students;
};

// The order matters: the test is filled before the session and the server are built on it, and the
// spy is attached before any student can join, so that its entries match the joins one for one.
void tst_WebTestServer::init()
{
    // The same seed before every run keeps one test from depending on the random numbers that
    // earlier ones used up.
    setRandomSeed(7);
    m_test.Clear();
    fillTest(m_test);
    // The clock starts an hour past its zero, so the first moments of a test differ from a default
    // Moment.
    m_now = Moment {} + std::chrono::hours(1);
    m_session = std::make_unique<ClassroomSession>(m_test, [this] { return m_now; });
    m_server = new WebTestServer(m_test, *m_session);
    // Port 0 lets the system choose a free port; clients ask the server for it with port().
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    m_joinedSpy = std::make_unique<QSignalSpy>(m_server, &WebTestServer::studentJoined);
}

// Takes things down in the reverse order of use: clients first, then the spy, then the server, and
// last the session the server refers to.
void tst_WebTestServer::cleanup()
{
    qDeleteAll(m_students);
    // qDeleteAll deletes the objects but leaves their pointers in the list; without clearing, the
    // next cleanup would delete them twice.
    m_students.clear();
    m_joinedSpy.reset();
    delete m_server;
    m_server = nullptr;
    m_session.reset();
}

// Opens a new student, joins with the current code and waits until both ends agree: the server has
// announced the join, and the page has its first state. After that soleSession() names this
// student's session. The returned pointer belongs to m_students.
WebStudent *tst_WebTestServer::joined(const QString &name)
{
    auto *student = new WebStudent(m_server->port());
    m_students.append(student);
    // Counting from the joins already seen makes the wait end on this student's join and not on an
    // earlier one.
    const int before = int(m_joinedSpy->size());
    student->join(name, m_server->joinCode());
    // QVERIFY cannot be used here, as it returns without a value. A join that fails is only warned
    // about, and the caller's own checks then fail on the missing messages.
    if (!QTest::qWaitFor([&] { return m_joinedSpy->size() > before && student->count(u"state"_s) > 0; }))
        qWarning("the student did not join");
    return student;
}

// Each row gives one thing wrong and a piece of the Russian reason expected in the refusal. The
// long name is 256 characters, one past the limit, while the test itself goes on to join with
// exactly 255.
void tst_WebTestServer::joinRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rightCode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("wrong code") << u"Иванов"_s << false << u"Неверный код"_s;
    QTest::newRow("empty name") << u"   "_s << true << u"Введите фамилию"_s;
    QTest::newRow("too long") << QString(256, u'я') << true << u"длиннее 255"_s;
    QTest::newRow("outside code page 1251") << u"Иванов 😀"_s << true << u"недопустим"_s;
    QTest::newRow("control character") << u"Иван\u0007ов"_s << true << u"недопустим"_s;
}

void tst_WebTestServer::joinRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, rightCode);
    QFETCH(QString, reason);
    WebStudent student(m_server->port());
    // The code is random, so the wrong one is chosen to differ from it: 0000, or 0001 when the
    // code happens to be 0000.
    const QString wrong = m_server->joinCode() == u"0000"_s ? u"0001"_s : u"0000"_s;
    student.join(name, rightCode ? m_server->joinCode() : wrong);
    QVERIFY(student.waitFor(u"refused"_s));
    QVERIFY2(text(student.last(u"refused"_s), "why").contains(reason),
        qPrintable(text(student.last(u"refused"_s), "why")));
    // A refusal must leave no trace: no session is made and the questions are not sent.
    QCOMPARE(m_server->sessionCount(), 0);
    QCOMPARE(student.count(u"test"_s), 0);
    // The same connection may try again with what is right.
    student.join(QString(255, u'я'), m_server->joinCode());
    QVERIFY(student.waitFor(u"session"_s));
    QCOMPARE(m_server->sessionCount(), 1);
}

// Follows the growing wait for one address: three wrong codes are answered at once, then even the
// right code is refused for 2 s. One more wrong code after that wait doubles it to 4 s, and when
// these are over the right code is taken.
void tst_WebTestServer::wrongCodesSlowDown()
{
    WebStudent student(m_server->port());
    const QString wrong = m_server->joinCode() == u"0000"_s ? u"0001"_s : u"0000"_s;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        student.join(u"Иванов"_s, wrong);
        // The number is the total of refusals received on this connection, so the wait cannot be
        // met by the reply to an earlier attempt.
        QVERIFY(student.waitFor(u"refused"_s, attempt));
    }
    student.join(u"Иванов"_s, m_server->joinCode());
    QVERIFY(student.waitFor(u"refused"_s, 4));
    QVERIFY(text(student.last(u"refused"_s), "why").contains(u"Повторите через 2 с"_s));
    // Exactly the announced wait is enough, and the right code tried during it did not make it
    // longer.
    m_now += std::chrono::seconds(2);
    student.join(u"Иванов"_s, wrong);
    QVERIFY(student.waitFor(u"refused"_s, 5));
    student.join(u"Иванов"_s, m_server->joinCode());
    QVERIFY(student.waitFor(u"refused"_s, 6));
    QVERIFY(text(student.last(u"refused"_s), "why").contains(u"Повторите через 4 с"_s));
    m_now += std::chrono::seconds(4);
    student.join(u"Иванов"_s, m_server->joinCode());
    QVERIFY(student.waitFor(u"session"_s));
}

void tst_WebTestServer::wrongCodesFromManyAddressesWithdrawTheCode()
{
    // The signal tells of changes both ways: it is expected once when the code is withdrawn and
    // once more when a new code replaces it.
    QSignalSpy withdrawn(m_server, &WebTestServer::joinCodeWithdrawnChanged);
    const QString wrong = m_server->joinCode() == u"0000"_s ? u"0001"_s : u"0000"_s;
    // One wrong code from each address: none of them has to wait, all of them together count.
    std::vector<std::unique_ptr<AddressedStudent>> guessers;
    // The loop uses hosts 0 to WrongCodesPerCode - 1, and the last of these wrong codes is the one
    // that withdraws the code.
    for (int host = 0; host < JoinGuard::WrongCodesPerCode; ++host) {
        auto &guesser = *guessers.emplace_back(
            std::make_unique<AddressedStudent>(otherLoopback(host), m_server->port()));
        guesser.join(u"Подбор"_s, wrong);
        QVERIFY(guesser.waitForMessages(1));
        QVERIFY(text(guesser.messages().constLast(), "why").contains(u"Неверный код"_s));
    }
    QCOMPARE(withdrawn.size(), 1);
    QVERIFY(m_server->joinCodeWithdrawn());
    // This host number was not used in the loop, so the refusal comes from the withdrawn code and
    // not from a wait of its own address.
    AddressedStudent latecomer(otherLoopback(JoinGuard::WrongCodesPerCode), m_server->port());
    latecomer.join(u"Иванов"_s, m_server->joinCode());
    QVERIFY(latecomer.waitForMessages(1));
    QVERIFY(text(latecomer.messages().constLast(), "why").contains(u"больше не действует"_s));
    QCOMPARE(m_server->sessionCount(), 0);

    const QString old = m_server->joinCode();
    m_server->renewJoinCode();
    QCOMPARE(withdrawn.size(), 2);
    QVERIFY(!m_server->joinCodeWithdrawn());
    QVERIFY(m_server->joinCode() != old);
    // The same connection, refused before, gets in with the new code.
    latecomer.join(u"Иванов"_s, m_server->joinCode());
    QTRY_COMPARE(m_server->sessionCount(), 1);
}

void tst_WebTestServer::addressesCountedByTheirNetwork()
{
    // The addresses of one /64 are one device's, and an IPv4 address mapped into IPv6 is itself.
    JoinGuard guard([this] { return m_now; });
    for (const char *address : { "2001:db8:1:2::1", "2001:db8:1:2::2", "2001:db8:1:2:ffff::3" })
        guard.wrongCode(QHostAddress(QString::fromLatin1(address)));
    QCOMPARE(guard.secondsToWait(QHostAddress(u"2001:db8:1:2::99"_s)), JoinGuard::FirstWaitSeconds);
    QCOMPARE(guard.secondsToWait(QHostAddress(u"2001:db8:1:3::1"_s)), 0);
    for (int attempt = 0; attempt < JoinGuard::FreeAttempts; ++attempt)
        guard.wrongCode(QHostAddress(u"::ffff:192.168.1.7"_s));
    QCOMPARE(guard.secondsToWait(QHostAddress(u"192.168.1.7"_s)), JoinGuard::FirstWaitSeconds);
    QCOMPARE(guard.secondsToWait(QHostAddress(u"192.168.1.8"_s)), 0);
}

void tst_WebTestServer::testSentWithoutPoints()
{
    WebStudent *student = joined();
    QCOMPARE(student->count(u"test"_s), 1);
    // The message is searched as raw text, so points would be found under any key and at any
    // depth. Right answers are worth 2, hence the search for ":2"; the texts of the questions hold
    // digits, but none straight after a colon.
    const QString raw = *std::find_if(student->raw().cbegin(), student->raw().cend(),
        [](const QString &message) { return message.startsWith(u"{\"t\":\"test\""_s); });
    QVERIFY(!raw.contains(u"points"_s, Qt::CaseInsensitive));
    QVERIFY(!raw.contains(u":2"_s));

    const WebSession *session = m_server->session(soleSession());
    QVERIFY(session);
    const QJsonArray questions = student->last(u"test"_s).value(u"questions"_s).toArray();
    QCOMPARE(questions.size(), 3);
    bool reordered = false;
    for (int position = 0; position < 3; ++position) {
        // The session maps what the student sees to the test: questionAt() gives the question
        // shown at a position, and variantOrder(position) lists variants as shown. With an order
        // of 2, 0, 1 the first answer on the page must be the text of variant 2.
        const TQuest &quest = m_test.GetQuest(session->questionAt(position));
        const QJsonObject question = questions.at(position).toObject();
        QCOMPARE(text(question, "text"), fromCp1251(quest.Text()));
        QCOMPARE(question.contains(u"picture"_s), !quest.Picture().isEmpty());
        const QJsonArray answers = question.value(u"answers"_s).toArray();
        QCOMPARE(answers.size(), 3);
        for (int shown = 0; shown < 3; ++shown) {
            const int variant = session->variantOrder(position).at(shown);
            QCOMPARE(answers.at(shown).toString(), fromCp1251(quest.GetAnswer(variant)));
            // One variant out of its place in any question is enough. Without this, a server that
            // never shuffled would pass the comparisons above.
            reordered = reordered || variant != shown;
        }
        if (question.contains(u"picture"_s)) {
            const QString url = text(question, "picture");
            QVERIFY(url.startsWith(u"data:image/png;base64,"_s));
            // The prefix "data:image/png;base64," is 22 characters long; what follows is the
            // picture itself.
            const QImage image = QImage::fromData(QByteArray::fromBase64(url.mid(22).toLatin1()), "PNG");
            QCOMPARE(image.size(), QSize(4, 3));
        }
    }
    QVERIFY(reordered);
}

// Follows one student from the first answer to the stored result. Six answers are sent, a wrong
// and then the right one for each question, and six acknowledgements are expected. Late, stale and
// impossible messages follow, and the graded result must show only the right answers.
void tst_WebTestServer::answersAcknowledgedAndGraded()
{
    WebStudent *student = joined();
    const int id = soleSession();
    QSignalSpy finished(m_server, &WebTestServer::finished);
    m_server->start(0);
    QVERIFY(QTest::qWaitFor([&] { return student->lastPhase() == u"testing"_s; }));
    QCOMPARE(student->count(u"ack"_s), 0);
    // A limit of 0 means no limit, which the page is told as a null time left.
    QVERIFY(student->last(u"state"_s).value(u"left"_s).isNull());

    const WebSession *session = m_server->session(id);
    // Starting at 10 leaves lower numbers free for the stale copies sent later. The six answers of
    // the loop carry 11 to 16.
    qint64 sequence = 10;
    for (int position = 0; position < 3; ++position) {
        // The answer sent is a place on the page, not a variant number. If variant 1 is shown
        // last, right is 2 and the wrong one sent first is (2 + 1) % 3 = 0.
        const int right = int(session->variantOrder(position).indexOf(1));
        student->answer(position, (right + 1) % 3, ++sequence);
        student->answer(position, right, ++sequence);
    }
    QVERIFY(student->waitFor(u"ack"_s, 6));
    // A copy of the kept answer is acknowledged; a late copy of an earlier one is not, and the page
    // is told the record with the sequence it holds; a variant that does not exist is neither.
    student->answer(2, int(session->variantOrder(2).indexOf(1)), 3);
    QVERIFY(student->waitFor(u"ack"_s, 7));
    const int states = student->count(u"state"_s);
    student->answer(1, 3, ++sequence);
    student->answer(2, -1, ++sequence);
    student->answer(0, (session->variantOrder(0).indexOf(1) + 2) % 3, 3);
    // Messages are handled in turn, so when the state for the third message arrives the two
    // impossible answers before it have been dealt with as well.
    QVERIFY(student->waitFor(u"state"_s, states + 1));
    // Still 16, the last of the loop: the impossible answers carried 17 and 18, and neither was
    // kept.
    QCOMPARE(student->last(u"state"_s).value(u"sequence"_s).toInteger(), 16);
    QCOMPARE(student->last(u"state"_s).value(u"answers"_s).toArray().at(0).toInt(),
        session->variantOrder(0).indexOf(1));
    student->finish();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), id);
    // Six from the loop and one for the repeated copy; nothing since has been acknowledged.
    QCOMPARE(student->count(u"ack"_s), 7);
    QTRY_COMPARE(student->lastPhase(), u"ended"_s);
    QCOMPARE(text(student->last(u"state"_s), "ending"), u"finished"_s);

    TozmTest result;
    m_server->fillResult(id, result);
    QCOMPARE(fromCp1251(result.StudName()), u"Иванов Иван"_s);
    QCOMPARE(result.TestName(), m_test.TestName());
    QCOMPARE(result.QuestCount(), 3);
    // Three right answers of 2 points each. The wrong ones sent first must not count, since the
    // later answer to a question replaces the earlier.
    QCOMPARE(result.Score(), 6);
    QCOMPARE(result.MaxScore(), 6);
    // The result lists the questions in the order this student saw them, so they are compared
    // through questionAt() and not by index alone. The picture has to move along with its
    // question.
    for (int position = 0; position < 3; ++position)
        QCOMPARE(result.GetQuest(position).Text(), m_test.GetQuest(session->questionAt(position)).Text());
    QCOMPARE(
        result.GetQuest(0).Picture().isEmpty(), m_test.GetQuest(session->questionAt(0)).Picture().isEmpty());

    m_server->resultStored(id);
    QTRY_COMPARE(text(student->last(u"state"_s), "result"), u"stored"_s);
    // Once ended, a second finish changes nothing and an answer comes back refused.
    student->finish();
    student->answer(0, 0, ++sequence);
    // The finish was sent before this answer, so the refusal also shows that the finish has been
    // handled before the signals are counted.
    QVERIFY(student->waitFor(u"late"_s));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(student->count(u"ack"_s), 7);
}

// A token stands for a session, not for a connection. A page that presents it gets the test, the
// kept answers and the same token, and no new join is announced. Of two pages with one token the
// later one wins.
void tst_WebTestServer::resumeKeepsTheSession()
{
    WebStudent *first = joined();
    const int id = soleSession();
    const QString token = text(first->last(u"session"_s), "token");
    QCOMPARE(token.size(), 32);
    m_server->start(0);
    QVERIFY(QTest::qWaitFor([&] { return first->lastPhase() == u"testing"_s; }));
    first->answer(2, 1, 1);
    QVERIFY(first->waitFor(u"ack"_s));
    QSignalSpy online(m_server, &WebTestServer::onlineChanged);
    first->socket().close();
    // The server learns of the closing through the event loop, so the session goes offline only
    // some time after close() returns.
    QTRY_VERIFY(!m_server->online(id));

    WebStudent second(m_server->port());
    QVERIFY(second.waitForConnected());
    second.resume(token);
    QVERIFY(second.waitFor(u"state"_s));
    QVERIFY(m_server->online(id));
    QCOMPARE(text(second.last(u"session"_s), "token"), token);
    QCOMPARE(second.count(u"test"_s), 1);
    QCOMPARE(second.last(u"state"_s).value(u"answers"_s).toArray().at(2).toInt(), 1);
    QCOMPARE(m_server->sessionCount(), 1);
    QCOMPARE(m_joinedSpy->size(), 1);

    // A third page with the same token takes the session over; the second one is closed.
    WebStudent third(m_server->port());
    third.resume(token);
    QVERIFY(third.waitFor(u"state"_s));
    QVERIFY(second.waitForClosed());
    // Sequence 2 follows the 1 used by the first page: numbering continues over the session,
    // whichever page sends the answer.
    third.answer(2, 0, 2);
    QVERIFY(third.waitFor(u"ack"_s));
    QCOMPARE(m_server->session(id)->chosen().at(2), 0);

    WebStudent stranger(m_server->port());
    stranger.resume(QString(32, u'0'));
    QVERIFY(stranger.waitFor(u"unknown"_s));
    stranger.answer(2, 2, 3);
    // Without a session nothing is taken; a join after it is still answered in order.
    stranger.join(u""_s, m_server->joinCode());
    QVERIFY(stranger.waitFor(u"refused"_s));
    QCOMPARE(stranger.count(u"ack"_s), 0);
    QCOMPARE(m_server->session(id)->chosen().at(2), 0);
}

void tst_WebTestServer::joinUnderTheNameOfASessionAwayContinuesIt()
{
    WebStudent *first = joined();
    const int id = soleSession();
    m_server->start(0);
    QVERIFY(QTest::qWaitFor([&] { return first->lastPhase() == u"testing"_s; }));
    first->answer(0, 2, 1);
    QVERIFY(first->waitFor(u"ack"_s));
    // The browser is killed and has lost its token.
    first->socket().abort();
    // This wait is needed before the next join: while the session still counts as online, the same
    // name would get a session of its own.
    QTRY_VERIFY(!m_server->online(id));

    WebStudent again(m_server->port());
    again.join(u"Иванов Иван"_s, m_server->joinCode());
    // The server first asks and changes nothing. Only a second join with "continue" set takes up
    // the old session, so a namesake is not put into it unasked.
    QVERIFY(again.waitFor(u"continue"_s));
    QCOMPARE(m_server->sessionCount(), 1);
    again.send({ { u"t"_s, u"join"_s }, { u"name"_s, u"Иванов Иван"_s }, { u"code"_s, m_server->joinCode() },
        { u"continue"_s, true } });
    QVERIFY(again.waitFor(u"state"_s));
    // The page that lost its token gets the session's token again and can resume with it later.
    QCOMPARE(text(again.last(u"session"_s), "token"), QString::fromLatin1(m_server->session(id)->token()));
    QCOMPARE(again.last(u"state"_s).value(u"answers"_s).toArray().at(0).toInt(), 2);
    QCOMPARE(m_server->sessionCount(), 1);
    QCOMPARE(m_joinedSpy->size(), 1);
    QVERIFY(m_server->online(id));

    // While the session is connected, a namesake is a student of its own.
    joined();
    QCOMPARE(m_server->sessionCount(), 2);
}

// Walks along one deadline. The limit is 60 s; after 50 s there are 10 s left, 30 s are added, and
// the page is told 40000 ms. 39 s later an answer is still taken, one more second reaches the
// deadline, and the test ends only when the grace has passed too.
void tst_WebTestServer::timeLimitKeptByTheServer()
{
    WebStudent *student = joined();
    const int id = soleSession();
    QSignalSpy finished(m_server, &WebTestServer::finished);
    m_server->start(60);
    QVERIFY(QTest::qWaitFor([&] { return student->lastPhase() == u"testing"_s; }));
    QCOMPARE(student->last(u"state"_s).value(u"left"_s).toInteger(), 60000);
    m_now += std::chrono::seconds(50);
    m_server->addTime(id, 30);
    QTRY_COMPARE(student->last(u"state"_s).value(u"left"_s).toInteger(), 40000);
    m_now += std::chrono::seconds(39);
    m_server->tick();
    QCOMPARE(finished.size(), 0);
    student->answer(0, 1, 1);
    QVERIFY(student->waitFor(u"ack"_s));
    m_now += std::chrono::seconds(1);
    // A page that is away may still bring answers given in time, until the grace is over.
    m_server->tick();
    QCOMPARE(finished.size(), 0);
    // One millisecond past the grace, so the outcome does not hang on how the exact boundary is
    // treated.
    m_now += LatenessGrace + std::chrono::milliseconds(1);
    m_server->tick();
    QCOMPARE(finished.size(), 1);
    QTRY_COMPARE(student->lastPhase(), u"ended"_s);
    QCOMPARE(text(student->last(u"state"_s), "ending"), u"time"_s);
    // Stamped as given with 1000 ms left, but the session has already ended, and a stamp does not
    // open it again.
    student->answer(1, 1, 2, 1000);
    QVERIFY(student->waitFor(u"late"_s));
    QCOMPARE(student->count(u"ack"_s), 1);
    QCOMPARE(m_server->session(id)->chosen(), QList<qint32>({ 1, -1, -1 }));
    // A student who joins once the testing goes on is started with the whole limit.
    WebStudent *late = joined(u"Петров"_s);
    QCOMPARE(late->lastPhase(), u"testing"_s);
    // The 30 s added above belonged to the first student's session alone; the latecomer gets the
    // plain 60 s, counted from the join.
    QCOMPARE(late->last(u"state"_s).value(u"left"_s).toInteger(), 60000);
}

// Times are in milliseconds around a limit of 60 s. After the deadline an answer is taken only if
// its stamp says that time was left and it arrives within the grace. So 10000 with a stamp of 5000
// is taken, 50 with no stamp is refused, and at 30001 no stamp helps, not even one of an hour.
void tst_WebTestServer::answerCheckedWhenItArrives_data()
{
    QTest::addColumn<int>("msAfterDeadline");
    QTest::addColumn<int>("leftWhenGiven"); // the page's stamp; none when negative
    QTest::addColumn<bool>("taken");
    QTest::newRow("before the deadline") << -1 << -1 << true;
    QTest::newRow("0.05 s after, no stamp") << 50 << -1 << false;
    QTest::newRow("0.2 s after, given with no time left") << 200 << 0 << false;
    QTest::newRow("given in time, delivered 10 s late") << 10000 << 5000 << true;
    QTest::newRow("given in time, delivered past the grace") << 30001 << 5000 << false;
    QTest::newRow("a stamp beyond the limit") << 30001 << 3600000 << false;
}

void tst_WebTestServer::answerCheckedWhenItArrives()
{
    QFETCH(int, msAfterDeadline);
    QFETCH(int, leftWhenGiven);
    QFETCH(bool, taken);
    WebStudent *student = joined();
    const int id = soleSession();
    QSignalSpy finished(m_server, &WebTestServer::finished);
    m_server->start(60);
    QVERIFY(QTest::qWaitFor([&] { return student->lastPhase() == u"testing"_s; }));
    // No tick: the answer itself meets the deadline.
    m_now += std::chrono::seconds(60) + std::chrono::milliseconds(msAfterDeadline);
    student->answer(0, 1, 1, leftWhenGiven);
    // Waits for either reply, so a wrong decision shows up in the comparisons below and not as a
    // timeout.
    QVERIFY(QTest::qWaitFor([&] { return student->count(u"ack"_s) + student->count(u"late"_s) > 0; }));
    QCOMPARE(student->count(u"ack"_s), taken ? 1 : 0);
    QCOMPARE(m_server->session(id)->chosen().at(0), taken ? 1 : -1);
    // Taken after the deadline makes the result late, as the student program's.
    QCOMPARE(m_server->session(id)->late(), taken && msAfterDeadline > 0);
    // A refused answer ends the session by itself, without tick(). One that is taken, even late,
    // leaves it running.
    QCOMPARE(finished.size(), taken ? 0 : 1);
    if (!taken)
        QCOMPARE(text(student->last(u"state"_s), "ending"), u"time"_s);
}

void tst_WebTestServer::stopEndsOnlyStartedTests()
{
    WebStudent *finishedEarly = joined(u"Первый"_s);
    WebStudent *stopped = joined(u"Второй"_s);
    QSignalSpy finished(m_server, &WebTestServer::finished);
    m_server->start(0);
    QVERIFY(QTest::qWaitFor([&] { return finishedEarly->lastPhase() == u"testing"_s; }));
    finishedEarly->finish();
    QTRY_COMPARE(finished.size(), 1);
    m_server->stop();
    // Two and not three: the student who had finished already is not reported again.
    QCOMPARE(finished.size(), 2);
    QTRY_COMPARE(text(stopped->last(u"state"_s), "ending"), u"stopped"_s);
    // Sessions are numbered from 0 in the order of joining, so 1 is the second student, the one
    // who was stopped.
    QCOMPARE(finished.at(1).at(0).toInt(), 1);
    WebStudent *afterStop = joined(u"Третий"_s);
    // After the stop a newcomer waits for the next start; after a start, as the time limit test
    // shows, a newcomer begins at once.
    QCOMPARE(afterStop->lastPhase(), u"ready"_s);
}

void tst_WebTestServer::tricklingRequestIsClosed()
{
    // A plain request may not trickle on; a page's WebSocket is never cut for its age.
    WebStudent *member = joined();
    QTcpSocket trickling;
    trickling.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(trickling.waitForConnected());
    // The empty line that ends the headers is left out, so the server keeps waiting for the rest
    // of the request.
    trickling.write("GET / HTTP/1.1\r\nHost: x\r\n");
    // The system completes a connection before the server's code has seen it, so
    // waitForConnected() is not enough. The clock may move only after the gate has counted the
    // connection; the other one is the member's WebSocket.
    QTRY_COMPARE(gate()->openConnections(), 2);
    m_now += ConnectionGate::RequestTimeout;
    m_server->tick();
    QTRY_COMPARE(trickling.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(member->socket().state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(gate()->openConnections(), 1);
    // A kept-alive connection has as long again for its next request.
    QTcpSocket keptAlive;
    keptAlive.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(keptAlive.waitForConnected());
    m_now += ConnectionGate::RequestTimeout - std::chrono::seconds(1);
    keptAlive.write("GET /page.css HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    // The condition is evaluated again and again, and what was read is added up, so an answer
    // arriving in pieces is still recognised.
    QTRY_VERIFY((answer += keptAlive.readAll()).startsWith("HTTP/1.1 200"));
    // The connection is now almost twice the timeout old, but its last request was answered only
    // the timeout less 1 s ago, so it stays. The next second completes the timeout, and it is
    // closed.
    m_now += ConnectionGate::RequestTimeout - std::chrono::seconds(1);
    m_server->tick();
    QCOMPARE(keptAlive.state(), QAbstractSocket::ConnectedState);
    m_now += std::chrono::seconds(1);
    m_server->tick();
    QTRY_COMPARE(keptAlive.state(), QAbstractSocket::UnconnectedState);
}

void tst_WebTestServer::boundsOfAConnection()
{
    // A message longer than any page sends closes the connection.
    WebStudent big(m_server->port());
    QVERIFY(big.waitForConnected());
    // The name alone is as long as the bound, and the JSON around it takes the message past it.
    big.join(QString(WebTestServer::MaxMessageBytes, u'a'), m_server->joinCode());
    QVERIFY(big.waitForClosed());
    QCOMPARE(m_server->sessionCount(), 0);

    // A connection that does not join in time is closed; one that did stays.
    WebStudent *member = joined();
    WebStudent silent(m_server->port());
    QVERIFY(silent.waitForConnected());
    // The server times the connection from when it took it up.
    QVERIFY(QTest::qWaitFor([&] {
        const QList<QWebSocket *> taken = m_server->findChildren<QWebSocket *>();
        return std::any_of(taken.cbegin(), taken.cend(),
            [&](const QWebSocket *socket) { return socket->peerPort() == silent.socket().localPort(); });
    }));
    m_now += WebTestServer::JoinTimeout;
    m_server->tick();
    QVERIFY(silent.waitForClosed());
    QCOMPARE(member->socket().state(), QAbstractSocket::ConnectedState);

    // No place left: the window says so.
    m_server->setPlaceCheck([] { return false; });
    // The check is asked when a student joins; the member who joined before it was set keeps the
    // place and is the one session counted.
    WebStudent refused(m_server->port());
    refused.join(u"Сидоров"_s, m_server->joinCode());
    QVERIFY(refused.waitFor(u"refused"_s));
    QVERIFY(text(refused.last(u"refused"_s), "why").contains(u"места"_s));
    QCOMPARE(m_server->sessionCount(), 1);
}

void tst_WebTestServer::webSocketsNeverWearOut()
{
    // Far more WebSockets in turn than connections may be open at once: each frees its place.
    for (int page = 0; page < ConnectionGate::MaxConnections + 44; ++page) {
        WebStudent student(m_server->port());
        QVERIFY2(student.waitForConnected(), qPrintable(u"WebSocket %1"_s.arg(page)));
        student.socket().close();
        QVERIFY(student.waitForClosed());
    }
    // waitForClosed() speaks for the client's end only; the gate may count the last connection a
    // little longer.
    QTRY_COMPARE(gate()->openConnections(), 0);
    QVERIFY(httpReply("GET / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 200"));
    QVERIFY(joined()->count(u"test"_s) == 1);
}

void tst_WebTestServer::webSocketInputBoundedForItsWholeLife()
{
    // Messages of a kind the server ignores, each well within the bound of a message, until the
    // bound of the connection is passed.
    WebStudent *member = joined();
    const QJsonObject filler { { u"t"_s, u"filler"_s }, { u"x"_s, QString(1000, u'x') } };
    // Each message is longer than its 1000 characters of filler, so this many are sure to pass the
    // bound, with 50 to spare.
    const int needed = int(ConnectionGate::MaxBytesPerConnection / 1000) + 50;
    for (int sent = 0; sent < needed && member->socket().state() == QAbstractSocket::ConnectedState; ++sent) {
        member->send(filler);
        // Without this the loop would only pile up data: the server reads in the same thread and
        // needs the event loop to run.
        QCoreApplication::processEvents();
    }
    QVERIFY(member->waitForClosed());
    QTRY_VERIFY(!m_server->online(soleSession()));
}

// A place is given back when the session ends, by finish or by stop, although both students stay
// connected.
void tst_WebTestServer::finishedSessionsGiveTheirPlacesBack()
{
    WebStudent *first = joined(u"Первый"_s);
    joined(u"Второй"_s);
    QCOMPARE(m_server->placesTaken(), 2);
    m_server->start(0);
    QVERIFY(QTest::qWaitFor([&] { return first->lastPhase() == u"testing"_s; }));
    first->finish();
    QTRY_COMPARE(m_server->placesTaken(), 1);
    m_server->stop();
    QCOMPARE(m_server->placesTaken(), 0);
}

void tst_WebTestServer::oneAddressHoldsItsShareOfConnections()
{
    // Newcomers from a full address take the places of its own oldest waiting connections.
    const TricklingClients held(m_server->port(), gate()->connectionsPerAddress() + 10, 1);
    QTRY_COMPARE(gate()->openConnections(), gate()->connectionsPerAddress());
    // A room of thirty behind one address has room for all.
    m_server->setPlaces(30);
    // Thirty places must allow at least 90 connections from one address, three for each student.
    QVERIFY(gate()->connectionsPerAddress() >= 30 * 3);
    QVERIFY(httpReply("GET / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 200"));
}

void tst_WebTestServer::pageLoadFindsAPlaceAmongTricklers()
{
    // Every place is taken by connections that trickle from many addresses; a page still loads and
    // a student still joins, and the member keeps its connection.
    WebStudent *member = joined(u"Первый"_s);
    // Together with the member's WebSocket this asks for one connection more than the gate allows,
    // spread over 40 addresses so that no single share is the reason for closing.
    const TricklingClients held(m_server->port(), ConnectionGate::MaxConnections, 40);
    QTRY_COMPARE(gate()->openConnections(), ConnectionGate::MaxConnections);
    QVERIFY(httpReply("GET / HTTP/1.1\r\nHost: x\r\n\r\n").startsWith("HTTP/1.1 200"));
    WebStudent *second = joined(u"Второй"_s);
    QCOMPARE(second->count(u"session"_s), 1);
    QCOMPARE(member->socket().state(), QAbstractSocket::ConnectedState);
}

void tst_WebTestServer::neverReadingClientIsClosed()
{
    // A request each time the server has taken the one before, never reading the answers: the
    // connection is closed once its answers waiting to be sent pass their bound, long before its
    // requests would have brought tens of MiB of them.
    QTcpSocket greedy;
    // With room for one byte the client stops reading. The system's buffers fill up, and further
    // answers wait in the server's own socket, where they count against the bound.
    greedy.setReadBufferSize(1);
    greedy.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(greedy.waitForConnected());
    QTRY_COMPARE(gate()->openConnections(), 1);
    // Only one connection is open, so the socket found is the server's end of it. The QPointer
    // turns null if the gate deletes the socket, which the loop takes as closed.
    const QPointer<QTcpSocket> served = gate()->findChild<QTcpSocket *>();
    const int most = 3000;
    int sent = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!served || served->state() != QAbstractSocket::ConnectedState)
                return true;
            // The next request goes out only when the server has read the one before, so it is the
            // answers that pile up and not the requests.
            if (served->bytesAvailable() == 0 && greedy.bytesToWrite() == 0 && sent < most) {
                greedy.write("GET /page.js HTTP/1.1\r\nHost: x\r\n\r\n");
                ++sent;
            }
            return false;
        },
        30000));
    // Staying below the cap shows that the connection was closed while requests were still being
    // sent.
    QVERIFY2(sent < most, qPrintable(QString::number(sent)));
}

void tst_WebTestServer::unsentAnswersBoundedOverAll()
{
    // Twenty never-reading clients, each brought close to the bound of its own connection: all
    // together they would be past the bound of all, so the server closes some of them first.
    const int clients = 20;
    // 64 KiB below the bound of one connection, so that the bound over all connections is the one
    // met first.
    const qint64 each = ConnectionGate::MaxUnsentPerConnection - 64 * 1024;
    QVERIFY(clients * each > ConnectionGate::MaxUnsentInAll);
    std::vector<std::unique_ptr<QTcpSocket>> greedy;
    for (int client = 0; client < clients; ++client) {
        auto &socket = *greedy.emplace_back(std::make_unique<QTcpSocket>());
        socket.setReadBufferSize(1);
        // Set before connecting. A small receive buffer leaves less of the answers in the system
        // and more of them waiting in the server.
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected());
    }
    QTRY_COMPARE(gate()->openConnections(), clients);
    // The server's end of each client's connection.
    QList<QPointer<QTcpSocket>> served;
    for (const auto &client : greedy) {
        const QList<QTcpSocket *> ends = gate()->findChildren<QTcpSocket *>();
        // The result of the search is used without a check, which relies on the count above: by
        // then the gate has taken up all the clients.
        served.append(*std::find_if(ends.cbegin(), ends.cend(),
            [&](const QTcpSocket *end) { return end->peerPort() == client->localPort(); }));
    }
    qint64 mostInAll = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            qint64 inAll = 0;
            bool feeding = false;
            for (int client = 0; client < clients; ++client) {
                QTcpSocket *server = served.at(client);
                // A client whose connection was closed is passed over, so the feeding can end when
                // those left have reached their amount.
                if (!server || server->state() != QAbstractSocket::ConnectedState)
                    continue;
                inAll += server->bytesToWrite();
                if (server->bytesToWrite() < each) {
                    feeding = true;
                    if (server->bytesAvailable() == 0 && greedy.at(client)->bytesToWrite() == 0)
                        greedy.at(client)->write("GET /page.js HTTP/1.1\r\nHost: x\r\n\r\n");
                }
            }
            // The highest total seen over all rounds is kept, because closing connections brings
            // the total down again before the end.
            mostInAll = qMax(mostInAll, inAll);
            return !feeding;
        },
        60000));
    QVERIFY2(mostInAll <= ConnectionGate::MaxUnsentInAll, qPrintable(QString::number(mostInAll)));
    // Had none been closed, the total would have come to more than MaxUnsentInAll.
    QVERIFY(gate()->openConnections() < clients);
}

// Sends the request bytes as they stand and reads until the given number of header blocks has
// arrived. The body may still be incomplete then, so callers should rely on the headers only. If
// no connection is made the reply is empty; on a timeout it is whatever came so far.
QByteArray tst_WebTestServer::httpReply(const QByteArray &request, int replies)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    if (!socket.waitForConnected())
        return {};
    socket.write(request);
    QByteArray reply;
    if (!QTest::qWaitFor([&] {
            reply += socket.readAll();
            return reply.count("\r\n\r\n") >= replies;
        }))
        qWarning("no reply");
    return reply;
}

// The page, its script and its style are served by fixed paths. The name a file has among the
// resources, paths that climb up, plain or percent-encoded, and methods other than GET and HEAD
// get an error as plain text.
void tst_WebTestServer::onlyThePageIsServed_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("page") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("200")
                          << QByteArray("text/html");
    QTest::newRow("script") << QByteArray("GET /page.js HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("200")
                            << QByteArray("text/javascript");
    QTest::newRow("style") << QByteArray("GET /page.css HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("200")
                           << QByteArray("text/css");
    QTest::newRow("resource path") << QByteArray("GET /web/index.html HTTP/1.1\r\nHost: x\r\n\r\n")
                                   << QByteArray("404") << QByteArray("text/plain");
    QTest::newRow("up the tree") << QByteArray("GET /../../../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n")
                                 << QByteArray("404") << QByteArray("text/plain");
    QTest::newRow("encoded") << QByteArray("GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n")
                             << QByteArray("404") << QByteArray("text/plain");
    QTest::newRow("post") << QByteArray("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab")
                          << QByteArray("405") << QByteArray("text/plain");
    QTest::newRow("head") << QByteArray("HEAD /page.js HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("200")
                          << QByteArray("text/javascript");
}

void tst_WebTestServer::onlyThePageIsServed()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, type);
    const QByteArray reply = httpReply(request);
    QVERIFY2(reply.startsWith("HTTP/1.1 " + status), reply.left(80).constData());
    // Header names may be written in any case, so the block is lowered once and the expected texts
    // are in lower case.
    const QByteArray headers = reply.left(reply.indexOf("\r\n\r\n")).toLower();
    QVERIFY(headers.contains("content-type: " + type));
    QVERIFY(headers.contains("cache-control: no-store"));
    QVERIFY(headers.contains("content-security-policy: default-src 'none'; script-src 'self';"));
    QVERIFY(headers.contains("x-content-type-options: nosniff"));
    QVERIFY(!reply.contains("root:"));
}

void tst_WebTestServer::headIsAGetWithoutTheBody()
{
    QFile script(u":/web/page.js"_s);
    QVERIFY(script.open(QIODevice::ReadOnly));
    // The answer to the next request follows the headers at once: no body came between.
    const QByteArray reply
        = httpReply("HEAD /page.js HTTP/1.1\r\nHost: x\r\n\r\nGET /missing HTTP/1.1\r\nHost: x\r\n\r\n", 2);
    // The first byte after the first header block. A body sent by mistake would begin here, in
    // place of the second status line.
    const qsizetype end = reply.indexOf("\r\n\r\n") + 4;
    QVERIFY2(reply.mid(end).startsWith("HTTP/1.1 404"), reply.constData());
    // The length must be that of the script itself, as a GET would announce it, though no body
    // follows.
    QVERIFY(reply.left(end).toLower().contains("content-length: " + QByteArray::number(script.size())));
}

void tst_WebTestServer::oversizedRequestClosed()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(socket.waitForConnected());
    socket.write("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n");
    const QByteArray chunk(64 * 1024, 'x');
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (socket.state() != QAbstractSocket::ConnectedState)
                return true;
            // At most about 256 KiB wait in the client, so the announced 100 MB are never built up
            // in memory; the test passes as soon as the server closes.
            if (socket.bytesToWrite() < 4 * chunk.size())
                socket.write(chunk);
            return false;
        },
        20000));
}

// Equal names are the harder case: the earlier students are still connected, so the same name must
// lead to a new session and a new token.
void tst_WebTestServer::everySessionGetsItsOwnToken_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("two students") << QStringList { u"Иванов Иван"_s, u"Петров Пётр"_s };
    QTest::newRow("one name twice") << QStringList { u"Иванов Иван"_s, u"Иванов Иван"_s };
    QTest::newRow("a class") << QStringList(12, u"Ученик"_s);
}

void tst_WebTestServer::everySessionGetsItsOwnToken()
{
    QFETCH(QStringList, names);
    QHash<QString, int> sessionOf;
    for (const QString &name : std::as_const(names)) {
        const QString token = text(joined(name)->last(u"session"_s), "token");
        QCOMPARE(token.size(), 32);
        QVERIFY2(!sessionOf.contains(token), qPrintable(token));
        QCOMPARE(QString::fromLatin1(m_server->session(soleSession())->token()), token);
        sessionOf.insert(token, soleSession());
    }
    QCOMPARE(m_server->sessionCount(), names.size());
    // Each token takes up its own session again, and no other. The pages stay open, so that no
    // closing tells of another session meanwhile.
    std::vector<std::unique_ptr<WebStudent>> resumed;
    for (auto entry = sessionOf.cbegin(); entry != sessionOf.cend(); ++entry) {
        // A new spy for each token, so exactly one change is expected: the session taken over is
        // reported once, and the page that loses it brings no second signal.
        QSignalSpy online(m_server, &WebTestServer::onlineChanged);
        WebStudent &again = *resumed.emplace_back(std::make_unique<WebStudent>(m_server->port()));
        again.resume(entry.key());
        QVERIFY(again.waitFor(u"session"_s));
        QCOMPARE(text(again.last(u"session"_s), "token"), entry.key());
        QCOMPARE(online.size(), 1);
        QCOMPARE(online.at(0).at(0).toInt(), entry.value());
    }
}

// The expected keys are in sorted order, because the test sorts those it received before
// comparing.
void tst_WebTestServer::repliesCarryNoPoints_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("keys");
    const QStringList answerReply { u"n"_s, u"q"_s, u"t"_s };
    QTest::newRow("ack") << u"ack"_s << answerReply;
    QTest::newRow("late") << u"late"_s << answerReply;
    QTest::newRow("state") << u"state"_s
                           << QStringList { u"answers"_s, u"ending"_s, u"left"_s, u"phase"_s, u"result"_s,
                                  u"sequence"_s, u"t"_s };
}

void tst_WebTestServer::repliesCarryNoPoints()
{
    QFETCH(QString, type);
    QFETCH(QStringList, keys);
    WebStudent *student = joined();
    const int id = soleSession();
    m_server->start(600);
    QVERIFY(QTest::qWaitFor([&] { return student->lastPhase() == u"testing"_s; }));
    const WebSession *session = m_server->session(id);
    // All answers are right, so points and score exist on the server; the replies must still say
    // nothing of them.
    for (int position = 0; position < 3; ++position)
        student->answer(position, int(session->variantOrder(position).indexOf(1)), position + 1);
    QVERIFY(student->waitFor(u"ack"_s, 3));
    student->finish();
    QTRY_COMPARE(student->lastPhase(), u"ended"_s);
    m_server->resultStored(id);
    QTRY_COMPARE(text(student->last(u"state"_s), "result"), u"stored"_s);
    // By now an acknowledgement, a state for every phase and a refusal have been received, so each
    // row finds messages of its type.
    student->answer(0, 0, 10);
    QVERIFY(student->waitFor(u"late"_s));

    QVERIFY(student->count(type) > 0);
    for (const QJsonObject &message : student->messages()) {
        if (text(message, "t") != type)
            continue;
        QStringList got = message.keys();
        got.sort();
        QCOMPARE(got, keys);
        // What the student chose, in the order shown, and nothing of what it is worth.
        for (const QJsonValue chosen : message.value(u"answers"_s).toArray())
            QVERIFY(chosen.toInt() >= -1 && chosen.toInt() < 3);
    }
}

void tst_WebTestServer::answerForAnotherSessionRefused_data()
{
    QTest::addColumn<bool>("senderJoined");
    QTest::addColumn<QString>("naming");
    QTest::newRow("joined, naming the other's token") << true << u"token"_s;
    QTest::newRow("joined, naming the other's session") << true << u"session"_s;
    QTest::newRow("not joined, naming the other's token") << false << u"token"_s;
    QTest::newRow("not joined, naming the other's session") << false << u"session"_s;
}

// An answer counts for the session of the connection it came on, whatever token or session number
// it carries. From a joined sender it goes into the sender's own record; from a stranger it is
// dropped. The other student's answers and score stay untouched in both cases.
void tst_WebTestServer::answerForAnotherSessionRefused()
{
    QFETCH(bool, senderJoined);
    QFETCH(QString, naming);
    WebStudent *other = joined(u"Петров Пётр"_s);
    const int otherId = soleSession();
    const WebSession *otherSession = m_server->session(otherId);
    const QString otherToken = QString::fromLatin1(otherSession->token());
    // Joins after the other student, so from here on soleSession() is the sender's session.
    WebStudent *sender = senderJoined ? joined() : nullptr;
    WebStudent stranger(m_server->port());
    if (!sender)
        sender = &stranger;
    m_server->start(0);
    QVERIFY(QTest::qWaitFor([&] { return other->lastPhase() == u"testing"_s; }));

    // The right variant in the other student's order, as if answering for them.
    const int right = int(otherSession->variantOrder(0).indexOf(1));
    QJsonObject answer { { u"t"_s, u"answer"_s }, { u"q"_s, 0 }, { u"a"_s, right }, { u"n"_s, 1 } };
    // The session number goes in as a number and the token as a string, the forms in which the
    // server and the pages use them.
    answer.insert(naming, naming == u"token"_s ? QJsonValue(otherToken) : QJsonValue(otherId));
    sender->send(answer);
    if (senderJoined) {
        // Taken as the sender's own answer, in the sender's own session.
        QVERIFY(sender->waitFor(u"ack"_s));
        QCOMPARE(m_server->session(soleSession())->chosen().at(0), right);
    } else {
        // Messages on one connection are handled in turn: the refusal of what follows comes after.
        sender->join(QString(), m_server->joinCode());
        QVERIFY(sender->waitFor(u"refused"_s));
        QCOMPARE(sender->count(u"ack"_s), 0);
    }
    QCOMPARE(otherSession->chosen().at(0), -1);
    QCOMPARE(other->count(u"ack"_s), 0);
    TozmTest result;
    m_server->fillResult(otherId, result);
    QCOMPARE(result.Score(), 0);
}

// Runs without a GUI application, which QImage does not need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_WebTestServer)
#include "tst_webtestserver.moc"
