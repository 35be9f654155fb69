/*
 * Checks what the journal window shows of results kept in a PostgreSQL database, partly by holding
 * it against the same results read from a folder. initTestCase starts the cluster once, writes one
 * test and four result files with fixed dates, and delivers those files to the database. The tests
 * share this data, so one that changed it would upset those after it. A window is pointed at the
 * server, reads in the background, and may be examined once its status label no longer speaks of
 * reading. The test of paging uses a database of its own to leave the four rows alone.
 */
#include "ClassResults.h"
#include "JournalModel.h"
#include "JournalWindow.h"
#include "PostgresCluster.h"
#include "SchoolDelivery.h"
#include "SchoolServer.h"
#include "ScriptedDialogs.h"

#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace ClassResults;

// The journal window over a real school server: a cluster of the test's own holding the results of
// a folder, so that what the window shows of each can be held against the folder's journal.
class tst_SchoolJournal : public QObject
{
    Q_OBJECT

private:
    // What one result is made of: the contents of its file, and the two facts set from outside,
    // computer and time.
    struct Stored
    {
        QString student;
        QString test;
        QList<Question> questions;
        // Put into the delivery by hand, so that the filter by computer has two values to tell
        // apart.
        QString computer;
        // Becomes the modification time of the file, and is expected back as the date in the
        // journal.
        QDateTime written;
    };

    std::unique_ptr<PostgresCluster> m_cluster;
    QTemporaryDir m_dir;
    // The folder of the four result files. The deliveries are made from these same files, which is
    // why folder and server must agree.
    QString m_results;
    // The path of the test without answers, used for re-grading.
    QString m_test;

    // Must match the role and database that initTestCase creates. The cluster is on this machine,
    // so the connection is made without TLS.
    SchoolServerSettings settings(int port) const
    {
        SchoolServerSettings settings;
        settings.host = u"127.0.0.1"_s;
        settings.port = port;
        settings.database = u"school"_s;
        settings.user = u"teacher"_s;
        settings.sslMode = u"disable"_s;
        return settings;
    }

    // A file that cannot be opened gives the same empty array as an empty file, so two missing
    // files compare equal; callers have to check for emptiness as well.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<JournalWindow> openJournal()
    {
        auto window = std::make_unique<JournalWindow>(
            QStringList { m_results, m_dir.filePath(u"recovery"_s) }, m_dir.path());
        // The unique_ptr owns the window. If closing deleted it too, it would be deleted twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        return window;
    }

    // Goes by the status text alone, so it is also true before any reading has begun. It is
    // meaningful only once the window has been told to read.
    static bool readingDone(const JournalWindow &window)
    {
        return !window.findChild<QLabel *>(u"status"_s)->text().contains(u"Идёт чтение"_s);
    }

    // The students of the rows shown, in the table's order.
    static QStringList shownStudents(const JournalWindow &window)
    {
        QStringList students;
        // The table's own model and not window.model(), since only the former has the order the
        // user sees.
        const QAbstractItemModel *shown = window.table()->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            students.append(shown->index(row, JournalModel::StudentColumn).data().toString());
        return students;
    }

