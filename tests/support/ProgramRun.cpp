/*
 * Starts a program in a process of its own, with the caller's display settings stripped from its
 * environment, and collects its exit code and outputs. The other two functions go through
 * runOnPlatform(): runWithoutDisplay() with a platform name meant to match nothing,
 * verifyNoDisplayIsExplained() with none at all.
 */
#include "ProgramRun.h"

#include "StandardOptions.h"

#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

ProgramRun runWithoutDisplay(const QString &program, const QStringList &arguments)
{
    return runOnPlatform(program, arguments, u"no-such-platform"_s);
}

ProgramRun runOnPlatform(const QString &program, const QStringList &arguments, const QString &platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    if (!platform.isEmpty())
        environment.insert(u"QT_QPA_PLATFORM"_s, platform);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    // A program that cannot start, crashes or overruns the minute gives the default -1 with both
    // outputs empty, whatever it had printed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

void verifyNoDisplayIsExplained(const QString &program, const QByteArray &name)
{
    const ProgramRun run = runOnPlatform(program, {}, QString());
    // The check macros return from this function only; the calling test goes on after a failure.
    QCOMPARE(run.exitCode, exitNoDisplay);
    QVERIFY2(run.err.startsWith(name + ": не найден графический дисплей"), run.err.constData());
    QVERIFY2(run.err.contains("no graphical display found"), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
}
