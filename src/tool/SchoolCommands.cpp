/*
 * Prints the school server's schema script, checks the connection and sends result files. The
 * check and the sending first need settings that count as configured, then talk to the server
 * through a SchoolServer made from them. Findings go to standard output and problems to standard
 * error. Each command flushes its output at the end, and on the normal way out a failed flush
 * outranks any other status.
 */
#include "SchoolCommands.h"

#include "ResultOutbox.h"
#include "SchoolSchema.h"
#include "SchoolServer.h"
#include "ToolCommands.h"
#include "ToolFiles.h"

#include <QCoreApplication>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Files sent in one transaction.
constexpr int BatchSize = 50;

void writeLine(const QString &line)
{
    writeOut((line + u'\n').toUtf8());
}

QString yesNo(bool value)
{
    return value ? u"есть"_s : u"нет"_s;
}

// The settings, or nothing when the server has not been set up.
std::optional<SchoolServerSettings> configuredServer()
{
    const SchoolServerSettings settings = SchoolServerSettings::read();
    if (settings.configured())
        return settings;
    reportToolError(u"школьный сервер не настроен: задайте его в программе (Файл → Школьный сервер…) "
                    u"или в группе [SchoolStore] её настроек"_s);
    return std::nullopt;
}

} // namespace

// Needs neither settings nor a connection, so the script can be had before the server is set up.
int schoolSchemaCommand()
{
    writeOut(SchoolSchema::adminScript().toUtf8());
    return flushOutput() ? 0 : exitWriteError;
}

int schoolCheckCommand()
{
    const std::optional<SchoolServerSettings> settings = configuredServer();
    if (!settings)
        return exitSchoolServer;
    writeLine(u"Сервер: %1:%2, база данных «%3», роль «%4», SslMode %5"_s.arg(settings->host)
                  .arg(settings->port)
                  .arg(settings->database, settings->user, settings->sslMode));
    // The outbox is the teacher's program's, in its data folder.
    QCoreApplication::setApplicationName(u"Ozmel"_s);
    ResultOutbox outbox;
    const int waiting = outbox.size();
    SchoolServer server(*settings);
    const std::optional<SchoolServer::Findings> findings = server.inspect();
    int status = 0;
    if (!findings) {
        writeLine(u"Соединение: нет"_s);
        reportToolError(server.errorMessage());
        status = exitSchoolServer;
    } else {
        writeLine(u"Соединение: есть, %1"_s.arg(findings->serverVersion));
        // Version 0 stands for missing tables. That alone leaves the status at 0, and the role's
        // rights are not mentioned.
        if (findings->schemaVersion == 0) {
            writeLine(u"Таблицы Ozmel: нет (программа создаст их, если роли можно; иначе их создаёт "
                      u"администратор по выводу «ozmel-tool school schema»)"_s);
        } else {
            writeLine(u"Таблицы Ozmel: версия %1 (эта программа работает с версией %2)"_s
                          .arg(findings->schemaVersion)
                          .arg(SchoolSchema::CurrentVersion));
            writeLine(u"Права роли: запись результатов — %1, чтение — %2"_s.arg(
                yesNo(findings->mayStore), yesNo(findings->mayRead)));
            if (findings->mayRead)
                writeLine(u"Результатов на сервере: %1"_s.arg(findings->deliveries));
            // Only the missing right to store makes the check fail; a missing right to read is
            // just shown above and drops the count of results.
            if (!findings->mayStore) {
                // arg replaces every occurrence of the lowest marker, so the one argument fills
                // both %1.
                reportToolError(u"у роли «%1» нет права записывать результаты: GRANT SELECT, INSERT ON "
                                u"ozmel_deliveries TO \"%1\";"_s.arg(settings->user));
                status = exitSchoolServer;
            }
        }
    }
    // Told whether or not the server answered. A negative size prints no line, while 0 is printed.
    if (waiting >= 0)
        writeLine(u"Ждут отправки на этом компьютере: %1"_s.arg(waiting));
    if (!flushOutput())
        return exitWriteError;
    return status;
}

int schoolPushCommand(const QStringList &paths)
{
    const std::optional<SchoolServerSettings> settings = configuredServer();
    if (!settings)
        return exitSchoolServer;
    int status = 0;
    QList<SchoolDelivery> deliveries;
    for (const QString &path : paths) {
        QString problem;
        std::optional<SchoolDelivery> delivery = deliveryOfResultFile(path, std::nullopt, &problem);
        if (delivery)
            deliveries.append(std::move(*delivery));
        else {
            // A file that gives no delivery is reported and left out; the others are still sent,
            // and the status remembers the failure.
            reportToolError(problem);
            status = exitCannotOpen;
        }
    }
    SchoolServer server(*settings);
    int added = 0;
    // With 120 deliveries `first` is 0, 50 and 100, and mid cuts the last batch to the 20 that
    // remain. With none the loop does not run and the totals are 0.
    for (qsizetype first = 0; first < deliveries.size(); first += BatchSize) {
        const std::optional<int> batchAdded = server.send(deliveries.mid(first, BatchSize));
        if (!batchAdded) {
            reportToolError(server.errorMessage());
            // `first` counts the deliveries of the batches that went through. If 45 of the first
            // 50 out of 120 were new and the second batch fails, this prints 45 sent, 5 there
            // before and 70 not sent.
            writeLine(u"Отправлено: %1, были там раньше: %2, не отправлено: %3"_s.arg(added)
                          .arg(first - added)
                          .arg(deliveries.size() - first));
            flushOutput();
            return exitSchoolServer;
        }
        // The server's count may be below the batch's size; the difference is what the totals call
        // there before.
        added += *batchAdded;
    }
    writeLine(u"Отправлено: %1, были там раньше: %2"_s.arg(added).arg(deliveries.size() - added));
    if (!flushOutput())
        return exitWriteError;
    return status;
}
