#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a program run to its end left: its exit status (-1 when it crashed or did not end within a
// minute) and its two outputs.
struct ProgramRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a built program as a user would from a shell, with no display at all: a program that tried
// to open a window would fail to find its platform.
ProgramRun runWithoutDisplay(const QString &program, const QStringList &arguments);

// The same with the Qt platform `platform` (offscreen, say), or with none chosen when it is empty,
// as on a computer without a desktop.
ProgramRun runOnPlatform(const QString &program, const QStringList &arguments, const QString &platform);

// Checks that the window program `program`, installed as `name`, started where no display is named
// and no Qt platform chosen, says so in one line, in Russian and English, and exits with
// exitNoDisplay instead of aborting.
void verifyNoDisplayIsExplained(const QString &program, const QByteArray &name);
