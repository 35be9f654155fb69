/*
 * Converts question banks to stored tests and back for two commands of ozmel-tool. Both take the
 * same path: parse the arguments, read the whole input into memory, convert it by way of a
 * TozmTest, then write the output with a helper that opens, writes and commits in that order. A
 * step that fails reports on standard error and its exit status is returned at once. Import prints
 * its report before writing, export afterwards, because the export's report is filled in while the
 * bank is written.
 */
#include "InterchangeCommands.h"

#include "BankFormat.h"
#include "BankReport.h"
#include "Cp1251.h"
#include "Limits.h"
#include "StandardOptions.h"
#include "TestLayout.h"
#include "ToolCommands.h"
#include "ToolFiles.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QFileInfo>

#include <variant>

using namespace Qt::StringLiterals;

namespace {

constexpr auto usage
    = "Usage:\n"
      "  ozmel-tool import [--format F] [--points N] IN OUT.ozt\n"
      "  ozmel-tool export --format F IN.ozt OUT\n"
      "F: gift, aiken, moodle, csv, text or document (import); gift, moodle or csv (export).\n"
      "\"-\" reads standard input or writes standard output.\n";

const QString standardStream = u"-"_s;

// The import's report goes to standard error, each line about the file read: "ozmel-tool: IN: line".
int usageError(const QString &problem = {})
{
    return StandardOptions(u"ozmel-tool"_s, QString::fromUtf8(usage)).usageError(problem);
}

struct Options
{
    std::optional<BankFormat> format;
    std::optional<int> points;
    QStringList files;
};

// The options and the two file names; a message when they cannot be used.
std::optional<QString> parse(QStringList arguments, Options &options)
{
    // Options are taken only from the front, so they must come before the file names; one placed
    // after them is counted as a file and fails the count below. A lone "-" has a single dash, so
    // it ends the loop and stays a file name.
    while (!arguments.isEmpty() && arguments.constFirst().startsWith(u"--"_s)) {
        const QString option = arguments.takeFirst();
        if (arguments.isEmpty())
            return option + u" needs a value"_s;
        const QString value = arguments.takeFirst();
        if (option == u"--format"_s) {
            options.format = formatNamed(value);
            if (!options.format)
                return u"Unknown format: "_s + value;
        } else if (option == u"--points"_s) {
            // toInt clears `ok` for text that is not a whole number and for one too large for an
            // int, so "5x" is refused just as 0 is.
            bool ok = false;
            const int points = value.toInt(&ok);
            if (!ok || points < 1 || points > MaxVariantPoints)
                return u"--points takes a whole number from 1 to %1"_s.arg(MaxVariantPoints);
            options.points = points;
        } else {
            return u"Unknown option: "_s + option;
        }
    }
    if (arguments.size() != 2)
        return u"Two files are expected"_s;
    options.files = arguments;
    return std::nullopt;
}

// The bytes of the file, or the exit status of why there are none: it cannot be opened, or it is
// longer than a bank is read (`tooLong`).
std::variant<QByteArray, int> readInput(const QString &path, int tooLong)
{
    QString error;
    const std::unique_ptr<QIODevice> input = openInput(path, &error);
    if (!input) {
        reportToolError(error);
        return exitCannotOpen;
    }
    auto bytes = readSource(*input);
    if (!bytes) {
        // The caller picks the status for an overlong input: import passes exitNothingTaken, as
        // for a refused bank, and export passes exitCannotOpen.
        reportToolError(fileProblem(inputName(path), sourceTooLong()));
        return tooLong;
    }
    return std::move(*bytes);
}

// The report's lines, each about the file the command read.
void writeReport(const QString &input, const QStringList &lines)
{
    for (const QString &line : lines)
        reportToolError(fileProblem(inputName(input), line));
}

// Writes what `write` puts on a device to the file, replaced only once every byte is written, or to
// standard output.
template<typename Write> int writeOutput(const QString &path, Write write)
{
    OutputFile output(path);
    if (!output.open()) {
        reportToolError(output.error());
        return exitCannotOpen;
    }
    if (!write(output.device())) {
        reportToolError(fileProblem(outputName(path), output.device().errorString()));
        return exitWriteError;
    }
    // Both returns above leave before this step, so output whose writing failed is not committed.
    // The commit can fail as well and is checked separately.
    if (!output.commit()) {
        reportToolError(output.error());
        return exitWriteError;
    }
    return 0;
}

} // namespace

int importCommand(const QStringList &arguments)
{
    Options options;
    if (const auto problem = parse(arguments, options))
        return usageError(*problem);
    const QString &input = options.files.at(0);
    const auto read = readInput(input, exitNothingTaken);
    if (const int *status = std::get_if<int>(&read))
        return *status;
    const QByteArray &bytes = std::get<QByteArray>(read);
    std::optional<BankFormat> format = options.format;
    if (!format)
        format = formatOfSuffix(input);
    if (!format)
        format = formatOfContent(bytes);
    TozmTest test;
    ImportOptions importOptions;
    importOptions.points = options.points;
    const BankReport report = importBank(*format, bytes, importOptions, test);
    // Only the last suffix is cut, so "unit1.v2.gift" gives "unit1.v2". Standard input has no file
    // name to offer, hence the empty string.
    const QString fileName = input != standardStream ? QFileInfo(input).completeBaseName() : QString();
    // A name that code page 1251 cannot hold becomes an empty name; it does not stop the import.
    test.setTestName(toCp1251(importedTestName(report, fileName)).value_or(QByteArray()));
    // The report goes out before the check below, so that a refused bank still has its reasons
    // told.
    writeReport(input, report.lines());
    if (report.refused() || report.taken == 0)
        return exitNothingTaken;
    const int written = writeOutput(options.files.at(1),
        [&test](QIODevice &device) { return writeTest(test, device, StringForm::Scrambled); });
    if (written != 0)
        return written;
    return report.skipped.isEmpty() ? 0 : exitSomeSkipped;
}

int exportCommand(const QStringList &arguments)
{
    Options options;
    if (const auto problem = parse(arguments, options))
        return usageError(*problem);
    // Both commands share one parser, so it accepts this option here too and export has to refuse
    // it itself.
    if (options.points)
        return usageError(u"--points is an option of import"_s);
    // Export does not guess the format from a file name. The first test also guards the
    // dereference in the second.
    if (!options.format || !formatInfo(*options.format).writable)
        return usageError(u"export needs --format gift, moodle or csv"_s);
    const auto read = readInput(options.files.at(0), exitCannotOpen);
    if (const int *status = std::get_if<int>(&read))
        return *status;
    QBuffer buffer;
    buffer.setData(std::get<QByteArray>(read));
    buffer.open(QIODevice::ReadOnly);
    TozmTest test;
    // A load that stops with any other code ends the command before the output is opened, so a
    // partly loaded test is not exported.
    if (const TResultCode code = readTest(test, buffer, StringForm::Scrambled); code != rcOk) {
        reportToolError(fileProblem(inputName(options.files.at(0)), ResultMessages[code].toString()));
        return code;
    }
    BankReport report;
    const int written = writeOutput(options.files.at(1),
        [&](QIODevice &device) { return exportBank(*options.format, test, device, report); });
    // exportBank fills the report while it writes, so this cannot move above writeOutput. The
    // lines are told even when writing failed, and that failure then outranks skipped questions in
    // the exit status.
    writeReport(options.files.at(0), report.entryLines());
    if (written != 0)
        return written;
    return report.skipped.isEmpty() ? 0 : exitSomeSkipped;
}