    // The journal's commands that write files, in one window: the table, the statistics of Алгебра
    // and, after re-grading against the test, the table again.
    QList<QByteArray> writtenFiles(JournalWindow &window, const QString &name)
    {
        ScriptedDialogs dialogs;
        QList<QByteArray> files;
        // Fixes the order of rows, so that files from two windows can be compared byte by byte.
        window.table()->sortByColumn(JournalModel::StudentColumn, Qt::AscendingOrder);
        // The first row is Аникин, whose test is Алгебра; the statistics are written for the test
        // of the current row.
        window.table()->setCurrentIndex(window.table()->model()->index(0, 0));
        // The file name is queued before the command runs, because the command asks for it. With
        // the name "folder" the first file is folder-table.csv.
        const auto written = [&](const char *command, const QString &suffix) {
            const QString path = m_dir.filePath(name + u"-"_s + suffix);
            dialogs.answerFile(path);
            window.findChild<QAction *>(QString::fromLatin1(command))->trigger();
            files.append(readFile(path));
        };
        written("exportTableAction", u"table.csv"_s);
        written("exportStatisticsAction", u"statistics.csv"_s);
        // Re-grading asks for a file as well, and here the answer is the test. The files returned
        // are thus table, statistics, and the same two after re-grading.
        dialogs.answerFile(m_test);
        window.findChild<QAction *>(u"regradeAction"_s)->trigger();
        written("exportTableAction", u"regraded.csv"_s);
        written("exportStatisticsAction", u"regraded-statistics.csv"_s);
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Dates and numbers are compared as text, so the locale must not depend on the machine.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_cluster = std::make_unique<PostgresCluster>();
        // A skip in initTestCase skips all the tests of the class, as none can do without the
        // cluster.
        if (!m_cluster->isValid())
            QSKIP(qPrintable(m_cluster->whyNot()));
        QVERIFY(m_cluster->execute(u"CREATE ROLE teacher LOGIN"_s));
        QVERIFY(m_cluster->execute(u"CREATE DATABASE school OWNER teacher"_s));

        m_results = m_dir.filePath(u"results"_s);
        QVERIFY(QDir().mkpath(m_results));
        // The test itself: no student, and -1 in place of each chosen answer.
        m_test = save(m_dir.filePath(u"Алгебра.ozt"_s), u"Алгебра"_s, {}, algebra(-1, -1, -1));
        QVERIFY(!m_test.isEmpty());
        // Борисов answers everything right, and his file gives 2 for variant 1 of the first
        // question. Re-grading against the test then has a difference to report.
        QList<Question> raised = algebra(1, 1, 0);
        raised[0].variants[1].second = 2;
        // The dates lie on the edges the filters are tried at: 15 September for the first day, and
        // 23:50 on 1 October for the last.
        const QList<Stored> stored {
            { u"Аникин"_s, u"Алгебра"_s, algebra(0, 1, 0), u"kab-12"_s,
                QDateTime({ 2026, 9, 1 }, { 10, 0 }) },
            { u"Борисов"_s, u"Алгебра"_s, raised, u"kab-14"_s, QDateTime({ 2026, 9, 15 }, { 11, 30 }) },
            { u"Власов"_s, u"Физика"_s, algebra(0, 0, 0), u"kab-12"_s,
                QDateTime({ 2026, 10, 1 }, { 23, 50 }) },
            { u"Григорьев"_s, u"Алгебра"_s, algebra(1, 0, 2), u"kab-14"_s,
                QDateTime({ 2026, 10, 2 }, { 8, 5 }) },
        };
        QList<SchoolDelivery> deliveries;
        for (const Stored &result : stored) {
            const QString path = save(m_results + u"/"_s + result.student + u".ozr"_s, result.test,
                result.student, result.questions);
            QVERIFY(!path.isEmpty());
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Set before the delivery is made from the file, so that the delivery carries this
            // date and not the moment of the test run.
            QVERIFY(file.setFileTime(result.written, QFileDevice::FileModificationTime));
            file.close();
            QString error;
            std::optional<SchoolDelivery> delivery = deliveryOfResultFile(path, false, &error);
            QVERIFY2(delivery, qPrintable(error));
            delivery->computer = result.computer;
            deliveries.append(*delivery);
        }
        SchoolServer server(settings(m_cluster->port()));
        // send gives the number delivered, or nothing on failure, so this catches a partial
        // delivery too.
        QCOMPARE(server.send(deliveries), std::optional(int(deliveries.size())));
    }

