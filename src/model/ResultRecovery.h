#pragma once

#include <QString>

class TozmTest;

// A result that cannot be written where it belongs is kept in the recovery folder instead, so that
// a student's answers are never lost.

// "Ozmel/Резервные результаты/" in the user's documents folder, ending in '/'.
QString ResultRecoveryDir();

// Writes the result into the recovery folder, creating the folder when needed, under the file name
// of `intendedPath`, or with "-1", "-2", ... before the extension when a file of that name is
// there already. Gives the path written, which becomes the result's FileName, or an empty string
// when the copy cannot be written either. Raises nothing.
QString SaveResultRecoveryCopy(TozmTest &result, const QString &intendedPath);
