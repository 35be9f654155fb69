/*
 * Drives test results all the way to a PostgreSQL server: from the teacher's window with simulated
 * student programs and browsers, from separate writer processes, and from the command line tool. A
 * result is saved as a file, put in an outbox and sent on by an uplink, and the cases then query
 * the database to see what arrived. One cluster serves the whole run, while each case gets a fresh
 * database, so its counts start from zero. Several cases stop the cluster on purpose to make
 * results wait, and then need it running again.
 */
#include "Cp1251.h"
#include "MinutesEdit.h"
#include "PostgresCluster.h"
#include "ProgramRun.h"
#include "RemoteServer.h"
#include "RemoteWindowFixture.h"
#include "ResultOutbox.h"
#include "ResultRecovery.h"
#include "SchoolSchema.h"
#include "SchoolServer.h"
#include "SchoolUplink.h"
#include "StudentSide.h"
#include "UozmelAdmin.h"
#include "WebSession.h"
#include "WebStudent.h"
#include "WebTestServer.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// m_window, m_grid, m_results and m_now are not declared here: they come from RemoteWindowFixture,
// so cleanup() has to reset that state as well as the members below.
class tst_SchoolServer : public QObject, private RemoteWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void remoteResultsReachTheServer();
    void browserResultsReachTheServer();
    void resultsWaitWhileTheServerIsDownAndArriveOnce();
    void killedProgramSendsItsOutboxAfterRestart();
    void deliveryTheServerHasAlreadyLeavesTheOutboxOnce();
    void thirtyWritersGiveNoDuplicateAndNoLoss();
    void roleWithoutRightsGetsAPlainMessage_data();
    void roleWithoutRightsGetsAPlainMessage();
    void adminScriptGivesTheRightsARoleNeeds();
    void toolPushesEachFileOnceAndChecks();
    void mainWindowCountsWhatWaits();

private:
    // The default role, teacher, owns the database of the case; pupil is passed where a role
    // without rights is wanted.
    SchoolServerSettings settings(const QString &user = u"teacher"_s) const;
    void openSession();
    StudentSide &namedStudent(const QByteArray &name);
    void deliver(StudentSide &student, const QByteArray &name);
    // A result of the student written to a file of the temporary results folder.
    QString resultFile(const QByteArray &student);
    // A value that is no number becomes 0 here, so a comparison with 0 would prove little; the
    // cases compare with positive counts.
    qint64 count(const QString &query) { return m_cluster->value(query, m_database).toLongLong(); }
    // A school_writer with the arguments after the server's.
    QStringList writerArguments(
        const QString &outbox, const QString &prefix, int store, int expect, const QString &until) const;

    std::unique_ptr<PostgresCluster> m_cluster;
    QString m_database;
    // Not reset between cases, so that each database name is new within the cluster.
    int m_databases = 0;
    std::unique_ptr<SchoolUplink> m_uplink;
    // Held by pointer, so the references namedStudent() hands out stay valid when a later student
    // makes the vector grow.
    std::vector<std::unique_ptr<StudentSide>> m_students;
};

// Roles belong to the whole cluster and not to one database, so they are made once here. A skip in
// this function skips all the cases, which is what happens on a computer where the cluster cannot
// be set up.
void tst_SchoolServer::initTestCase()
{
    m_cluster = std::make_unique<PostgresCluster>();
    if (!m_cluster->isValid())
        QSKIP(qPrintable(m_cluster->whyNot()));
    QVERIFY(m_cluster->execute(u"CREATE ROLE teacher LOGIN"_s));
    QVERIFY(m_cluster->execute(u"CREATE ROLE pupil LOGIN"_s));
}

void tst_SchoolServer::init()
{
    // A case that failed while the server was stopped leaves it so.
    if (!m_cluster->isRunning())
        QVERIFY(m_cluster->start());
    // Runs before each data row too, so the two rows of a data-driven case get two databases, for
    // example school_7 and school_8.
    m_database = u"school_%1"_s.arg(++m_databases);
    QVERIFY(m_cluster->execute(u"CREATE DATABASE %1 OWNER teacher"_s.arg(m_database)));
}

// The uplink goes first, because its outbox may lie in the results folder, which is removed last.
// The window is closed only if the case opened one; several work without it.
void tst_SchoolServer::cleanup()
{
    m_uplink.reset();
    m_students.clear();
    if (m_window)
        closeWindow();
    m_results.reset();
}