    void rowsOfTheServerAppearWithTheirFigures()
    {
        // With an empty folder, any row in the table can only have come from the server.
        QTemporaryDir empty;
        JournalWindow window({ empty.path() }, m_dir.path());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        QVERIFY(!window.showsSchoolServer());
        window.openSchoolServer(settings(m_cluster->port()));
        QVERIFY(window.showsSchoolServer());
        QTRY_VERIFY(readingDone(window));
        QCOMPARE(window.model()->rowCount(), 4);
        QVERIFY(window.model()->failures().isEmpty());
        window.table()->sortByColumn(JournalModel::StudentColumn, Qt::AscendingOrder);
        const auto *shown = qobject_cast<const JournalFilter *>(window.table()->model());
        QVERIFY(shown);
        const auto cell = [&](int row, int column) {
            // The table may place its columns differently from the journal, so columnOf translates
            // the number first.
            return shown->index(row, shown->columnOf(column)).data().toString();
        };
        // Row 1 is the second student by alphabet.
        QCOMPARE(cell(1, JournalModel::StudentColumn), u"Борисов"_s);
        QCOMPARE(cell(1, JournalModel::TestColumn), u"Алгебра"_s);
        QCOMPARE(cell(1, JournalModel::DateColumn), u"15.09.2026 11:30"_s);
        QCOMPARE(cell(1, JournalModel::ScoreColumn), u"6"_s);
        QCOMPARE(cell(1, JournalModel::MaxScoreColumn), u"6"_s);
        QCOMPARE(cell(1, JournalModel::FileColumn), u"Борисов.ozr"_s);

        // Back to the folder, which is empty here.
        window.findChild<QAction *>(u"foldersAction"_s)->trigger();
        QVERIFY(!window.showsSchoolServer());
        QTRY_VERIFY(readingDone(window));
        // The rows of the server must be gone, and the empty folder has none to put in their
        // place.
        QCOMPARE(window.model()->rowCount(), 0);
    }

    void filtersNarrowTheRows_data()
    {
        QTest::addColumn<QString>("test");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("until");
        QTest::addColumn<QStringList>("students");
        // An invalid date stands for a filter that is not set.
        const QDate any;
        QTest::newRow("none") << QString() << QString() << QString() << any << any
                              << QStringList { u"Аникин"_s, u"Борисов"_s, u"Власов"_s, u"Григорьев"_s };
        // Part of a name is enough to match.
        QTest::newRow("test") << u"Алгеб"_s << QString() << QString() << any << any
                              << QStringList { u"Аникин"_s, u"Борисов"_s, u"Григорьев"_s };
        QTest::newRow("student") << QString() << u"Влас"_s << QString() << any << any
                                 << QStringList { u"Власов"_s };
        QTest::newRow("computer") << QString() << QString() << u"kab-12"_s << any << any
                                  << QStringList { u"Аникин"_s, u"Власов"_s };
        // The first day counts: Борисов was written on that very day, at 11:30.
        QTest::newRow("from") << QString() << QString() << QString() << QDate(2026, 9, 15) << any
                              << QStringList { u"Борисов"_s, u"Власов"_s, u"Григорьев"_s };
        // The last day is taken whole.
        QTest::newRow("until") << QString() << QString() << QString() << any << QDate(2026, 10, 1)
                               << QStringList { u"Аникин"_s, u"Борисов"_s, u"Власов"_s };
        // All conditions must hold together. "ов" alone fits Борисов and Власов, and Алгебра then
        // rules out Власов.
        QTest::newRow("all of them") << u"Алгебра"_s << u"ов"_s << u"kab-14"_s << QDate(2026, 9, 2)
                                     << QDate(2026, 9, 30) << QStringList { u"Борисов"_s };
        QTest::newRow("nothing") << u"Химия"_s << QString() << QString() << any << any << QStringList();
    }

