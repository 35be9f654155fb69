#include "ToolCommands.h"

#include "Cp1251.h"
#include "CsvField.h"
#include "Grading.h"
#include "Regrading.h"
#include "TestJson.h"
#include "UGenOzmel.h"
#include "WholeFileCommit.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeError(const QString &message)
{
    const QByteArray bytes = message.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// Standard output is buffered: a failed write may show only when the buffer is flushed.
bool flushOutput()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    writeError(u"Cannot write to standard output"_s);
    return false;
}

TResultCode load(TozmTest &test, const QString &path, Form form)
{
    if (form == Form::File)
        return test.LoadFromFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TestFileError("Cannot open file " + path.toStdString());
    return test.LoadFromStream(file);
}

TResultCode save(TozmTest &test, const QString &path, Form form)
{
    if (form == Form::File)
        return test.SaveToFile(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TestFileError("Cannot create file " + path.toStdString());
    try {
        test.SaveToStream(file);
    } catch (const TestFileError &) {
        return rcWriteError;
    }
    return commitWholeFile(file) ? rcOk : rcWriteError;
}

QString csvRow(const QStringList &fields)
{
    QStringList escaped;
    for (const QString &field : fields)
        escaped.append(csvField(field, u','));
    return escaped.join(u',') + u'\n';
}

QStringList figures(const TozmTest &test)
{
    const ResultFigures totals = FiguresOf(test);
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
    TResultCode code;
    try {
        code = load(test, path, form);
    } catch (const TestFileError &error) {
        writeError(QString::fromUtf8(error.what()));
        return exitCannotOpen;
    }
    writeOut(QJsonDocument(testToJson(test)).toJson(QJsonDocument::Indented));
    if (!flushOutput())
        return exitWriteError;
    if (code != rcOk) {
        writeError(ResultMessages[code].toString());
        return code;
    }
    return 0;
}

int buildCommand(const QString &jsonPath, const QString &outputPath, Form form)
{
    QFile jsonFile(jsonPath);
    if (!jsonFile.open(QIODevice::ReadOnly)) {
        writeError(u"Cannot open file "_s + jsonPath);
        return exitCannotOpen;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(jsonFile.readAll(), &parseError);
    if (!document.isObject()) {
        const QString reason = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                            : u"a test object is expected"_s;
        writeError(jsonPath + u": "_s + reason);
        return exitUsage;
    }
    TozmTest test;
    if (const auto error = testFromJson(document.object(), test)) {
        writeError(jsonPath + u": "_s + *error);
        return exitUsage;
    }
    try {
        const TResultCode code = save(test, outputPath, form);
        if (code != rcOk) {
            writeError(ResultMessages[code].toString());
            return code;
        }
    } catch (const TestFileError &error) {
        writeError(QString::fromUtf8(error.what()));
        return exitCannotOpen;
    }
    return 0;
}

int gradeCommand(const QStringList &paths, const std::optional<QString> &testPath)
{
    std::optional<ResultRecord> test;
    if (testPath) {
        TozmTest loaded;
        try {
            if (const TResultCode code = loaded.LoadFromFile(*testPath); code != rcOk) {
                writeError(*testPath + u": "_s + ResultMessages[code].toString());
                return code;
            }
        } catch (const TestFileError &error) {
            writeError(QString::fromUtf8(error.what()));
            return exitCannotOpen;
        }
        test = RecordOf(loaded);
    }
    QStringList header { u"file"_s, u"student"_s, u"test"_s, u"questions"_s, u"correct"_s, u"wrong"_s,
        u"score"_s, u"max score"_s, u"coefficient"_s, u"grade"_s };
    if (test)
        header += { u"matches"_s, u"regraded score"_s, u"regraded grade"_s, u"differences"_s };
    writeOut(csvRow(header).toUtf8());
    int status = 0;
    for (const QString &path : paths) {
        TozmTest result;
        QString problem;
        try {
            const TResultCode code = result.LoadFromFile(path);
            if (code != rcOk)
                problem = ResultMessages[code].toString();
        } catch (const TestFileError &error) {
            problem = QString::fromUtf8(error.what());
        }
        if (problem.isEmpty() && !IsResult(result)) {
            writeError(path + u": "_s + NotAResultMessage.toString());
            status = exitCannotOpen;
            continue;
        }
        QStringList row { path, fromCp1251(result.StudName()), fromCp1251(result.TestName()) };
        if (problem.isEmpty()) {
            row += figures(result);
            if (test) {
                const RegradeOutcome outcome = Regrade(RecordOf(result), *test);
                row += { outcome.matches() ? u"yes"_s : u"no"_s, QString::number(outcome.figures.score),
                    QString::number(outcome.figures.grade()), outcome.differences.join(u"; "_s) };
            }
        } else {
            row.append(problem);
            status = exitCannotOpen;
        }
        writeOut(csvRow(row).toUtf8());
    }
    if (!flushOutput())
        return exitWriteError;
    return status;
}
