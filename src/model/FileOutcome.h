#pragma once

#include "UGenOzmel.h"

#include <QString>

// What became of loading or saving a test or result file: the result code, or the message of the
// error raised instead (a file that cannot be created or opened), so that callers report a failure
// without catching.
struct FileOutcome
{
    TResultCode code = rcOk;
    QString error;

    bool succeeded() const { return code == rcOk && error.isEmpty(); }
    // What the person is told: the raised error's message, else the code's text.
    QString message() const { return error.isEmpty() ? ResultMessages.at(code).toString() : error; }
};

FileOutcome loadTestFile(TozmTest &test, const QString &path);
// Loads the bytes of a test or result file already read, as loadTestFile would load the file.
FileOutcome loadTestBytes(TozmTest &test, const QByteArray &fileBytes);
FileOutcome saveTestFile(TozmTest &test, const QString &path);