    void filtersNarrowTheRows()
    {
        QFETCH(QString, test);
        QFETCH(QString, student);
        QFETCH(QString, computer);
        QFETCH(QDate, from);
        QFETCH(QDate, until);
        QFETCH(QStringList, students);
        const auto window = openJournal();
        window->openSchoolServer(settings(m_cluster->port()));
        QTRY_VERIFY(readingDone(*window));
        window->findChild<QLineEdit *>(u"schoolTest"_s)->setText(test);
        window->findChild<QLineEdit *>(u"schoolStudent"_s)->setText(student);
        window->findChild<QLineEdit *>(u"schoolComputer"_s)->setText(computer);
        // Without a date the field is left as the window set it up.
        if (from.isValid())
            window->findChild<QDateEdit *>(u"schoolFrom"_s)->setDate(from);
        if (until.isValid())
            window->findChild<QDateEdit *>(u"schoolUntil"_s)->setDate(until);
        // The fields are read when the button is clicked, so all of them are filled in first.
        window->findChild<QPushButton *>(u"schoolShow"_s)->click();
        QTRY_VERIFY(readingDone(*window));
        // Sorted here, so the expected lists do not depend on the order in which the server sends
        // the rows.
        window->table()->sortByColumn(JournalModel::StudentColumn, Qt::AscendingOrder);
        QCOMPARE(shownStudents(*window), students);
    }

    // Enter in a date field asks the server again; leaving it unchanged does not.
    void enterInADateFieldAsksTheServer()
    {
        const auto window = openJournal();
        window->openSchoolServer(settings(m_cluster->port()));
        QTRY_VERIFY(readingDone(*window));
        QCOMPARE(window->model()->rowCount(), 4);
        auto *from = window->findChild<QDateEdit *>(u"schoolFrom"_s);
        from->setDate(QDate(2026, 9, 15));
        QTest::keyClick(from, Qt::Key_Return);
        QTRY_VERIFY(readingDone(*window));
        // Аникин, written on 1 September, drops out of the four.
        QCOMPARE(window->model()->rowCount(), 3);
        QTest::keyClick(from, Qt::Key_Return);
        // Checked at once and not waited for: a new question to the server would show in the
        // status right after the key press.
        QVERIFY(readingDone(*window));
        QCOMPARE(window->model()->rowCount(), 3);
    }

    void statisticsAndExportsAreTheSameAsForTheFolder()
    {
        const auto folder = openJournal();
        // The folder is read without being asked, so the rows are awaited first; the status alone
        // could look finished before the reading starts.
        QTRY_COMPARE(folder->model()->rowCount(), 4);
        QTRY_VERIFY(readingDone(*folder));
        const auto school = openJournal();
        school->openSchoolServer(settings(m_cluster->port()));
        QTRY_VERIFY(readingDone(*school));
        QCOMPARE(school->model()->rowCount(), 4);

        const QList<QByteArray> fromFolder = writtenFiles(*folder, u"folder"_s);
        const QList<QByteArray> fromSchool = writtenFiles(*school, u"school"_s);
        QCOMPARE(fromSchool.size(), 4);
        for (qsizetype file = 0; file < fromSchool.size(); ++file) {
            // Two commands that both wrote nothing would otherwise pass as equal.
            QVERIFY(!fromFolder.at(file).isEmpty());
            QCOMPARE(fromSchool.at(file), fromFolder.at(file));
        }
        // Борисов's file gives him more than the test does.
        QVERIFY(QString::fromUtf8(fromSchool.at(2)).contains(u"Борисов;Алгебра"_s));
        // Index 2 is the table after re-grading, the one that can carry the comparison with the
        // test.
        QVERIFY(fromSchool.at(2).contains("Сверка с тестом"));

        ScriptedDialogs dialogs;
        const QString pdf = m_dir.filePath(u"school.pdf"_s);
        dialogs.answerFile(pdf);
        school->findChild<QAction *>(u"savePdfAction"_s)->trigger();
        // Only the signature that opens every PDF file is checked, not the pages.
        QVERIFY(readFile(pdf).startsWith("%PDF"));
    }

