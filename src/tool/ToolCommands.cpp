#include "ToolCommands.h"

#include "Cp1251.h"
#include "CsvField.h"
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

// The load's result code, or nothing, with the reason in `error`, when the input cannot be read.
std::optional<TResultCode> load(TozmTest &test, const QString &path, Form form, QString *error)
{
    const std::unique_ptr<QIODevice> input = openInput(path, error);
    if (!input)
        return std::nullopt;
    return readTest(test, *input, stringForm(form));
}

// Nothing when the test loaded whole; otherwise the exit status, the reason reported.
std::optional<int> loadReported(TozmTest &test, const QString &path, Form form)
{
    QString error;
    const std::optional<TResultCode> code = load(test, path, form, &error);
    if (!code) {
        reportToolError(error);
        return exitCannotOpen;
    }
    if (*code != rcOk) {
        reportToolError(fileProblem(inputName(path), ResultMessages[*code].toString()));
        return *code;
    }
    return std::nullopt;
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
    if (!output.commit()) {
        reportToolError(output.error());
        return rcWriteError;
    }
    return std::nullopt;
}

QString csvRow(const QStringList &fields)
{
    QStringList escaped;
    for (const QString &field : fields)
        escaped.append(csvField(field, u','));
    return escaped.join(u',') + u'\n';
}

QStringList figures(const ResultFigures &totals)
{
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
    QString error;
    const std::optional<TResultCode> code = load(test, path, form, &error);
    if (!code) {
        reportToolError(error);
        return exitCannotOpen;
    }
    writeOut(QJsonDocument(testToJson(test)).toJson(QJsonDocument::Indented));
    if (!flushOutput())
        return exitWriteError;
    if (*code != rcOk) {
        reportToolError(fileProblem(inputName(path), ResultMessages[*code].toString()));
        return *code;
    }
    return 0;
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
    return save(test, outputPath, form).value_or(0);
}

int gradeCommand(const QStringList &paths, const std::optional<QString> &testPath)
{
    std::optional<ResultRecord> test;
    if (testPath) {
        TozmTest loaded;
        if (const std::optional<int> status = loadReported(loaded, *testPath, Form::File))
            return *status;
        test = recordOf(loaded);
    }
    QStringList header { u"file"_s, u"student"_s, u"test"_s, u"questions"_s, u"correct"_s, u"wrong"_s,
        u"score"_s, u"max score"_s, u"coefficient"_s, u"grade"_s };
    if (test)
        header += { u"matches"_s, u"regraded score"_s, u"regraded grade"_s, u"differences"_s };
    writeOut(csvRow(header).toUtf8());
    int status = 0;
    for (const QString &path : paths) {
        TozmTest result;
        // The reason goes into the row and, about the file, to standard error.
        QString problem;
        QString report;
        if (const std::optional<TResultCode> code = load(result, path, Form::File, &problem); !code) {
            report = problem;
        } else if (*code != rcOk) {
            problem = ResultMessages[*code].toString();
            report = fileProblem(inputName(path), problem);
        }
        if (problem.isEmpty() && !isResult(result)) {
            reportToolError(fileProblem(path, notAResultMessage.toString()));
            status = exitCannotOpen;
            continue;
        }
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
            reportToolError(report);
            row.append(problem);
            status = exitCannotOpen;
        }
        writeOut(csvRow(row).toUtf8());
    }
    if (!flushOutput())
        return exitWriteError;
    return status;
}
