#pragma once

#include "FileOutcome.h"

#include <QString>

#include <functional>

// A result that cannot be written where it belongs is kept in the recovery folder instead, so that
// a student's answers are never lost.

// "Ozmel/Резервные результаты/" in the user's documents folder, ending in '/'.
QString resultRecoveryDir();

// Writes the result into the recovery folder, creating the folder when needed, under the file name
// of `intendedPath`, or with "-1", "-2", ... before the extension when a file of that name is
// there already. Gives the path written, which becomes the result's FileName, or an empty string
// when the copy cannot be written either. Raises nothing.
QString saveResultRecoveryCopy(TozmTest &result, const QString &intendedPath);

// What became of writing a result to its file, and where it went instead when that failed.
struct ResultWrite
{
    FileOutcome outcome;
    // The system's reason when the file could not be written; empty when it was, or when it could
    // not be created (the outcome's error says why then).
    QString reason;
    // The recovery copy written after a failure; empty when the result was written, or when the
    // copy failed too.
    QString recoveryCopy;
};

// Writes the result to `path`, and, when that fails, to the recovery folder (saveResultRecoveryCopy).
// `late`: the result came after its time limit had run out. Raises nothing.
ResultWrite saveResultWithRecovery(TozmTest &result, const QString &path, bool late = false);

// Told of every result that saveResultWithRecovery has written (to its file or as a recovery copy):
// the path written and whether the result came late. It runs on the writing thread, the window's
// own for local testing, so it must only hand the news on.
using ResultStoredHook = std::function<void(const QString &path, bool late)>;
// Installs the one hook of the program; an empty one removes it.
void setResultStoredHook(ResultStoredHook hook);
