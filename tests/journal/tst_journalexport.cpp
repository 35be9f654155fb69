/*
 * Checks what the journal gives out: CSV of the table and of the statistics, and PDF reports of a
 * whole class and of a single result. Results are built in memory with ClassResults, turned into
 * records, put through the model and then written or painted. CSV is parsed back by a small
 * reader; PDF is checked by counting page objects in its bytes and, where pdftotext is installed,
 * by comparing the printed text with all blanks removed. The tests share one temporary folder and
 * a Russian default locale, set before the first of them runs.
 */
#include "ClassResults.h"
#include "JournalCsv.h"
#include "JournalModel.h"
#include "JournalReport.h"
#include "ResultReport.h"

#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ClassResults;

namespace {

// Reads CSV as a spreadsheet does: ";" between fields, quoted fields with doubled quotes.
QList<QStringList> readCsv(const QString &text)
{
    // Walks the text once, with `quoted` telling whether separators count. Inside quotes a
    // semicolon or line break belongs to the field. The field "a;""b""" with its outer quotes
    // reads as a;"b". A row is added when its line break is met, so text after the last line break
    // is not returned.
    QList<QStringList> rows;
    QStringList row;
    QString fieldText;
    bool quoted = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (quoted) {
            // Two quotes in a row inside a quoted field stand for one; the second is skipped here,
            // or it would be taken for the closing quote.
            if (c == u'"' && at + 1 < text.size() && text.at(at + 1) == u'"') {
                fieldText += u'"';
                ++at;
            } else if (c == u'"') {
                quoted = false;
            } else {
                fieldText += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row.append(fieldText);
            fieldText.clear();
        } else if (c == u'\n') {
            row.append(fieldText);
            fieldText.clear();
            rows.append(row);
            row.clear();
        } else if (c != u'\r') {
            fieldText += c;
        }
    }
    return rows;
}

// The text of a PDF as pdftotext reads it, in the order it was drawn, every blank removed; empty
// when poppler-utils is missing.
QString pdfTextWithoutBlanks(const QString &path)
{
    const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (pdftotext.isEmpty())
        return {};
    QProcess reader;
    reader.start(pdftotext, { u"-raw"_s, path, u"-"_s });
    // A program that does not start or does not end in time gives an empty text, the same as a
    // missing one.
    if (!reader.waitForFinished())
        return {};
    return QString::fromUtf8(reader.readAllStandardOutput()).remove(QRegularExpression(u"\\s"_s));
}

// Applied to expected texts before they are looked for in pdfTextWithoutBlanks: wrapping puts line
// breaks at places that a test cannot foresee, so both sides are compared without blanks.
QString withoutBlanks(QString text)
{
    return text.remove(QRegularExpression(u"\\s"_s));
}

int pdfPageCount(const QByteArray &pdf)
{
    // The character after "/Page" is part of each pattern, so the "/Type /Pages" node of the page
    // tree is not counted as a page.
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page/")
        + pdf.count("/Type /Page "));
}

} // namespace

