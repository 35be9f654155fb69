/*
 * Saves small result files, has ResultsLoader read them and checks the rows, failures, sorting and
 * tips that JournalModel and JournalFilter make of them. Records and removed files reach the model
 * only through the loader's signals, so each slot connects those it needs before it scans; some
 * slots skip the loader and hand records to the model directly. The two member folders are filled
 * once in initTestCase() and read by the first slot. The other slots make their own folders or
 * records, so they do not depend on each other.
 */
#include "ClassResults.h"
#include "JournalModel.h"
#include "ResultsReader.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;
using namespace ClassResults;

// The journal's table over a folder of results, read in the worker thread.
class tst_ResultsReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_results;
    QTemporaryDir m_recovery;

    // Returns once the loader has reported the end of its scan, so the caller can look at the
    // model straight away. A failed QVERIFY here leaves only this helper: the slot goes on, though
    // it is marked as failed.
    void scan(ResultsLoader &loader)
    {
        QSignalSpy finished(&loader, &ResultsLoader::scanFinished);
        loader.requestScan();
        QVERIFY(finished.wait(10000));
        QVERIFY(!loader.isScanning());
    }

    // Looks a row up by its student, so the tests need not know in which order files were read.
    // Records keep names as Windows-1251 bytes, so the name is converted before comparing. Gives
    // -1 when no row has the student.
    int rowOf(const JournalModel &model, const QString &student)
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.record(row).studName == *toCp1251(student))
                return row;
        }
        return -1;
    }

    QString cell(const JournalModel &model, int row, int column)
    {
        return model.index(row, column).data().toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The Russian locale gives the decimal comma that the cells are compared with, as in
        // "0,500", whatever the machine is set to.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        QVERIFY(
            !save(m_results.filePath(u"Иванов-Алгебра.ozr"_s), u"Алгебра"_s, u"Иванов"_s, algebra(0, 0, 1))
                 .isEmpty());
        // 1 of 2 points: coefficient 0.5, the summary's grade 2 (a half goes to the even neighbour).
        QVERIFY(!save(m_results.filePath(u"Петров-Физика.ozr"_s), u"Физика"_s, u"Петров"_s,
            { { u"Сила"_s, { { u"F = ma"_s, 2 }, { u"F = mv"_s, 1 } }, 1 } })
                     .isEmpty());
        QVERIFY(!save(
            m_recovery.filePath(u"Сидоров-Алгебра.ozr"_s), u"Алгебра"_s, u"Сидоров"_s, algebra(-1, -1, -1))
                     .isEmpty());
        // It has the extension of a result, so it is read and must end up among the failures.
        QFile damaged(m_results.filePath(u"Испорчен.ozr"_s));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a result at all");
        damaged.close();
        // Opening creates an empty file. With another extension it must give neither a row nor a
        // failure.
        QFile other(m_results.filePath(u"notes.txt"_s));
        QVERIFY(other.open(QIODevice::WriteOnly));
    }

    void rowsCarryTheSummaryFigures()
    {
        JournalModel model;
        ResultsLoader loader({ m_results.path(), m_recovery.path() });
        connect(&loader, &ResultsLoader::recordsRead, &model, &JournalModel::addRecords);
        scan(loader);

        // Two results from the first folder and one from the second; the damaged file gets no row.
        QCOMPARE(model.rowCount(), 3);
        const int ivanov = rowOf(model, u"Иванов"_s);
        QVERIFY(ivanov >= 0);
        QCOMPARE(cell(model, ivanov, JournalModel::TestColumn), u"Алгебра"_s);
        // 2 + 3 + 1 of 6 points, the third question answered with its second right variant.
        QCOMPARE(cell(model, ivanov, JournalModel::QuestionsColumn), u"3"_s);
        // The choices 0, 0, 1 earn 2, 0 and 1 points, so the first and third questions are right
        // and the second is wrong.
        QCOMPARE(cell(model, ivanov, JournalModel::RightColumn), u"2"_s);
        QCOMPARE(cell(model, ivanov, JournalModel::WrongColumn), u"1"_s);
        QCOMPARE(cell(model, ivanov, JournalModel::ScoreColumn), u"3"_s);
        QCOMPARE(cell(model, ivanov, JournalModel::MaxScoreColumn), u"6"_s);
        // 3 of 6 points is 0.5, and five times that, 2.5, rounds to the even 2.
        QCOMPARE(cell(model, ivanov, JournalModel::CoefficientColumn), u"0,500"_s);
        QCOMPARE(cell(model, ivanov, JournalModel::GradeColumn), u"2"_s);
        QCOMPARE(cell(model, ivanov, JournalModel::FileColumn), u"Иванов-Алгебра.ozr"_s);

        const int petrov = rowOf(model, u"Петров"_s);
        // An answer that earns 1 of 2 points adds to the score but is not a right one: only the
        // best points count as right.
        QCOMPARE(cell(model, petrov, JournalModel::RightColumn), u"0"_s);
        QCOMPARE(cell(model, petrov, JournalModel::CoefficientColumn), u"0,500"_s);
        QCOMPARE(cell(model, petrov, JournalModel::GradeColumn), u"2"_s);

        // Nothing answered, from the recovery folder: every question wrong, grade 0.
        const int sidorov = rowOf(model, u"Сидоров"_s);
        QVERIFY(sidorov >= 0);
        QCOMPARE(cell(model, sidorov, JournalModel::WrongColumn), u"3"_s);
        QCOMPARE(cell(model, sidorov, JournalModel::GradeColumn), u"0"_s);

        QCOMPARE(model.failures().size(), 1);
        QCOMPARE(model.failures().at(0).filePath, m_results.filePath(u"Испорчен.ozr"_s));
        QVERIFY(!model.failures().at(0).message.isEmpty());
        // The message has to be one of the fixed list, not some text made up on the way.
        QVERIFY(std::find(ResultMessages.cbegin(), ResultMessages.cend(), model.failures().at(0).message)
            != ResultMessages.cend());
        // Two students took the algebra test, but its name is listed once.
        QCOMPARE(model.testNames(), (QList<QByteArray> { *toCp1251(u"Алгебра"_s), *toCp1251(u"Физика"_s) }));
    }

    void aScanAgainBringsArrivalsChangesAndRemovals()
    {
        QTemporaryDir folder;
        const QString first
            = save(folder.filePath(u"А-Алгебра.ozr"_s), u"Алгебра"_s, u"А"_s, algebra(0, 1, 0));
        const QString gone
            = save(folder.filePath(u"Б-Алгебра.ozr"_s), u"Алгебра"_s, u"Б"_s, algebra(0, 1, 0));
        JournalModel model;
        ResultsLoader loader({ folder.path() });
        connect(&loader, &ResultsLoader::recordsRead, &model, &JournalModel::addRecords);
        // Without this connection the row of a deleted file would stay in the model.
        connect(&loader, &ResultsLoader::filesRemoved, &model, &JournalModel::removeFiles);
        QSignalSpy read(&loader, &ResultsLoader::recordsRead);
        scan(loader);
        QCOMPARE(model.rowCount(), 2);

        read.clear();
        QVERIFY(QFile::remove(gone));
        QVERIFY(!save(folder.filePath(u"В-Алгебра.ozr"_s), u"Алгебра"_s, u"В"_s, algebra(1, 0, 2)).isEmpty());
        // The path stays the same while the contents stop being a result, so the row has to give
        // way to a failure.
        QFile broken(first);
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("ozm 1.0         broken");
        broken.close();
        scan(loader);

        // Of the two rows one was deleted and one became a failure, and the new file adds one: 2 -
        // 1 - 1 + 1 = 1.
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.record(0).studName, *toCp1251(u"В"_s));
        QCOMPARE(model.failures().size(), 1);
        QCOMPARE(model.failures().at(0).filePath, first);

        // Nothing changed: nothing is read again.
        read.clear();
        // The broken file is not tried again either: a failure is remembered like a record as long
        // as the file stays the same.
        scan(loader);
        QCOMPARE(read.count(), 0);
    }

    void sortsByNumberAndFiltersByTestAndText()
    {
        QTemporaryDir folder;
        // With the second question right and the third wrong, the first decides: 2 + 3 = 5 points
        // for Аникин and Власов, 3 for Борисов. Гусев gets 2 + 0 + 1 = 3, so the sorted scores are
        // 3, 3, 5, 5.
        for (const auto &[student, first] :
            { std::pair { u"Аникин"_s, 0 }, { u"Борисов"_s, 1 }, { u"Власов"_s, 0 } })
            QVERIFY(!save(folder.filePath(student + u".ozr"_s), u"Алгебра"_s, student, algebra(first, 1, 2))
                         .isEmpty());
        QVERIFY(!save(folder.filePath(u"Гусев.ozr"_s), u"Физика"_s, u"Гусев"_s, algebra(0, 0, 0)).isEmpty());
        JournalModel model;
        ResultsLoader loader({ folder.path() });
        connect(&loader, &ResultsLoader::recordsRead, &model, &JournalModel::addRecords);
        scan(loader);

        JournalFilter filter;
        filter.setSourceModel(&model);
        filter.sort(JournalModel::ScoreColumn, Qt::AscendingOrder);
        QCOMPARE(filter.index(0, JournalModel::ScoreColumn).data().toString(), u"3"_s);
        QCOMPARE(filter.index(3, JournalModel::ScoreColumn).data().toString(), u"5"_s);

        filter.setTestName(*toCp1251(u"Алгебра"_s));
        QCOMPARE(filter.rowCount(), 3);
        // Typed in capitals, it must still find the "ор" inside Борисов, and no other student of
        // this test has it.
        filter.setText(u"ОР"_s);
        QCOMPARE(filter.rowCount(), 1);
        QCOMPARE(filter.index(0, JournalModel::StudentColumn).data().toString(), u"Борисов"_s);
        // No test name means every test. Гусев took physics, so he would stay hidden if the filter
        // on algebra were left in place.
        filter.setTestName(std::nullopt);
        filter.setText(u"гус"_s);
        QCOMPARE(filter.rowCount(), 1);
    }

    void rowsArrivingAfterRegradingAreRegraded()
    {
        // Each record gets a file name of its own, because the model tells rows apart by their
        // files.
        const auto recordFor = [](const QString &student, const QList<Question> &questions) {
            TozmTest result;
            fill(result, u"Алгебра"_s, student, questions);
            result.setFileName(student + u".ozr"_s);
            return recordOf(result);
        };
        JournalModel model;
        model.addRecords({ recordFor(u"Ёжиков"_s, algebra(0, 1, 0)) });
        // One row is there to be regraded. The model has to keep the test after this call, as the
        // rows added below are graded against it with no further request.
        QCOMPARE(model.regradeAgainst(recordFor({}, algebra(-1, -1, -1))), 1);
        QList<Question> removed = algebra(0, 1, 0);
        removed.removeFirst();
        // The first lacks a question and so differs from the test. The second only has other
        // choices, and what a student chose is not a difference.
        model.addRecords({ recordFor(u"Жуков"_s, removed), recordFor(u"Аникин"_s, algebra(1, 1, 1)) });
        QCOMPARE(model.rowCount(), 3);
        // A row may have no outcome, so that is checked before it is looked into.
        QVERIFY(model.outcome(1) && !model.outcome(1)->matches());
        QVERIFY(model.outcome(2) && model.outcome(2)->matches());

        // Ё sorts with Е: after А, though its code comes first.
        JournalFilter filter;
        filter.setSourceModel(&model);
        filter.sort(JournalModel::StudentColumn, Qt::AscendingOrder);
        QStringList students;
        for (int row = 0; row < filter.rowCount(); ++row)
            students.append(filter.index(row, JournalModel::StudentColumn).data().toString());
        QCOMPARE(students, (QStringList { u"Аникин"_s, u"Ёжиков"_s, u"Жуков"_s }));
        // And a search finds it either way.
        for (const QString &typed : { u"ежик"_s, u"ЁЖИК"_s }) {
            filter.setText(typed);
            QCOMPARE(filter.rowCount(), 1);
        }
    }

    // Rows that lie together go in one removal, rows scattered through the table in one reset;
    // either way the rows left are found by their files.
    void removesRowsInBatches_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("removals");
        QTest::addColumn<int>("resets");
        QTest::newRow("a block of rows") << 1 << 1 << 0;
        QTest::newRow("every other row") << 2 << 0 << 1;
    }

    void removesRowsInBatches()
    {
        QFETCH(int, step);
        QFETCH(int, removals);
        QFETCH(int, resets);
        JournalModel model;
        QList<ResultRecord> records;
        // Sixty rows leave room for both patterns: 25 removals from row 10 on reach row 34 in
        // steps of one and row 58 in steps of two.
        for (int student = 0; student < 60; ++student) {
            TozmTest result;
            fill(result, u"Алгебра"_s, QString::number(student), algebra(0, 1, 0));
            result.setFileName(QString::number(student) + u".ozr"_s);
            records.append(recordOf(result));
        }
        model.addRecords(records);
        QStringList gone;
        for (int student = 10; gone.size() < 25; student += step)
            gone.append(QString::number(student) + u".ozr"_s);
        // The spies are made after the records are added, so they count the signals of the removal
        // alone.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.removeFiles(gone);
        QCOMPARE(removed.count(), removals);
        QCOMPARE(reset.count(), resets);
        QCOMPARE(model.rowCount(), 35);
        // Each record is looked up again by its file: a removed one must not be found, and one
        // that stays must lead to its own student. A row number left over from before the removal
        // would lead to someone else or past the end.
        for (const ResultRecord &record : std::as_const(records)) {
            const int row = model.rowOf(record.filePath);
            QCOMPARE(row < 0, gone.contains(record.filePath));
            if (row >= 0)
                QCOMPARE(model.record(row).studName, record.studName);
        }
    }

    void aTestFileIsNotAResult()
    {
        QTemporaryDir folder;
        QVERIFY(!save(folder.filePath(u"Иванов-Алгебра.ozr"_s), u"Алгебра"_s, u"Иванов"_s, algebra(0, 1, 0))
                     .isEmpty());
        // The test itself, copied in by mistake: it names no one tested.
        QVERIFY(!save(folder.filePath(u"Алгебра.ozr"_s), u"Алгебра"_s, {}, algebra(-1, -1, -1)).isEmpty());
        JournalModel model;
        ResultsLoader loader({ folder.path() });
        connect(&loader, &ResultsLoader::recordsRead, &model, &JournalModel::addRecords);
        scan(loader);

        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.record(0).studName, *toCp1251(u"Иванов"_s));
        QCOMPARE(model.failures().size(), 1);
        QCOMPARE(model.failures().at(0).filePath, folder.filePath(u"Алгебра.ozr"_s));
        QCOMPARE(model.failures().at(0).message,
            u"это файл теста, а не результат: в нём нет имени тестируемого"_s);
    }

    void tipsShowTextsAsTyped()
    {
        // A tip reads markup from a text that looks like it; a path and a student's text must not.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"<b>Вася-Алгебра.ozr"_s);
        QVERIFY(!save(path, u"Алгебра"_s, u"Вася"_s, algebra(0, 0, 0)).isEmpty());
        // Here the test carries the odd text and the saved result the usual "5", so the sign-laden
        // text reaches the tip through the list of differences.
        QList<Question> changed = algebra(-1, -1, -1);
        changed[0].variants[1].first = u"a < b и b > c"_s;
        TozmTest test;
        fill(test, u"Алгебра"_s, {}, changed);
        JournalModel model;
        model.addRecords({ readResultFile(path, {}) });
        model.regradeAgainst(recordOf(test));

        // The tip is laid out as rich text and read back as plain. An unescaped "<b>" would be
        // taken for a tag and be missing from the result, so equality with the original shows that
        // the text was escaped.
        const auto shownTip = [&](int column) {
            QTextDocument shown;
            shown.setHtml(model.index(0, column).data(Qt::ToolTipRole).toString());
            return shown.toPlainText();
        };
        QCOMPARE(shownTip(JournalModel::FileColumn), path);
        QCOMPARE(shownTip(JournalModel::DifferencesColumn),
            u"изменён текст варианта «5» (в тесте «a < b и b > c») в вопросе «2 + 2 =»"_s);
    }
};

QTEST_GUILESS_MAIN(tst_ResultsReader)
#include "tst_resultsreader.moc"