SchoolServerSettings tst_SchoolServer::settings(const QString &user) const
{
    SchoolServerSettings settings;
    settings.host = u"127.0.0.1"_s;
    settings.port = m_cluster->port();
    settings.database = m_database;
    settings.user = user;
    settings.sslMode = u"disable"_s;
    return settings;
}

// The window must be open before the students connect, and the hook installed before the first
// result is saved. The cases never hand a result to the uplink themselves: the hook is what ties
// it to the saving.
void tst_SchoolServer::openSession()
{
    openWindow();
    // The outbox where the program keeps it, in the temporary home.
    m_uplink = std::make_unique<SchoolUplink>(
        settings(), SchoolUplink::Options { ResultOutbox::defaultPath(), 50ms });
    m_uplink->installAsHook();
}

// Connects a student program and returns once it has the test, so the caller may send codes or
// results at once.
StudentSide &tst_SchoolServer::namedStudent(const QByteArray &name)
{
    // Taken before connecting, so the wait works with students already there: with one connected
    // it waits for 2.
    const int before = m_window->server().connectionCount();
    auto &student = m_students.emplace_back(std::make_unique<StudentSide>(m_window->server().serverPort()));
    // QTRY_COMPARE leaves the enclosing function by a plain return, which would not compile in a
    // function that returns a reference; the lambda gives it a void function to leave.
    [&] { QTRY_COMPARE(m_window->server().connectionCount(), before + 1); }();
    student->sendName(name);
    student->waitForReply(rmTest);
    return *student;
}

// Sends a result and waits for the server's receipt. The receipts are counted beforehand, so an
// earlier one to the same student is not mistaken for the new one.
void tst_SchoolServer::deliver(StudentSide &student, const QByteArray &name)
{
    TozmTest results;
    fillTest(results);
    results.setStudName(name);
    // Only the first question gets an answer, which makes 1 point of 2, the score
    // remoteResultsReachTheServer() expects.
    results.GetQuest(0).SetChosen(1);
    const int taken = int(student.replies().count(rmResultsTaken));
    student.sendResults(results);
    QVERIFY(QTest::qWaitFor([&] { return student.replies().count(rmResultsTaken) > taken; }));
}

