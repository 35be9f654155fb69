/*
 * Checks the student program's command line at two levels. The parser is called directly for the
 * values it extracts, and the built program is run without a display for its exit code and for
 * what it prints on each stream. A refusal from the parser is a text for the user; the program
 * prints it on stderr, followed by the usage, and exits with 2.
 */
#include "ProgramRun.h"
#include "StudentOptions.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_StudentOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void commandLineConventions_data();
    void commandLineConventions();
    void noDisplayIsExplained();
};

void tst_StudentOptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("understood");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port"); // -1: not given
    QTest::addColumn<QString>("name");
    QTest::newRow("nothing") << QStringList {} << true << QString() << -1 << QString();
    // The spaces around the name are expected to be trimmed.
    QTest::newRow("all three") << QStringList { u"--server"_s, u"10.0.0.5"_s, u"--port"_s, u"6000"_s,
        u"--name"_s, u" Иванов И. "_s }
                               << true << u"10.0.0.5"_s << 6000 << u"Иванов И."_s;
    // A port must lie between 1 and 65535, so both 0 and 70000 are refused. In refused rows the
    // last three columns are not compared.
    QTest::newRow("port zero") << QStringList { u"--port"_s, u"0"_s } << false << QString() << -1
                               << QString();
    QTest::newRow("port too large") << QStringList { u"--port=70000"_s } << false << QString() << -1
                                    << QString();
    QTest::newRow("unknown option") << QStringList { u"--teacher"_s } << false << QString() << -1
                                    << QString();
    QTest::newRow("stray argument") << QStringList { u"class"_s } << false << QString() << -1 << QString();
}

void tst_StudentOptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, understood);
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, name);
    StudentOptions options;
    // The program's own name comes first, as in a real argument list. An empty result means the
    // arguments were understood.
    const std::optional<QString> refusal
        = StudentOptions::parse(QStringList { u"ozmel-student"_s } + arguments, options);
    QCOMPARE(!refusal, understood);
    if (refusal) {
        QVERIFY(!refusal->isEmpty());
        return;
    }
    QCOMPARE(options.server, server);
    // A port that was not given is mapped to -1, which no real port can be.
    QCOMPARE(options.port ? int(*options.port) : -1, port);
    QCOMPARE(options.name, name);
}

void tst_StudentOptions::commandLineConventions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    const QByteArray usage = "Usage: ozmel-student [--server HOST] [--port N] [--name NAME]\n";
    QTest::newRow("help") << QStringList { u"--help"_s } << 0 << usage << QByteArray();
    // Help wins even after other valid options, and the server given is not used.
    QTest::newRow("help among options")
        << QStringList { u"--server"_s, u"10.0.0.5"_s, u"-h"_s } << 0 << usage << QByteArray();
    QTest::newRow("version") << QStringList { u"--version"_s } << 0
                             << QByteArray("ozmel-student " OZMEL_VERSION "\n") << QByteArray();
    QTest::newRow("wrong port") << QStringList { u"--port"_s, u"0"_s } << 2 << QByteArray()
                                << QByteArray("ozmel-student: Неверный номер порта: 0\n" + usage);
    QTest::newRow("unknown option") << QStringList { u"--teacher"_s, u"x"_s } << 2 << QByteArray()
                                    << QByteArray("ozmel-student: Неизвестный параметр: --teacher\n" + usage);
    // Of several stray arguments the first is named.
    QTest::newRow("stray arguments") << QStringList { u"class"_s, u"room"_s } << 2 << QByteArray()
                                     << QByteArray("ozmel-student: Лишний аргумент: class\n" + usage);
    QTest::newRow("option without its value")
        << QStringList { u"--server"_s } << 2 << QByteArray()
        << QByteArray("ozmel-student: Нет значения у параметра --server\n" + usage);
}

// Answered without a window: the program is run with no display to open one on.
void tst_StudentOptions::commandLineConventions()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const ProgramRun run = runWithoutDisplay(QStringLiteral(OZMEL_STUDENT_PROGRAM), arguments);
    QCOMPARE(run.exitCode, exitCode);
    // More lines may follow the usage, but other output must match exactly. Without the second
    // condition an expected empty output would accept anything, since every text starts with an
    // empty one.
    QVERIFY2(run.out.startsWith(out) && (out.startsWith("Usage") || run.out == out), run.out.constData());
    // Compared by its beginning, so text after the expected message and usage is allowed.
    QVERIFY2(run.err.startsWith(err), run.err.constData());
}

void tst_StudentOptions::noDisplayIsExplained()
{
    verifyNoDisplayIsExplained(QStringLiteral(OZMEL_STUDENT_PROGRAM), "ozmel-student");
}

QTEST_GUILESS_MAIN(tst_StudentOptions)
#include "tst_studentoptions.moc"