    // The result of a row is fetched from the server for the commands that print one result.
    void aRowsResultComesFromTheServer()
    {
        const auto window = openJournal();
        window->openSchoolServer(settings(m_cluster->port()));
        QTRY_VERIFY(readingDone(*window));
        window->table()->sortByColumn(JournalModel::StudentColumn, Qt::AscendingOrder);
        // Row 1 after sorting is Борисов.
        window->table()->setCurrentIndex(window->table()->model()->index(1, 0));
        ScriptedDialogs dialogs;
        const QString pdf = m_dir.filePath(u"Борисов.pdf"_s);
        dialogs.answerFile(pdf);
        window->findChild<QAction *>(u"saveResultPdfAction"_s)->trigger();
        // The result is fetched first and the file name asked for later, so both the dialog and
        // the file have to be waited for.
        QTRY_VERIFY(dialogs.allAnswersUsed());
        QTRY_VERIFY(readFile(pdf).startsWith("%PDF"));
        // A failed fetch or a failed write would have shown a message.
        QVERIFY(dialogs.messages().isEmpty());
    }

    // More rows than two pages, many of them stored at the same moment: each arrives, none is lost.
    void pagesTakeEveryRowOnce()
    {
        // A separate database, so that the other tests still find exactly four rows in theirs.
        QVERIFY(m_cluster->execute(u"CREATE DATABASE many OWNER teacher"_s));
        SchoolServerSettings many = settings(m_cluster->port());
        many.database = u"many"_s;
        // Opening creates the table that the INSERT below needs.
        QVERIFY(SchoolServer(many).open());
        // The bytes of a real result, passed as hex, since the SQL is sent as text.
        const QByteArray bytes = readFile(m_results + u"/Аникин.ozr"_s);
        // i % 3 spreads the 2500 rows over just three moments, some 833 to each, so a page must
        // end among rows with equal times. Paging by time alone would skip or repeat rows there.
        // The times also have microseconds, finer than the milliseconds a QDateTime holds, and md5
        // of i gives each row its own key.
        QVERIFY(m_cluster->execute(
            u"INSERT INTO ozmel_deliveries (delivery_key, student, test, test_digest, computer, stored_at, "
            u"questions, correct, score, max_score, grade, late, file_name, result_file) "
            u"SELECT md5(i::text), 'Аникин', 'Алгебра', '', 'kab-12', "
            u"timestamptz '2026-09-01 10:00:00.123456' + (i % 3) * interval '1 second', 3, 1, 3, 6, 3, "
            u"false, "
            u"i || '.ozr', decode('%1', 'hex') FROM generate_series(1, 2500) AS i"_s.arg(
                QString::fromLatin1(bytes.toHex())),
            u"many"_s));
        const auto window = openJournal();
        window->openSchoolServer(many);
        QTRY_VERIFY(readingDone(*window));
        // A lost row would make the count smaller and a repeated one larger.
        QCOMPARE(window->model()->rowCount(), 2500);
        QVERIFY(window->model()->failures().isEmpty());
    }

    void aServerThatDoesNotAnswerGetsAPlainMessage()
    {
        // A port that nothing listens on.
        QTcpServer probe;
        // Listening lets the system choose a free port, and closing the probe leaves it with
        // nobody to answer.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int port = probe.serverPort();
        probe.close();
        const auto window = openJournal();
        window->openSchoolServer(settings(port));
        QTRY_VERIFY(readingDone(*window));
        const QString status = window->findChild<QLabel *>(u"status"_s)->text();
        // The message has to name the host and port that were tried, and the actual status is
        // printed if it does not.
        QVERIFY2(
            status.contains(u"Школьный сервер 127.0.0.1:%1 не отвечает"_s.arg(port)), qPrintable(status));
        QCOMPARE(window->model()->rowCount(), 0);
    }
};

// As the class is declared in this source, its moc output is included here too.
QTEST_MAIN(tst_SchoolJournal)
#include "tst_schooljournal.moc"