// The file is named after the student, so two calls in a case need different names. The name has
// to be Latin-1. The folder is made on first use and kept for the later calls.
QString tst_SchoolServer::resultFile(const QByteArray &student)
{
    if (!m_results)
        m_results = std::make_unique<QTemporaryDir>();
    TozmTest result;
    fillTest(result);
    result.setStudName(student);
    const QString path = m_results->filePath(QString::fromLatin1(student) + u".ozr"_s);
    // QVERIFY cannot be used in a function that returns a value, so a failure is only logged here
    // and shows up in the case that reads the file.
    if (!saveTestFile(result, path).succeeded())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

void tst_SchoolServer::remoteResultsReachTheServer()
{
    openSession();
    StudentSide &onTime = namedStudent(*toCp1251(u"Иванов"_s));
    StudentSide &late = namedStudent(*toCp1251(u"Петров"_s));
    onTime.sendCode(rmReady);
    late.sendCode(rmReady);
    QTRY_COMPARE(m_grid->cellText(1, 2), u"Готов к тестированию"_s);
    QTest::mouseClick(m_window->findChild<QCheckBox *>(u"CheckBox1"_s), Qt::LeftButton);
    auto *minutes = m_window->findChild<MinutesEdit *>(u"RxCalcEdit1"_s);
    // Selected first so that the typed digit replaces the old number and is not added to it.
    minutes->selectAll();
    QTest::keyClicks(minutes, u"1"_s);
    m_window->findChild<QAction *>(u"Ac_TStart"_s)->trigger();
    // The start must have reached the student before the clock is moved, or the 100 seconds would
    // not count against the limit.
    QVERIFY(late.waitForReply(rmStart));
    deliver(onTime, *toCp1251(u"Иванов"_s));
    // Moves the fixture's clock and waits for nothing. 100 seconds are past the limit of 1 minute,
    // so the second result is late and the first is not.
    m_now += 100s;
    deliver(late, *toCp1251(u"Петров"_s));

    QTRY_COMPARE(count(u"SELECT count(*) FROM ozmel_results"_s), 2);
    QCOMPARE(m_uplink->waiting(), 0);
    // Both rows are folded into one string, ordered by student so that the order of arrival does
    // not matter. The first reads: 1 point of 2, grade 2, not late (f), sent from this computer
    // (t). concat_ws leaves out nulls, so a missing value would shorten the row and fail the
    // comparison.
    QCOMPARE(m_cluster
                 ->value(u"SELECT string_agg(concat_ws('|', student, test, score, max_score, grade, late, "
                         u"computer = '%1'), ';' ORDER BY student) FROM ozmel_results"_s.arg(thisComputer()),
                     m_database)
                 .toString(),
        u"Иванов|Тест 1.2|1|2|2|f|t;Петров|Тест 1.2|1|2|2|t|t"_s);
    // The server keeps the very bytes of each file.
    const QStringList files = QDir(m_results->path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 2);
    for (const QString &name : files) {
        QFile file(m_results->filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes go into the query as hex and are compared by the server, so a row is counted
        // only if name and content both match.
        QCOMPARE(count(u"SELECT count(*) FROM ozmel_deliveries WHERE file_name = '%1' AND "
                       u"result_file = decode('%2', 'hex')"_s.arg(
                           name, QString::fromLatin1(file.readAll().toHex()))),
            1);
    }
}

void tst_SchoolServer::browserResultsReachTheServer()
{
    openSession();
    WebStudent student(m_window->webServer().port());
    student.join(u"Сидоров"_s, m_window->webServer().joinCode());
    // The browser must have joined before the start is triggered, since session 0 is looked up
    // right after it.
    QVERIFY(QTest::qWaitFor([&] { return student.count(u"state"_s) > 0; }));
    m_window->findChild<QAction *>(u"Ac_TStart"_s)->trigger();
    QTRY_COMPARE(student.lastPhase(), u"testing"_s);
    const WebSession *answering = m_window->webServer().session(0);
    // Variants are shown in an order of the session's own, so the right one is looked up by its
    // place: in the order 2, 0, 1 variant 1 stands at index 2. Right answers to both questions
    // give the score of 2 checked below.
    for (int position = 0; position < answering->questionCount(); ++position)
        student.answer(position, int(answering->variantOrder(position).indexOf(1)), position + 1);
    // Every answer is acknowledged before the finish is sent, so none can be missing from the
    // result.
    QVERIFY(student.waitFor(u"ack"_s, answering->questionCount()));
    student.finish();
    QTRY_COMPARE(count(u"SELECT count(*) FROM ozmel_results WHERE student = 'Сидоров' AND score = 2 AND "
                       u"NOT late"_s),
        1);
}

void tst_SchoolServer::resultsWaitWhileTheServerIsDownAndArriveOnce()
{
    openSession();
    StudentSide &first = namedStudent("First");
    StudentSide &second = namedStudent("Second");
    deliver(first, "First");
    // The first result must have arrived before the server stops, so that exactly one is left
    // waiting afterwards.
    QTRY_COMPARE(count(u"SELECT count(*) FROM ozmel_deliveries"_s), 1);

    QVERIFY(m_cluster->stop());
    deliver(second, "Second");
    // Stored in its folder as always, and waiting for the server.
    QCOMPARE(QDir(m_results->path()).entryList(QDir::Files).size(), 2);
    QTRY_COMPARE(m_uplink->waiting(), 1);
    QVERIFY(m_uplink->problem().contains(u"не отвечает"_s));

    QVERIFY(m_cluster->start());
    // Nothing asks for a new attempt: the uplink finds the server again by itself.
    QTRY_COMPARE(m_uplink->waiting(), 0);
    // The total would exceed 2 if a result were sent twice, and the distinct students would fall
    // below 2 if one were lost.
    QCOMPARE(count(u"SELECT count(*) FROM ozmel_deliveries"_s), 2);
    QCOMPARE(count(u"SELECT count(DISTINCT student) FROM ozmel_deliveries"_s), 2);
    QVERIFY(m_uplink->problem().isEmpty());
}

// The writer takes its arguments by position, so the order here must match what it reads.
// m_results must already be set, as its path is among them.
QStringList tst_SchoolServer::writerArguments(
    const QString &outbox, const QString &prefix, int store, int expect, const QString &until) const
{
    const SchoolServerSettings server = settings();
    return { outbox, m_results->path(), server.host, QString::number(server.port), server.database,
        server.user, prefix, QString::number(store), QString::number(expect), until };
}

void tst_SchoolServer::killedProgramSendsItsOutboxAfterRestart()
{
    m_results = std::make_unique<QTemporaryDir>();
    const QString outbox = m_results->filePath(u"ozmel.sqlite"_s);
    // Stopped before the writer starts, so none of its five results can get through and all are
    // still in the outbox when it is killed.
    QVERIFY(m_cluster->stop());
    QProcess teacher;
    teacher.start(
        QStringLiteral(OZMEL_SCHOOL_WRITER), writerArguments(outbox, u"Killed"_s, 5, 5, u"queued"_s));
    // The kill has to wait for this line of output; an earlier one could hit the writer while it
    // is still storing.
    QVERIFY(teacher.waitForReadyRead(120000));
    QCOMPARE(teacher.readAllStandardOutput(), "queued\n");
    teacher.kill();
    QVERIFY(teacher.waitForFinished());

    QVERIFY(m_cluster->start());
    QProcess restarted;
    // Stores 0 new results and expects 5, so whatever it sends was left by the killed process.
    restarted.start(
        QStringLiteral(OZMEL_SCHOOL_WRITER), writerArguments(outbox, u"Killed"_s, 0, 5, u"sent"_s));
    QVERIFY(restarted.waitForFinished(180000));
    QCOMPARE(restarted.exitCode(), 0);
    QCOMPARE(count(u"SELECT count(DISTINCT file_name) FROM ozmel_deliveries"_s), 5);
    QCOMPARE(ResultOutbox(outbox).size(), 0);
}

void tst_SchoolServer::deliveryTheServerHasAlreadyLeavesTheOutboxOnce()
{
    // As after a program killed between the server's commit and the outbox's delete.
    const QString path = resultFile("Twice");
    const SchoolDelivery delivery = *deliveryOfResultFile(path, false);
    // The delivery is now on the server, and the same one is put in the outbox below. The uplink
    // has to drop it there without making a second row.
    QCOMPARE(SchoolServer(settings()).send({ delivery }), 1);
    const QString outbox = m_results->filePath(u"ozmel.sqlite"_s);
    QVERIFY(ResultOutbox(outbox).add(delivery));

    m_uplink = std::make_unique<SchoolUplink>(settings(), SchoolUplink::Options { outbox, 50ms });
    QTRY_COMPARE(m_uplink->waiting(), 0);
    QCOMPARE(count(u"SELECT count(*) FROM ozmel_deliveries"_s), 1);
}

// 30 processes store 5 results each, so 150 rows, 150 distinct names and 150 files are expected,
// and an empty outbox.
void tst_SchoolServer::thirtyWritersGiveNoDuplicateAndNoLoss()
{
    constexpr int Writers = 30;
    constexpr int EachStores = 5;
    m_results = std::make_unique<QTemporaryDir>();
    // One outbox for all, as for teachers who share an account: the hardest case for it.
    const QString outbox = m_results->filePath(u"ozmel.sqlite"_s);
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int index = 0; index < Writers; ++index) {
        auto &writer = writers.emplace_back(std::make_unique<QProcess>());
        writer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The index is padded to two digits, giving prefixes from W00- to W29-, which keep the
        // writers' file names apart.
        writer->start(QStringLiteral(OZMEL_SCHOOL_WRITER),
            writerArguments(
                outbox, u"W%1-"_s.arg(index, 2, 10, QChar(u'0')), EachStores, EachStores, u"sent"_s));
    }
    // The processes are all running by now, so waiting for them in turn does not put them in a
    // row.
    for (auto &writer : writers) {
        QVERIFY(writer->waitForFinished(180000));
        QCOMPARE(writer->exitCode(), 0);
    }
    QCOMPARE(count(u"SELECT count(*) FROM ozmel_deliveries"_s), Writers * EachStores);
    QCOMPARE(count(u"SELECT count(DISTINCT file_name) FROM ozmel_deliveries"_s), Writers * EachStores);
    // The filter is needed because the outbox lies in the same folder.
    QCOMPARE(QDir(m_results->path()).entryList({ u"*.ozr"_s }, QDir::Files).size(), Writers * EachStores);
    QCOMPARE(ResultOutbox(outbox).size(), 0);
}

void tst_SchoolServer::roleWithoutRightsGetsAPlainMessage_data()
{
    QTest::addColumn<bool>("tablesMade");
    QTest::newRow("the tables are not there yet") << false;
    QTest::newRow("the tables are there, the rights not") << true;
}

void tst_SchoolServer::roleWithoutRightsGetsAPlainMessage()
{
    QFETCH(bool, tablesMade);
    // Opening as the owner creates the tables, so the pupil then fails for lack of rights on them
    // and not for lack of tables. Both rows must give the same message.
    if (tablesMade)
        QVERIFY(SchoolServer(settings()).open());
    const QString path = resultFile("Pupil");

    SchoolServer server(settings(u"pupil"_s));
    QVERIFY(!server.send({ *deliveryOfResultFile(path, false) }));
    QCOMPARE(server.errorMessage(),
        u"У роли «pupil» нет нужных прав на школьном сервере. Администратору нужно создать таблицы Ozmel "
        u"(команды выводит «ozmel-tool school schema») и дать роли права на них."_s);
}

void tst_SchoolServer::adminScriptGivesTheRightsARoleNeeds()
{
    QString script = SchoolSchema::adminScript();
    // The script carries its grants as comments for a role called teachers. Both replacements are
    // needed: the first turns the grants on, the second names the role that exists here.
    script.replace(u"-- GRANT"_s, u"GRANT"_s).replace(u"TO teachers"_s, u"TO pupil"_s);
    QVERIFY(m_cluster->execute(script, m_database));
    const QString path = resultFile("Pupil");

    SchoolServer server(settings(u"pupil"_s));
    QCOMPARE(server.send({ *deliveryOfResultFile(path, false) }), 1);
    const std::optional<SchoolServer::Findings> findings = server.inspect();
    QVERIFY(findings);
    QCOMPARE(findings->schemaVersion, SchoolSchema::CurrentVersion);
    QVERIFY(findings->mayStore);
    QCOMPARE(findings->deliveries, 1);
}

void tst_SchoolServer::toolPushesEachFileOnceAndChecks()
{
    // Must come before the settings are written, so that they land in temporary folders. The tool
    // gets no server arguments and relies on those settings.
    const TemporaryUserFolders folders;
    QVERIFY(settings().write());
    const QStringList files { resultFile("Old1"), resultFile("Old2") };
    const QString tool = QStringLiteral(OZMEL_TOOL);
    ProgramRun run = runWithoutDisplay(tool, QStringList { u"school"_s, u"push"_s } + files);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), u"Отправлено: 2, были там раньше: 0\n"_s);
    // The same two files again: the counts swap from 2 and 0 to 0 and 2, and the exit of the tool
    // stays an ordinary one.
    run = runWithoutDisplay(tool, QStringList { u"school"_s, u"push"_s } + files);
    QCOMPARE(QString::fromUtf8(run.out), u"Отправлено: 0, были там раньше: 2\n"_s);
    // A file pushed by hand says nothing of lateness, so the column holds NULL and not false.
    QCOMPARE(count(u"SELECT count(*) FROM ozmel_results WHERE late IS NULL"_s), 2);

    run = runWithoutDisplay(tool, { u"school"_s, u"check"_s });
    QCOMPARE(run.exitCode, 0);
    const QString report = QString::fromUtf8(run.out);
    QVERIFY2(report.contains(u"Соединение: есть, PostgreSQL"_s), qPrintable(report));
    QVERIFY2(report.contains(u"Права роли: запись результатов — есть, чтение — есть"_s), qPrintable(report));
    QVERIFY2(report.contains(u"Результатов на сервере: 2"_s), qPrintable(report));

    QVERIFY(m_cluster->stop());
    run = runWithoutDisplay(tool, { u"school"_s, u"check"_s });
    // Started again before the checks, so that a failing one does not leave the server down.
    QVERIFY(m_cluster->start());
    QCOMPARE(run.exitCode, 8);
    QVERIFY2(QString::fromUtf8(run.err).contains(u"не отвечает"_s), run.err.constData());
}

void tst_SchoolServer::mainWindowCountsWhatWaits()
{
    const TemporaryUserFolders folders;
    SchoolServerSettings unreachable = settings();
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, which
        // leaves a port where nobody listens.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        unreachable.port = probe.serverPort();
    }
    QVERIFY(unreachable.write());
    // A window of its own that reads the settings just written, so they must be in place before it
    // is made. m_uplink is not used here.
    TFTestAdmin window;
    auto *status = window.findChild<QLabel *>(u"schoolStatus"_s);
    QTRY_COMPARE(status->text(), u"Школьный сервер: не отправлено 0"_s);
    TozmTest result;
    fillTest(result);
    result.setStudName("Waiting");
    saveResultWithRecovery(result, folders.documents() + u"/Waiting.ozr"_s);
    QTRY_COMPARE(status->text(), u"Школьный сервер: не отправлено 1"_s);
    QVERIFY(status->toolTip().contains(u"не отвечает"_s));
}

QTEST_MAIN(tst_SchoolServer)
#include "tst_schoolserver.moc"
