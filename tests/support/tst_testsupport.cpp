/*
 * Checks the test support from outside: the cases that misuse it run in a separate process, so
 * their failures stay out of this program's own result. Each test passes case names to run(),
 * which starts the OZMEL_SUPPORT_CASES program with them and returns its log and its failure
 * count. The tests then compare the count and look for exact log lines, so they depend on Qt
 * Test's plain text format.
 */
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// The test support must fail a test that misuses it, loudly, in that test and no other.
class tst_TestSupport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void misuseFailsItsTest_data();
    void misuseFailsItsTest();
    void endedWaitLeavesTheNextTestAlone();
    void unopenedWindowIsReportedWhereItWasWaitedFor();

private:
    static QString run(const QStringList &cases, int &failures);
};

// A Qt Test program exits with the number of its failed tests, so the exit code is the count. A
// crash or a timeout gives -1, which matches no expected count.
QString tst_TestSupport::run(const QStringList &cases, int &failures)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(OZMEL_SUPPORT_CASES), cases);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        failures = -1;
        return {};
    }
    failures = process.exitCode();
    return QString::fromUtf8(process.readAll());
}

void tst_TestSupport::misuseFailsItsTest_data()
{
    QTest::addColumn<QString>("testCase");
    QTest::addColumn<QString>("failure");

    QTest::newRow("dialog that never opens")
        << u"dialogThatNeverOpens"_s << u"The window QDialog was waited for but never opened"_s;
    QTest::newRow("answer left unused") << u"unusedAnswer"_s << u"1 queued dialog answer(s) never used"_s;
    QTest::newRow("message nobody expected") << u"unexpectedMessage"_s << u"Unexpected message box"_s;
    QTest::newRow("wait without a provider")
        << u"waitWithoutProvider"_s << u"whenShown needs a ScriptedDialogs in the test"_s;
}

void tst_TestSupport::misuseFailsItsTest()
{
    QFETCH(QString, testCase);
    QFETCH(QString, failure);

    int failures = 0;
    const QString output = run({ testCase }, failures);

    QCOMPARE(failures, 1);
    // The reason must follow the case's name directly, as in "SupportCases::unusedAnswer() 1
    // queued dialog answer(s) never used", so a failure for another reason does not pass.
    QVERIFY2(output.contains(u"FAIL!  : SupportCases::%1() %2"_s.arg(testCase, failure)), qPrintable(output));
}

void tst_TestSupport::endedWaitLeavesTheNextTestAlone()
{
    int failures = 0;
    // Order matters: the wait that ends unanswered comes first, in the same process, so one that
    // survived could still take the second case's dialog.
    const QString output
        = run({ u"dialogThatNeverOpens"_s, u"laterDialogIsNotTakenByAnEndedWait"_s }, failures);

    QCOMPARE(failures, 1);
    QVERIFY2(output.contains(u"PASS   : SupportCases::laterDialogIsNotTakenByAnEndedWait()"_s),
        qPrintable(output));
}

// The failure points at the test's own line, not at the support's.
void tst_TestSupport::unopenedWindowIsReportedWhereItWasWaitedFor()
{
    int failures = 0;
    const QString output = run({ u"dialogThatNeverOpens"_s }, failures);

    QCOMPARE(failures, 1);
    // 23 is the line of the whenShown call in dialogThatNeverOpens; adding or removing lines above
    // that call means changing it here.
    QVERIFY2(output.contains(u"supportcases.cpp(23)"_s), qPrintable(output));
}

QTEST_GUILESS_MAIN(tst_TestSupport)

#include "tst_testsupport.moc"
