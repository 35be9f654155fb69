/*
 * Opens the commands' inputs and carries their output to one of three kinds of target. An
 * OutputFile is used in the order open(), device(), commit(): the caller fills the device, and
 * commit() then passes the collected bytes on or puts the finished file in place. Bytes for
 * standard output pass through the C stream's buffer, so a failure may show only at a later flush;
 * outputErrno keeps the first one for both flushOutput() and commit().
 */
#include "ToolFiles.h"

#include "StandardOptions.h"
#include "WholeFileCommit.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString standardStream = u"-"_s;

// The system's error of the first write to standard output that failed, 0 while none has.
int outputErrno = 0;

// Has to run right after the failing call, while errno still holds its reason. EIO stands in when
// errno is 0, because a 0 in outputErrno means that nothing failed.
void noteOutputErrno()
{
    if (outputErrno == 0)
        outputErrno = errno != 0 ? errno : EIO;
}

// The reason standard output did not take everything written to it, or nothing when it did.
std::optional<QString> outputProblem()
{
    // The flush comes first because fwrite can accept bytes that fail only when the buffer is
    // emptied.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        noteOutputErrno();
    if (outputErrno == 0)
        return std::nullopt;
    return fileProblem(outputName(standardStream), qt_error_string(outputErrno));
}

} // namespace

void reportToolError(const QString &message)
{
    reportError(u"ozmel-tool"_s, message);
}

void writeOut(const QByteArray &bytes)
{
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()))
        noteOutputErrno();
}

bool flushOutput()
{
    const std::optional<QString> problem = outputProblem();
    if (problem)
        reportToolError(*problem);
    return !problem;
}

QString fileProblem(const QString &name, const QString &reason)
{
    return name + u": "_s + reason;
}

QString inputName(const QString &path)
{
    return path == standardStream ? u"standard input"_s : path;
}

QString outputName(const QString &path)
{
    return path == standardStream ? u"standard output"_s : path;
}

std::unique_ptr<QIODevice> openInput(const QString &path, QString *error)
{
    auto file = std::make_unique<QFile>(path);
    const bool opened = path == standardStream ? file->open(STDIN_FILENO, QIODevice::ReadOnly)
                                               : file->open(QIODevice::ReadOnly);
    if (!opened) {
        *error = fileProblem(inputName(path), file->errorString());
        return nullptr;
    }
    return file;
}

namespace {

bool isNoRegularFile(const QString &path)
{
    // stat follows links, so a link to a device counts as the device. A path that does not exist
    // makes stat fail and gives false, which leads to Target::Replaced and a new file.
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode);
}

} // namespace

OutputFile::OutputFile(const QString &path)
    : m_path(path),
      m_target(path == standardStream ? Target::StandardOutput
              : isNoRegularFile(path) ? Target::WrittenThrough
                                      : Target::Replaced),
      m_file(path),
      m_through(path)
{
}

bool OutputFile::open()
{
    switch (m_target) {
    case Target::StandardOutput:
        return m_buffer.open(QIODevice::WriteOnly);
    case Target::WrittenThrough:
        // Unbuffered, so that the write in commit() goes to the system at once and its result
        // shows a failure, which a buffer could hold back until the file is closed.
        if (m_through.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return m_buffer.open(QIODevice::WriteOnly);
        m_error = fileProblem(m_path, m_through.errorString());
        return false;
    case Target::Replaced:
        break;
    }
    if (m_file.open(QIODevice::WriteOnly))
        return true;
    m_error = fileProblem(m_path, m_file.errorString());
    return false;
}

QIODevice &OutputFile::device()
{
    return m_target == Target::Replaced ? static_cast<QIODevice &>(m_file) : m_buffer;
}

bool OutputFile::commit()
{
    switch (m_target) {
    case Target::StandardOutput: {
        writeOut(m_buffer.data());
        // This also finds a failure of an earlier writeOut(), since the error once noted stays.
        const std::optional<QString> problem = outputProblem();
        m_error = problem.value_or(QString());
        return !problem;
    }
    case Target::WrittenThrough:
        if (m_through.write(m_buffer.data()) == m_buffer.size())
            return true;
        m_error = fileProblem(m_path, m_through.errorString());
        return false;
    case Target::Replaced:
        break;
    }
    QString reason;
    if (commitWholeFile(m_file, &reason))
        return true;
    m_error = fileProblem(m_path, reason);
    return false;
}
