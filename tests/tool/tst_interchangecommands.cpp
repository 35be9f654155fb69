/*
 * Tests the import and export commands of the tool by running it as a separate process. Each test
 * hands files or standard input to runTool() and checks the exit code, the messages and what was
 * written, often reading an imported test back with the dump or export command. The codes tell
 * outcomes apart: 0 for a full success, 6 for one with something skipped or dropped, 7 for an
 * import that took nothing, 2 for wrong usage. Outputs go to a temporary folder, while the sample
 * banks are read from OZMEL_BANK_DATA.
 */
#include "ToolRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(OZMEL_BANK_DATA) + u'/' + name;
}

} // namespace

class tst_InterchangeCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importsAndReportsWhatItSkipped();
    void importsFromStandardInputAndExportsToStandardOutput();
    void writesNothingWhenNothingIsTaken();
    void refusesWrongUsage_data();
    void refusesWrongUsage();
    void exportOfATestThatDoesNotLoadGivesItsCode();
    void namesTheTestAfterItsOneCategory();
    void importsADocument();
    void refusesABankLongerThanIsRead();
    void exportTellsWhatTheFormatCannotHold();
};

// One bad question does not stop the import: the run ends with 6, yet the test is written and can
// be dumped. Without a name of its own the test takes the bank's, so questions.aiken gives
// "questions".
void tst_InterchangeCommands::importsAndReportsWhatItSkipped()
{
    QTemporaryDir dir;
    const QString test = dir.filePath(u"test.ozt"_s);
    const QString bank = fixture(u"questions.aiken"_s);
    const ToolRun run = runTool({ u"import"_s, u"--points"_s, u"2"_s, bank, test });
    QCOMPARE(run.exitCode, 6);
    // Every line of the report names the program and the file it is about.
    const QString prefix = u"ozmel-tool: "_s + bank + u": "_s;
    QVERIFY2(run.err.contains(
                 prefix + u"Пропущен вопрос (строка 7): ответ «D» не называет ни одного варианта\n"_s),
        qPrintable(run.err));
    for (const QString &line : run.err.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(prefix), qPrintable(line));
    const ToolRun dump = runTool({ u"dump"_s, test });
    QCOMPARE(dump.exitCode, 0);
    QVERIFY(dump.out.contains("\"testName\": \"questions\""));
    QVERIFY(dump.out.contains("\"points\": 2"));
}

void tst_InterchangeCommands::importsFromStandardInputAndExportsToStandardOutput()
{
    QTemporaryDir dir;
    const QString test = dir.filePath(u"test.ozt"_s);
    // Neither --format nor a file name tells the format here, so it has to come from the text
    // itself.
    const ToolRun import = runTool({ u"import"_s, u"-"_s, test }, "Вопрос? {=да ~нет}\n");
    QCOMPARE(import.exitCode, 0);
    QCOMPARE(import.err, u"ozmel-tool: standard input: Взято вопросов: 1, пропущено: 0\n"_s);
    const ToolRun exported = runTool({ u"export"_s, u"--format"_s, u"csv"_s, test, u"-"_s });
    QCOMPARE(exported.exitCode, 0);
    // The whole output is compared as bytes: the UTF-8 mark, the semicolons and the CRLF line ends
    // are all part of what is expected.
    QCOMPARE(
        exported.out, "\xEF\xBB\xBFВопрос;Вариант 1;Баллы 1;Вариант 2;Баллы 2\r\nВопрос?;да;1;нет;0\r\n");
    // The lambda is called at once and its result, the bytes of the test file, becomes the tool's
    // standard input, so this export reads and writes no named file.
    const ToolRun piped = runTool({ u"export"_s, u"--format"_s, u"gift"_s, u"-"_s, u"-"_s }, [&] {
        QFile file(test);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(piped.out, "Вопрос? {\n=да\n~нет\n}\n\n");
}

// A question with empty braces has no variants to import, so nothing is taken. That ends with 7,
// not 6, and no empty test may be left behind.
void tst_InterchangeCommands::writesNothingWhenNothingIsTaken()
{
    QTemporaryDir dir;
    const QString test = dir.filePath(u"test.ozt"_s);
    const ToolRun run = runTool({ u"import"_s, u"--format"_s, u"gift"_s, u"-"_s, test }, "Опишите {}\n");
    QCOMPARE(run.exitCode, 7);
    QVERIFY(run.err.startsWith(u"ozmel-tool: standard input: Взято вопросов: 0, пропущено: 1\n"_s));
    QVERIFY(!QFile::exists(test));
}

void tst_InterchangeCommands::refusesWrongUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The file names in these rows are mere fillers: usage is refused with 2 before it matters
    // whether such files exist.
    QTest::newRow("unknown format") << QStringList { u"import"_s, u"--format"_s, u"doc"_s, u"a"_s, u"b"_s };
    QTest::newRow("points out of range")
        << QStringList { u"import"_s, u"--points"_s, u"70000"_s, u"a"_s, u"b"_s };
    QTest::newRow("export without a format") << QStringList { u"export"_s, u"a.ozt"_s, u"b"_s };
    // Aiken can be imported, as the first test does, but not exported, so a format name known to
    // the tool is not enough here.
    QTest::newRow("export to a format it cannot write")
        << QStringList { u"export"_s, u"--format"_s, u"aiken"_s, u"a.ozt"_s, u"b"_s };
    QTest::newRow("one file") << QStringList { u"import"_s, u"a"_s };
    QTest::newRow("no points") << QStringList { u"import"_s, u"--points"_s, u"0"_s, u"a"_s, u"b"_s };
}

void tst_InterchangeCommands::refusesWrongUsage()
{
    QFETCH(QStringList, arguments);
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains(u"ozmel-tool import"_s));
}

