/*
 * Checks the record of a class's testing session: the time limits, the refusal of repeated
 * deliveries, and the store on disk from which an interrupted session is resumed. The clock is a
 * member variable, so time passes for a session only when a case moves it. A session works with a
 * store or in memory alone, and the cases about the store open its file a second time to see what
 * the next run would find.
 */
#include "ClassroomSession.h"
#include "SessionStore.h"
#include "UGenOzmel.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono;

class tst_ClassroomSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void limitIsTheCommonOneWithExtraTime_data();
    void limitIsTheCommonOneWithExtraTime();
    void deliveryInFlightIsARepeat();
    void resumedClaimIsCappedByTheRecord_data();
    void resumedClaimIsCappedByTheRecord();
    void storeKeepsTheSessionForTheNextRun();
    void sessionHeldByARunningProgramIsNotInterrupted();
    void storeOfAnotherSchemaIsNotUsed();
    void acknowledgementWaitsForTheCommit_data();
    void acknowledgementWaitsForTheCommit();

private:
    TozmTest m_test;
    Moment m_now {};
    // Made anew for each case, so no case finds the store of another.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString storePath() const { return m_folder->filePath(u"ozmel.sqlite"_s); }
    // What a kill of the program would leave: only what is committed.
    int committedDeliveries() const;
    // The clock is read through the lambda at each call, so a change of m_now is seen by a session
    // that already exists.
    ClassroomSession session(SessionStore *store = nullptr)
    {
        return ClassroomSession(
            m_test, [this] { return m_now; }, store);
    }
};

void tst_ClassroomSession::init()
{
    m_test.Clear();
    m_test.setTestName("Test");
    TQuest &quest = m_test.GetQuest(m_test.AddQuest());
    quest.SetText("Question");
    quest.AddAnswer("Right", 1);
    m_now = Moment {} + hours(1000);
    m_folder = std::make_unique<QTemporaryDir>();
}

// The limit is the common time plus the extra time, with two exceptions. 0 means no limit, and
// extra time does not turn it into one. 65000 + 1200 is 66200, more than 16 bits hold, so it stops
// at 65535 and does not wrap round to 664.
void tst_ClassroomSession::limitIsTheCommonOneWithExtraTime_data()
{
    QTest::addColumn<int>("common");
    QTest::addColumn<int>("extra");
    QTest::addColumn<int>("limit");
    QTest::newRow("no limit stays none") << 0 << 600 << 0;
    QTest::newRow("extra time lengthens") << 600 << 120 << 720;
    QTest::newRow("at most 16 bits of seconds") << 65000 << 1200 << 65535;
}

void tst_ClassroomSession::limitIsTheCommonOneWithExtraTime()
{
    QFETCH(int, common);
    QFETCH(int, extra);
    QFETCH(int, limit);
    ClassroomSession classroom = session();
    // The same rule for a student program and a browser.
    for (const int id :
        { classroom.programStudent("Program"), classroom.addBrowserStudent("Browser", "t") }) {
        classroom.addExtraSeconds(id, extra);
        QCOMPARE(int(classroom.start(id, quint16(common))), limit);
        // The clock has not moved since the start, so the whole limit is left; without a limit
        // there is no value at all, which is not the same as 0.
        QCOMPARE(
            classroom.timeLeft(id), limit == 0 ? std::nullopt : std::optional<milliseconds>(seconds(limit)));
    }
}

void tst_ClassroomSession::deliveryInFlightIsARepeat()
{
    ClassroomSession classroom = session();
    const int id = classroom.programStudent("Student");
    // claim() tells whether a delivery is to be taken. With true a key claimed before is refused,
    // and the claim alone is enough for that, before anything is settled.
    QVERIFY(classroom.claim("key", true));
    // A second copy while the first is still being stored.
    QVERIFY(!classroom.claim("key", true));
    classroom.settle("key", id, DeliveryState::Stored);
    QVERIFY(!classroom.claim("key", true));
    // The refused copies do not count as stored.
    QCOMPARE(classroom.storedCount(), 1);
    // The first delivery of a connection is never dropped by the rule of name and bytes.
    QVERIFY(classroom.claim("key", false));
    // A delivery that could not be read is taken when it comes readable.
    QVERIFY(classroom.claim("unread", true));
    classroom.forget("unread");
    QVERIFY(classroom.claim("unread", true));
}