class tst_JournalExport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Builds a report on a class of the given size without storing any result file. The second and
    // third questions are right for everyone (3 + 1 points); the first goes through its variants
    // in turn, so students 0, 1 and 2 get 6, 4 and 4 of 6 points.
    JournalReport reportOf(int students)
    {
        JournalModel model;
        QList<ResultRecord> records;
        for (int student = 0; student < students; ++student) {
            TozmTest result;
            fill(result, u"Алгебра"_s, u"Ученик №"_s + QString::number(student), algebra(student % 3, 1, 0));
            result.setFileName(m_dir.filePath(QString::number(student) + u".ozr"_s));
            records.append(recordOf(result));
        }
        // The records must be in the model before the report is put together: both the table and
        // the statistics are taken from it.
        model.addRecords(records);
        JournalReport report { u"Журнал результатов"_s, QDateTime::currentDateTime(), tableTextOf(model),
            u"Статистика теста «Алгебра»"_s,
            computeStatistics(model.recordsOfTest(*toCp1251(u"Алгебра"_s))) };
        return report;
    }

    // Paints the report on landscape A4, gives the bytes of the file and puts the painter's own
    // page count into `pages`. An unreadable file gives empty bytes. The file stays as report.pdf
    // until the next call, and two tests read it from there with pdftotext.
    QByteArray pdfOf(const JournalReport &report, int &pages)
    {
        const QString path = m_dir.filePath(u"report.pdf"_s);
        {
            // The block ends the writer's life before the file is opened for reading, so the PDF
            // is complete by then.
            QPdfWriter writer(path);
            writer.setPageLayout(
                QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15)));
            pages = paintJournalReport(writer, report);
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    // The expected texts have a decimal comma, such as "0,778", which comes from this locale.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void tableCsvReadsBack()
    {
        // The first name holds the field separator and the second holds quotes, the two cases
        // where an unquoted cell would break the row.
        TableText table { { u"Тестируемый"_s, u"Коэффициент"_s },
            { { u"Иванов; И.И."_s, u"0,500"_s }, { u"Пётр \"Первый\""_s, u"1,000"_s } } };
        const QByteArray csv = csvOf(table);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // The first three bytes are the UTF-8 byte order mark checked above; left in, they would
        // become part of the first header cell.
        const QList<QStringList> rows = readCsv(QString::fromUtf8(csv.mid(3)));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0), table.header);
        QCOMPARE(rows.at(1), table.rows.at(0));
        QCOMPARE(rows.at(2), table.rows.at(1));
    }

    // Names come from student computers: a cell that a spreadsheet would run as a formula is kept as text.
    void csvShowsFormulasAsText_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        // The apostrophe goes in front of the cell, then the whole is quoted and its inner quotes
        // are doubled.
        QTest::newRow("equals") << u"=HYPERLINK(\"x\")"_s << u"\"'=HYPERLINK(\"\"x\"\")\""_s;
        QTest::newRow("plus") << u"+7"_s << u"\"'+7\""_s;
        QTest::newRow("minus") << u"-2+3"_s << u"\"'-2+3\""_s;
        QTest::newRow("at") << u"@SUM(A1)"_s << u"\"'@SUM(A1)\""_s;
        QTest::newRow("tab") << u"\t=1"_s << u"\"'\t=1\""_s;
        QTest::newRow("carriage return") << u"\r=1"_s << u"\"'\r=1\""_s;
        // A sign that does not stand first leaves the cell as it is, with neither apostrophe nor
        // quotes.
        QTest::newRow("sign inside") << u"Иванов-Петров =1"_s << u"Иванов-Петров =1"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void csvShowsFormulasAsText()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        const QByteArray table = csvOf({ { u"Тестируемый"_s, u"Тест"_s }, { { cell, u"Алгебра"_s } } });
        QCOMPARE(QString::fromUtf8(table.mid(3)), u"Тестируемый;Тест\r\n"_s + written + u";Алгебра\r\n"_s);
        // The name of the test comes from a file as well, so the same cell is tried as the test
        // name in the first line of the statistics.
        const QByteArray statistics = statisticsCsvOf(cell, TestStatistics {});
        QVERIFY(QString::fromUtf8(statistics.mid(3)).startsWith(u"Тест;"_s + written + u"\r\n"_s));
    }

    void statisticsCsvReadsBack()
    {
        const JournalReport report = reportOf(3);
        const QList<QStringList> rows
            = readCsv(QString::fromUtf8(statisticsCsvOf(u"Алгебра"_s, *report.statistics).mid(3)));
        QCOMPARE(rows.at(0), (QStringList { u"Тест"_s, u"Алгебра"_s }));
        QCOMPARE(rows.at(1), (QStringList { u"Результатов"_s, u"3"_s }));
        // 6, 4 and 4 of 6 points.
        QCOMPARE(rows.at(2), (QStringList { u"Средний коэффициент знаний"_s, u"0,778"_s }));
        // In order the coefficients are 4/6, 4/6 and 6/6: the middle one is 0.667, while the mean
        // above is 14/18, or 0.778.
        QCOMPARE(rows.at(3), (QStringList { u"Медиана коэффициента знаний"_s, u"0,667"_s }));
        // The table of questions comes after the summary lines. Its place is searched for, so the
        // test does not depend on how many of those lines there are; a missing header would give
        // -1.
        const qsizetype header = rows.indexOf(questionTableOf(*report.statistics).header);
        QVERIFY(header > 0);
        // "5" and "22" were chosen once each: both are the common wrong answer.
        QCOMPARE(rows.at(header + 1),
            (QStringList { u"1"_s, u"2 + 2 ="_s, u"3 из 3"_s, u"33"_s, u"5; 22"_s, u"1"_s }));
        // The header is followed by the three questions and nothing else, so the row count is the
        // header's index plus four.
        QCOMPARE(rows.size(), header + 4);
    }

    void resultReportRunsOverPages_data()
    {
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("severalPages");
        // The number is of copies of the three algebra questions: 1 copy makes 3 questions and 30
        // copies make 90.
        QTest::newRow("three questions") << 1 << false;
        QTest::newRow("ninety questions") << 30 << true;
    }

    void resultReportRunsOverPages()
    {
        QFETCH(int, questions);
        QFETCH(bool, severalPages);
        QList<Question> asked;
        for (int copy = 0; copy < questions; ++copy)
            asked += algebra(copy % 3, -1, 1);
        TozmTest result;
        fill(result, u"Алгебра"_s, u"Иванов"_s, asked);
        const QString path = m_dir.filePath(u"result.pdf"_s);
        int pages = 0;
        {
            QPdfWriter writer(path);
            pages = paintResultReport(writer, result);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        // The count that the painter returns must agree with the pages really present in the file.
        QCOMPARE(pdfPageCount(pdf), pages);
        QCOMPARE(pages > 1, severalPages);
    }

    // A variant without spaces wraps inside the page instead of running past its edge.
    void resultReportWrapsALongWordWithinThePage()
    {
        const QString word(20000, u'Ш');
        TozmTest result;
        // The long word is the chosen variant and gives no points, so it is printed as a wrong
        // answer.
        fill(result, u"Алгебра"_s, u"Иванов"_s, { { u"Вопрос"_s, { { word, 0 }, { u"верный"_s, 1 } }, 0 } });
        QPdfWriter writer(m_dir.filePath(u"long.pdf"_s));
        // More than two pages show that the word was broken into many lines; drawn as one line it
        // would take a single line's height.
        QVERIFY(paintResultReport(writer, result) > 2);
    }

    // A question whose text is taller than a page goes on over the next one, every word printed.
    void resultReportKeepsAQuestionTallerThanAPage()
    {
        // Without the program the text would come back empty and the check at the end would fail
        // for a reason that has nothing to do with the report.
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) is needed to read the report back");
        QStringList words;
        for (int word = 1; word <= 1500; ++word)
            words.append(u"слово%1"_s.arg(word));
        QList<Question> asked = algebra(0, 1, 0);
        asked[1].text = words.join(u' ');
        TozmTest result;
        fill(result, u"Алгебра"_s, u"Иванов"_s, asked);
        const QString path = m_dir.filePath(u"long-question.pdf"_s);
        int pages = 0;
        {
            QPdfWriter writer(path);
            pages = paintResultReport(writer, result);
        }
        QVERIFY(pages >= 2);
        QString printed = pdfTextWithoutBlanks(path);
        // The page label stands between the words wherever the question crosses a page, as in
        // "слово700Страница2слово701", and has to go before the words can be compared as one run.
        printed.remove(QRegularExpression(u"Страница\\d+"_s));
        // The number of the question before the words and the answer label after them pin both
        // ends, so a word lost at the start, the end or a page break is noticed.
        QVERIFY(printed.contains(u"2."_s + words.join(QString()) + u"Ответ:"_s));
    }

    // Every column of a re-graded class on one landscape page: each text is printed whole,
    // wrapped within its cell, never cut short, a name without blanks as long as it is included.
    void pdfTableKeepsWholeTexts_data()
    {
        QTest::addColumn<QString>("longName");
        QTest::newRow("a re-graded class") << QString();
        QTest::newRow("a name of 114 letters") << u"Константинопольский"_s.repeated(6);
    }

    void pdfTableKeepsWholeTexts()
    {
        QFETCH(QString, longName);
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) is needed to read the report back");
        JournalModel model;
        TozmTest test;
        // The test as it was set, with no student and nothing chosen; the class is graded again by
        // its points.
        fill(test, u"Алгебра, четверть 2"_s, {}, algebra(-1, -1, -1));
        QList<ResultRecord> records;
        QStringList students { u"Хитрова Александра (баллы)"_s, u"Хитрова Александра (вопрос)"_s,
            u"Константинопольский Вячеслав"_s };
        if (!longName.isEmpty())
            students.append(longName);
        for (const QString &student : students) {
            // Two of the students get a result that differs from the test, one in the points of a
            // variant and one by a missing question. This fills the column of differences with
            // long texts, the hardest ones to fit.
            QList<Question> questions = algebra(1, 1, 0);
            if (student.endsWith(u"(баллы)"_s))
                questions[0].variants[1].second = 7;
            if (student.endsWith(u"(вопрос)"_s))
                questions.removeLast();
            TozmTest result;
            fill(result, u"Алгебра, четверть 2"_s, student, questions);
            result.setFileName(m_dir.filePath(student.left(20) + u".ozr"_s));
            records.append(recordOf(result));
            // These records have no file behind them, so a date is given by hand; the row with the
            // long name then has to leave room for the date column too.
            if (!longName.isEmpty())
                records.last().fileDate = QDateTime(QDate(2026, 12, 21), QTime(10, 5));
        }
        model.addRecords(records);
        model.regradeAgainst(recordOf(test));
        const TableText table = tableTextOf(model);
        int pages = 0;
        // The returned bytes are not needed: the text is read from report.pdf below. With no
        // statistics given, the table is all that is painted.
        pdfOf({ u"Журнал результатов"_s, QDateTime::currentDateTime(), table, {}, std::nullopt }, pages);
        QCOMPARE(pages, 1);

        const QString printed = pdfTextWithoutBlanks(m_dir.filePath(u"report.pdf"_s));
        // An ellipsis would mean that some text was cut to fit its cell.
        QVERIFY(!printed.contains(u'…'));
        // A column empty in every row (the date of a file that was never stored) is left out.
        QStringList wanted;
        for (const QStringList &row : table.rows)
            wanted += row;
        for (qsizetype column = 0; column < table.header.size(); ++column) {
            if (std::any_of(table.rows.cbegin(), table.rows.cend(),
                    [column](const QStringList &row) { return !row.value(column).isEmpty(); }))
                wanted.append(table.header.at(column));
        }
        // Empty cells are among the wanted texts and pass by themselves, since any text contains
        // the empty one.
        for (const QString &text : std::as_const(wanted))
            QVERIFY2(printed.contains(withoutBlanks(text)), qPrintable(text));
    }

    // A row taller than a page goes on over the next pages, under the header repeated on each,
    // and every character of it is printed.
    void pdfRowTallerThanAPageRunsOn()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) is needed to read the report back");
        // Four hundred differences joined into one cell make the row of Борисов taller than a
        // page, between two rows of ordinary height.
        QStringList differences;
        for (int question = 1; question <= 400; ++question)
            differences.append(
                u"изменены баллы варианта «%1» в вопросе «Вопрос %1»: 2 вместо 0"_s.arg(question));
        const QStringList header { u"Тестируемый"_s, u"Тест"_s, u"Отличия от теста"_s };
        const TableText table { header,
            { { u"Аникин"_s, u"Алгебра"_s, QString() },
                { u"Борисов"_s, u"Алгебра"_s, differences.join(u"; "_s) },
                { u"Власов"_s, u"Алгебра"_s, QString() } } };
        int pages = 0;
        pdfOf({ u"Журнал результатов"_s, QDateTime::currentDateTime(), table, {}, std::nullopt }, pages);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

        QString printed = pdfTextWithoutBlanks(m_dir.filePath(u"report.pdf"_s));
        const QString headerRow = withoutBlanks(header.join(QString()));
        // The header has to be found once for each page, no more and no less.
        QCOMPARE(int(printed.count(headerRow)), pages);
        // What stands between the pages, taken away, leaves the row's texts whole and in order.
        printed.remove(headerRow);
        printed.remove(QRegularExpression(u"Страница\\d+"_s));
        // The name of the next student closes the expected text, so the tail of the tall row is
        // checked as well and the row after it is known to follow directly.
        QVERIFY(
            printed.contains(withoutBlanks(u"Борисов Алгебра"_s + differences.join(u"; "_s) + u"Власов"_s)));
    }

    void pdfPages_data()
    {
        QTest::addColumn<int>("students");
        QTest::addColumn<int>("pages");
        QTest::newRow("a small class: table, then statistics") << 5 << 2;
        QTest::newRow("a long table runs over pages") << 120 << 4;
    }

    void pdfPages()
    {
        QFETCH(int, students);
        QFETCH(int, pages);
        int painted = 0;
        const QByteArray pdf = pdfOf(reportOf(students), painted);
        QVERIFY(pdf.startsWith("%PDF"));
        // The number of pages is checked twice, as the painter counted them and as they stand in
        // the file.
        QCOMPARE(painted, pages);
        QCOMPARE(pdfPageCount(pdf), pages);
    }
};

// Painting text needs fonts, and with them a GUI application, so the guiless variant of this macro
// would not do.
QTEST_MAIN(tst_JournalExport)
#include "tst_journalexport.moc"
