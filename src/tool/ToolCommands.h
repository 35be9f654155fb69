#pragma once

#include "StandardOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

// The commands of ozmel-tool. Each writes its output (UTF-8) and gives the exit status: 0 on
// success, 1 when a file cannot be opened or created, 2 for input that cannot be used, 3 when the
// output cannot be written, and for a failed load or save the result code itself (3, 4 or 5). Every
// file that cannot be opened, read or written gets a line "ozmel-tool: FILE: reason" on standard error.

inline constexpr int exitCannotOpen = 1;
inline constexpr int exitWriteError = 3;

enum class Form { File, Stream };

// Prints the test or result as JSON, as far as it could be loaded.
int dumpCommand(const QString &path, Form form);

// Writes the test that the JSON file describes; nothing is written when the JSON cannot be stored.
int buildCommand(const QString &jsonPath, const QString &outputPath, Form form);

// Prints one CSV row of figures per result file; a file that does not load gets its message in
// place of the figures, and a test file, which names no one tested, gets a line on standard error
// and no row; either makes the exit status 1. With a test, each result is also graded again
// against it, and the row says whether the result matches the test and what differs.
int gradeCommand(const QStringList &paths, const std::optional<QString> &testPath = std::nullopt);