// The limit is 600 seconds and 4 minutes pass, so the record allows 600 - 240 = 360. A claim of 18
// hours is cut to 360, while a claim of 100 is below it and stands. A student not seen before is
// measured by the common testing time, and with no testing either the claimed 500 is taken as it
// is.
void tst_ClassroomSession::resumedClaimIsCappedByTheRecord_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("testing");
    QTest::addColumn<int>("claimed");
    QTest::addColumn<int>("left");
    QTest::newRow("started here") << true << false << 18 * 3600 << 360;
    QTest::newRow("started here, less claimed") << true << false << 100 << 100;
    QTest::newRow("not seen, testing under way") << false << true << 18 * 3600 << 360;
    QTest::newRow("not seen, nothing known") << false << false << 500 << 500;
}

void tst_ClassroomSession::resumedClaimIsCappedByTheRecord()
{
    QFETCH(bool, started);
    QFETCH(bool, testing);
    QFETCH(int, claimed);
    QFETCH(int, left);
    ClassroomSession classroom = session();
    const int id = classroom.programStudent("Student");
    if (testing)
        classroom.setTesting(true, 600);
    if (started)
        classroom.start(id, 600);
    // Moved after the start and before the resumption, so the elapsed time counts against the
    // claim.
    m_now += 4min;
    classroom.resumeAnswering(id, quint32(claimed));
    QCOMPARE(classroom.timeLeft(id), std::optional<milliseconds>(seconds(left)));
}

void tst_ClassroomSession::storeKeepsTheSessionForTheNextRun()
{
    const QByteArray digest = ClassroomSession::testDigest(m_test);
    {
        // The block ends without close(), as when a program is interrupted. Leaving it also
        // destroys the first store, without which the second would not report the session as
        // interrupted.
        SessionStore store(storePath());
        QVERIFY2(store.isOpen(), qPrintable(store.error()));
        ClassroomSession classroom = session(&store);
        classroom.begin(u"Test"_s, u"/results"_s);
        classroom.setTesting(true, 600);
        const int program = classroom.programStudent("Program");
        classroom.addExtraSeconds(program, 120);
        classroom.start(program, 600);
        classroom.addBrowserStudent("Browser", "token");
        QVERIFY(classroom.claim("key", true));
        classroom.settle("key", program, DeliveryState::StoredLate, u"/results/a.ozr"_s);
        // Written ahead of the log as it happens.
        QVERIFY(QFile::exists(storePath() + u"-wal"_s));
    }
    SessionStore store(storePath());
    // The digest ties a saved session to its test, so it has to be computed from the same content
    // in both runs.
    const std::optional<SavedSession> saved = store.interrupted(digest);
    QVERIFY(saved);
    QCOMPARE(saved->resultsDir, u"/results"_s);
    QVERIFY(saved->testing);
    QCOMPARE(saved->commonLimit, quint16(600));
    QCOMPARE(saved->students.size(), 2);
    ClassroomSession classroom = session(&store);
    classroom.resume(*saved);
    const std::optional<int> program = classroom.findProgramStudent("Program");
    QVERIFY(program);
    QCOMPARE(classroom.student(*program)->extraSeconds, 120);
    const std::optional<milliseconds> left = classroom.timeLeft(*program);
    // 600 seconds and 120 extra make 720; the margin of 20 allows for time passing between the two
    // runs.
    QVERIFY(left && *left <= 720s && *left > 700s);
    QCOMPARE(classroom.browserStudents().size(), 1);
    QCOMPARE(classroom.student(classroom.browserStudents().constFirst())->token, QByteArray("token"));
    // The key settled in the first run is still refused, so a student who sends again after the
    // restart gives no second result.
    QVERIFY(!classroom.claim("key", true));
    QCOMPARE(classroom.lateCount(), 1);
    // Only a proper close ends the session in the store; after it there is nothing to resume.
    classroom.close();
    QVERIFY(!store.interrupted(digest));
}