// A missing test gives 1 and a file that is not a test gives 5, here a CSV bank passed in the
// test's place. Neither run may create the output.
void tst_InterchangeCommands::exportOfATestThatDoesNotLoadGivesItsCode()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(u"out.gift"_s);
    QCOMPARE(
        runTool({ u"export"_s, u"--format"_s, u"gift"_s, dir.filePath(u"missing.ozt"_s), out }).exitCode, 1);
    const ToolRun damaged
        = runTool({ u"export"_s, u"--format"_s, u"gift"_s, fixture(u"questions.csv"_s), out });
    QCOMPARE(damaged.exitCode, 5);
    QVERIFY(!QFile::exists(out));
}

// The category's name wins over the file's, which would give "feedback-and-types". Dropped
// feedback is a remark and not a skipped question, but it too makes the exit code 6.
void tst_InterchangeCommands::namesTheTestAfterItsOneCategory()
{
    QTemporaryDir dir;
    const QString test = dir.filePath(u"test.ozt"_s);
    const ToolRun run = runTool({ u"import"_s, fixture(u"feedback-and-types.xml"_s), test });
    QCOMPARE(run.exitCode, 6);
    QVERIFY2(run.err.contains(
                 u"Замечание (первый: вопрос 1, строка 6): отзывы к ответам отброшены в 3 вопросах\n"_s),
        qPrintable(run.err));
    QVERIFY(runTool({ u"dump"_s, test }).out.contains("\"testName\": \"Алгебра\""));
}

void tst_InterchangeCommands::importsADocument()
{
    QTemporaryDir dir;
    const QString test = dir.filePath(u"test.ozt"_s);
    const ToolRun run = runTool({ u"import"_s, fixture(u"libreoffice.odt"_s), test });
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.startsWith(
                 u"ozmel-tool: %1: Взято вопросов: 3, пропущено: 0\n"_s.arg(fixture(u"libreoffice.odt"_s))),
        qPrintable(run.err));
    // Naming the format as text overrides recognition, so the document's raw bytes reach the text
    // importer, which must refuse them instead of reading them as questions.
    const ToolRun binary
        = runTool({ u"import"_s, u"--format"_s, u"text"_s, fixture(u"libreoffice.docx"_s), test });
    QCOMPARE(binary.exitCode, 7);
    QVERIFY2(binary.err.contains(u": Импорт невозможен: это документ или архив, а не текст"_s),
        qPrintable(binary.err));
}

// The limit is 512 MiB and the file has 513, so it is refused for its length alone and with its
// own message.
void tst_InterchangeCommands::refusesABankLongerThanIsRead()
{
    QTemporaryDir dir;
    const QString bank = dir.filePath(u"big.gift"_s);
    QFile file(bank);
    // A file of holes: it takes no room on the disk, and is read as zero bytes.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(513) * 1024 * 1024));
    file.close();
    const ToolRun run = runTool({ u"import"_s, bank, dir.filePath(u"test.ozt"_s) });
    QCOMPARE(run.exitCode, 7);
    QVERIFY2(run.err.contains(u"файл длиннее 512 МиБ"_s), qPrintable(run.err));
}

// The first question has an empty variant, which GIFT cannot store, so it is left out whole and
// the second is still exported. The message counts questions and variants from 1, and the partial
// result ends with 6.
void tst_InterchangeCommands::exportTellsWhatTheFormatCannotHold()
{
    QTemporaryDir dir;
    const QString json = dir.filePath(u"test.json"_s);
    QFile file(json);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        R"({"questions": [{"text": "Пустой", "answers": [{"text": "", "points": 1}, {"text": "b", "points": 0}]},
                                 {"text": "Полный", "answers": [{"text": "a", "points": 1}, {"text": "b", "points": 0}]}]})");
    file.close();
    const QString test = dir.filePath(u"test.ozt"_s);
    QCOMPARE(runTool({ u"build"_s, json, test }).exitCode, 0);
    const ToolRun run = runTool({ u"export"_s, u"--format"_s, u"gift"_s, test, u"-"_s });
    QCOMPARE(run.exitCode, 6);
    QCOMPARE(run.err,
        u"ozmel-tool: %1: Пропущен вопрос (вопрос 1): вариант 1 пуст, а GIFT не хранит пустых ответов: "
        u"вопрос не "
        u"записан\n"_s.arg(test));
    QCOMPARE(run.out, "Полный {\n=a\n~b\n}\n\n");
}

QTEST_GUILESS_MAIN(tst_InterchangeCommands)
#include "tst_interchangecommands.moc"
