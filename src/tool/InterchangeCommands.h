#pragma once

#include <QStringList>

// The question-bank commands of ozmel-tool; "-" as a file stands for standard input or output.
//   import [--format F] [--points N] IN OUT.ozt   questions of IN (format by --format, by the
//                                                  suffix, else by the content) as a new test
//   export --format F IN.ozt OUT                  the test as a question bank
// The report of an import goes to standard error. Besides the exit statuses of ToolCommands.h:
// an import that skipped questions exits with exitSomeSkipped after writing the test; one that
// takes nothing, or is refused (a bank longer than is read included), writes nothing and exits with
// exitNothingTaken. An export whose test does not load exits with the load's result code (4 or 5);
// one that left out questions the format cannot hold says which and exits with exitSomeSkipped.

inline constexpr int exitSomeSkipped = 6;
inline constexpr int exitNothingTaken = 7;

// Each takes the arguments after the command's name.
int importCommand(const QStringList &arguments);
int exportCommand(const QStringList &arguments);
