#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// What a run of ozmel-tool left: its exit status (-1 when it crashed or did not end within a
// minute), its standard output and, as text, its standard error.
struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// Runs the tool in `workingDirectory` (this process's own when empty) with `input` on its standard
// input.
inline ToolRun runTool(
    const QStringList &arguments, const QByteArray &input = {}, const QString &workingDirectory = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(OZMEL_TOOL), arguments);
    process.write(input);
    process.closeWriteChannel();
    ToolRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
