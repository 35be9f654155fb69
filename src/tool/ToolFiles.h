#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>

class QIODevice;

// Where the commands of ozmel-tool read and write. A file argument "-" names standard input or
// standard output. Failures are reported on standard error as "ozmel-tool: WHAT: reason", the reason
// being the system's.

// Writes "ozmel-tool: message" and a line break on standard error.
void reportToolError(const QString &message);

// Standard output is buffered: flushOutput() says whether everything written so far got there, and
// reports the reason when not.
void writeOut(const QByteArray &bytes);
bool flushOutput();

// What a path argument names in messages: the path itself, or "standard input" or "standard output".
QString inputName(const QString &path);
QString outputName(const QString &path);

// "NAME: reason", the form of every message about a file.
QString fileProblem(const QString &name, const QString &reason);

// The file at `path` open for reading, or standard input for "-"; nothing, with "PATH: reason" in
// `error`, when it cannot be opened.
std::unique_ptr<QIODevice> openInput(const QString &path, QString *error);

// The file a command writes: the file at `path`, replaced only once everything has been written, or
// standard output for "-". What exists at `path` and is no regular file (a device, a named pipe) is
// written through as standard output is, never replaced.
class OutputFile
{
public:
    explicit OutputFile(const QString &path);

    // False, with the reason in error(), when the file cannot be created.
    bool open();
    QIODevice &device();
    // False, with the reason in error(), when not everything reached the file.
    bool commit();
    const QString &error() const { return m_error; }

private:
    enum class Target { Replaced, StandardOutput, WrittenThrough };

    QString m_path;
    Target m_target;
    QSaveFile m_file;
    QFile m_through;
    QBuffer m_buffer;
    QString m_error;
};