// The first store is still alive when the second opens the same file. That alone sets this apart
// from an interrupted session, so both must exist together here.
void tst_ClassroomSession::sessionHeldByARunningProgramIsNotInterrupted()
{
    SessionStore running(storePath());
    ClassroomSession classroom = session(&running);
    classroom.begin(u"Test"_s, u"/results"_s);
    SessionStore another(storePath());
    QVERIFY(!another.interrupted(ClassroomSession::testDigest(m_test)));
}

void tst_ClassroomSession::storeOfAnotherSchemaIsNotUsed()
{
    {
        // Creates the file with the current schema and closes it, so that the version can be
        // changed from outside.
        SessionStore store(storePath());
        QVERIFY(store.isOpen());
    }
    {
        // The block makes the handle go away before removeDatabase(), which otherwise warns that
        // the connection is still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"test"_s);
        database.setDatabaseName(storePath());
        QVERIFY(database.open());
        QVERIFY(QSqlQuery(database).exec(u"UPDATE session_schema SET version = 99"_s));
        database.close();
    }
    QSqlDatabase::removeDatabase(u"test"_s);
    SessionStore store(storePath());
    QVERIFY(!store.isOpen());
    QVERIFY2(store.error().contains(u"99"_s), qPrintable(store.error()));
    // Without its store the session goes on in memory.
    ClassroomSession classroom = session(&store);
    classroom.begin(u"Test"_s, {});
    QVERIFY(classroom.claim("key", true));
}

// Reads through a connection of its own, which does not see the uncommitted changes of the
// session's. -1 means the count could not be read, as distinct from 0 for no rows.
int tst_ClassroomSession::committedDeliveries() const
{
    int count = -1;
    {
        // The query and the handle must both be gone before the connection is removed, hence the
        // block.
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"reader"_s);
        database.setDatabaseName(storePath());
        QSqlQuery query(database);
        if (database.open() && query.exec(u"SELECT COUNT(*) FROM session_deliveries"_s) && query.next())
            count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(u"reader"_s);
    return count;
}

void tst_ClassroomSession::acknowledgementWaitsForTheCommit_data()
{
    QTest::addColumn<bool>("batched");
    QTest::newRow("changes one by one") << false;
    QTest::newRow("changes in a batch") << true;
}

// The callback counts the committed rows at the moment it is called. If it came before the commit
// it would find 0 and not 1, and a student would be told of a result that a kill could still lose.
void tst_ClassroomSession::acknowledgementWaitsForTheCommit()
{
    QFETCH(bool, batched);
    SessionStore store(storePath());
    ClassroomSession classroom = session(&store);
    classroom.begin(u"Test"_s, u"/results"_s);
    const int student = classroom.addBrowserStudent("Browser", "token");
    std::optional<int> committedWhenAcknowledged;
    {
        // Stays empty in the row without a batch. Otherwise the batch ends with the block, after
        // the callback has been registered.
        std::optional<ClassroomSession::Batch> batch;
        if (batched)
            batch.emplace(classroom);
        // Answers ahead of the delivery keep the disk busy for a while.
        for (int answer = 0; answer < 200; ++answer)
            classroom.saveBrowserState(student, QByteArray(4096, char(answer)));
        classroom.settle("key", student, DeliveryState::Stored, u"/results/a.ozr"_s);
        classroom.whenStored(this, [&] { committedWhenAcknowledged = committedDeliveries(); });
    }
    // The callback may come later from the event loop, which this wait keeps running. It writes to
    // a local variable by reference, so the function must not end before it has been called.
    QTRY_VERIFY(committedWhenAcknowledged);
    QCOMPARE(*committedWhenAcknowledged, 1);
}

QTEST_GUILESS_MAIN(tst_ClassroomSession)
#include "tst_classroomsession.moc"
