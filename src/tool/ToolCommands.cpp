/*
 * Prints a test as JSON, builds a test from JSON and grades result files into a CSV table. The
 * helpers load and save through the files' devices, report a failure on standard error and turn it
 * into an exit status. Dump and build handle one test each and stop at a failure. Grading goes on
 * past a bad result file, keeps the failure in its status and flushes once after the last row.
 */
#include "ToolCommands.h"

#include "Cp1251.h"
#include "CsvField.h"
#include "FileOutcome.h"
#include "Grading.h"
#include "Regrading.h"
#include "TestJson.h"
#include "TestLayout.h"
#include "ToolFiles.h"
#include "UGenOzmel.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace {

StringForm stringForm(Form form)
{
    return form == Form::File ? StringForm::Scrambled : StringForm::Plain;
}

// The load's result code, or the reason the input cannot be opened as its error.
FileOutcome load(TozmTest &test, const QString &path, Form form)
{
    FileOutcome outcome;
    // When the input cannot be opened only `error` is filled and no load takes place, so callers
    // look at `error` before they use `code`.
    if (const std::unique_ptr<QIODevice> input = openInput(path, &outcome.error))
        outcome.code = readTest(test, *input, stringForm(form));
    return outcome;
}

// A load that failed, told on standard error: a code's text names the input, a reason names it already.
void reportLoadFailure(const FileOutcome &outcome, const QString &path)
{
    reportToolError(
        outcome.error.isEmpty() ? fileProblem(inputName(path), outcome.message()) : outcome.error);
}

// The exit status of a load that failed, its reason reported.
int reportedStatus(const FileOutcome &outcome, const QString &path)
{
    reportLoadFailure(outcome, path);
    // A load's result code is used as the exit status as it stands; a failure to open has no such
    // code and gets its own status.
    return outcome.error.isEmpty() ? outcome.code : exitCannotOpen;
}

// Nothing when the test loaded whole; otherwise the exit status, the reason reported.
std::optional<int> loadReported(TozmTest &test, const QString &path, Form form)
{
    const FileOutcome outcome = load(test, path, form);
    if (outcome.succeeded())
        return std::nullopt;
    return reportedStatus(outcome, path);
}

// Nothing when the test was written; otherwise the exit status, the reason reported.
std::optional<int> save(const TozmTest &test, const QString &path, Form form)
{
    OutputFile output(path);
    if (!output.open()) {
        reportToolError(output.error());
        return exitCannotOpen;
    }
    if (!writeTest(test, output.device(), stringForm(form))) {
        reportToolError(fileProblem(outputName(path), ResultMessages[rcWriteError].toString()));
        return rcWriteError;
    }
    // Reached only when the whole test was written; the returns above leave without a commit.
    if (!output.commit()) {
        reportToolError(output.error());
        return rcWriteError;
    }
    return std::nullopt;
}

QString csvRow(const QStringList &fields)
{
    QStringList escaped;
    // Fields are escaped one by one before the join, so the commas placed between them are not
    // escaped themselves.
    for (const QString &field : fields)
        escaped.append(csvField(field, u','));
    return escaped.join(u',') + u'\n';
}

QStringList figures(const ResultFigures &totals)
{
    // The order must match the header in gradeCommand, from "questions" to "grade". The C locale
    // keeps a decimal point in the coefficient whatever the computer's locale is.
    return {
        QString::number(totals.questions),
        QString::number(totals.correct),
        QString::number(totals.wrong()),
        QString::number(totals.score),
        QString::number(totals.maxScore),
        coefficientText(totals.coefficient(), QLocale::c()),
        QString::number(totals.grade()),
    };
}

} // namespace

int dumpCommand(const QString &path, Form form)
{
    TozmTest test;
    const FileOutcome outcome = load(test, path, form);
    // An input that could not be opened prints no JSON at all; one that opened but did not load
    // whole goes on to be printed.
    if (!outcome.error.isEmpty())
        return reportedStatus(outcome, path);
    // What a damaged input held up to the damage is written too, before its code is reported.
    writeOut(QJsonDocument(testToJson(test)).toJson(QJsonDocument::Indented));
    if (!flushOutput())
        return exitWriteError;
    return outcome.succeeded() ? 0 : reportedStatus(outcome, path);
}

int buildCommand(const QString &jsonPath, const QString &outputPath, Form form)
{
    QString error;
    const std::unique_ptr<QIODevice> jsonFile = openInput(jsonPath, &error);
    if (!jsonFile) {
        reportToolError(error);
        return exitCannotOpen;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(jsonFile->readAll(), &parseError);
    // False both for text that does not parse and for valid JSON of another kind, such as a list;
    // `parseError` tells the two apart.
    if (!document.isObject()) {
        const QString reason = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                            : u"a test object is expected"_s;
        reportToolError(fileProblem(inputName(jsonPath), reason));
        return exitUsage;
    }
    TozmTest test;
    if (const auto refusal = testFromJson(document.object(), test)) {
        reportToolError(fileProblem(inputName(jsonPath), *refusal));
        return exitUsage;
    }
    // The output is opened only here, after the JSON was accepted, so a refused description leaves
    // an existing output file alone. An empty result from save means success, hence 0.
    return save(test, outputPath, form).value_or(0);
}

int gradeCommand(const QStringList &paths, const std::optional<QString> &testPath)
{
    std::optional<ResultRecord> test;
    if (testPath) {
        TozmTest loaded;
        // The test to compare with is loaded before anything is printed, so a failure here leaves
        // no lone header on the output.
        if (const std::optional<int> status = loadReported(loaded, *testPath, Form::File))
            return *status;
        test = recordOf(loaded);
    }
    QStringList header { u"file"_s, u"student"_s, u"test"_s, u"questions"_s, u"correct"_s, u"wrong"_s,
        u"score"_s, u"max score"_s, u"coefficient"_s, u"grade"_s };
    // These four columns are added under the same condition as the four fields in each row below;
    // change both together.
    if (test)
        header += { u"matches"_s, u"regraded score"_s, u"regraded grade"_s, u"differences"_s };
    writeOut(csvRow(header).toUtf8());
    int status = 0;
    for (const QString &path : paths) {
        TozmTest result;
        const FileOutcome loaded = load(result, path, Form::File);
        const QString problem = loaded.succeeded() ? QString() : loaded.message();
        // A file that loads but is not a result gets no row, only a message. One that fails to
        // load does get a row.
        if (problem.isEmpty() && !isResult(result)) {
            reportToolError(fileProblem(path, notAResultMessage.toString()));
            status = exitCannotOpen;
            continue;
        }
        // After a failed load the names are whatever was read before the damage and may be empty.
        QStringList row { path, fromCp1251(result.StudName()), fromCp1251(result.TestName()) };
        if (problem.isEmpty()) {
            const ResultRecord record = recordOf(result);
            row += figures(record.figures);
            if (test) {
                const RegradeOutcome outcome = regrade(record, *test);
                row += { outcome.matches() ? u"yes"_s : u"no"_s, QString::number(outcome.figures.score),
                    QString::number(outcome.figures.grade()), outcome.differences.join(u"; "_s) };
            }
        } else {
            // The reason goes into the row and, about the file, to standard error.
            reportLoadFailure(loaded, path);
            // The reason takes the place of the figures, so it stands under "questions" and the
            // row is shorter than the header.
            row.append(problem);
            // Later files do not set this back to 0, so one bad file among many still shows in the
            // exit status.
            status = exitCannotOpen;
        }
        writeOut(csvRow(row).toUtf8());
    }
    if (!flushOutput())
        return exitWriteError;
    return status;
}
