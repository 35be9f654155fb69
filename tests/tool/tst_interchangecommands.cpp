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
};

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
    const ToolRun import = runTool({ u"import"_s, u"-"_s, test }, "Вопрос? {=да ~нет}\n");
    QCOMPARE(import.exitCode, 0);
    QCOMPARE(import.err, u"ozmel-tool: standard input: Взято вопросов: 1, пропущено: 0\n"_s);
    const ToolRun exported = runTool({ u"export"_s, u"--format"_s, u"csv"_s, test, u"-"_s });
    QCOMPARE(exported.exitCode, 0);
    QCOMPARE(
        exported.out, "\xEF\xBB\xBFВопрос;Вариант 1;Баллы 1;Вариант 2;Баллы 2\r\nВопрос?;да;1;нет;0\r\n");
    const ToolRun piped = runTool({ u"export"_s, u"--format"_s, u"gift"_s, u"-"_s, u"-"_s }, [&] {
        QFile file(test);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(piped.out, "Вопрос? {\n=да\n~нет\n}\n\n");
}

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
    QTest::newRow("unknown format") << QStringList { u"import"_s, u"--format"_s, u"doc"_s, u"a"_s, u"b"_s };
    QTest::newRow("points out of range")
        << QStringList { u"import"_s, u"--points"_s, u"70000"_s, u"a"_s, u"b"_s };
    QTest::newRow("export without a format") << QStringList { u"export"_s, u"a.ozt"_s, u"b"_s };
    QTest::newRow("export to a format it cannot write")
        << QStringList { u"export"_s, u"--format"_s, u"aiken"_s, u"a.ozt"_s, u"b"_s };
    QTest::newRow("one file") << QStringList { u"import"_s, u"a"_s };
}

void tst_InterchangeCommands::refusesWrongUsage()
{
    QFETCH(QStringList, arguments);
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains(u"ozmel-tool import"_s));
}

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

QTEST_GUILESS_MAIN(tst_InterchangeCommands)
#include "tst_interchangecommands.moc"
