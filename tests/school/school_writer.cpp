// A teacher's program as far as the school server sees it, for the tests that need several of them
// or one that is killed: stores results through the program's hook and waits until the school
// server has them ("sent") or until they wait in the outbox ("queued", then runs until killed).
//
// school_writer OUTBOX RESULTS HOST PORT DATABASE USER PREFIX STORE EXPECT sent|queued

#include "Grading.h"
#include "ResultOutbox.h"
#include "ResultRecovery.h"
#include "SchoolServer.h"
#include "SchoolUplink.h"
#include "UGenOzmel.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void storeResult(const QString &folder, const QByteArray &student)
{
    TozmTest result;
    result.setTestName("Writers");
    result.setStudName(student);
    TQuest &quest = result.GetQuest(result.AddQuest());
    quest.SetText("Question");
    quest.AddAnswer("Wrong", 0);
    quest.AddAnswer("Right", 1);
    quest.SetChosen(1);
    const QString path = MakeResultFileName(folder, student, result.TestName());
    result.setFileName(path);
    saveResultWithRecovery(result, path);
}

qint64 deliveredWithPrefix(SchoolServer &server, const QString &prefix)
{
    if (!server.open())
        return -1;
    QSqlQuery query(server.database());
    query.prepare(u"SELECT count(*) FROM ozmel_deliveries WHERE student LIKE ?"_s);
    query.addBindValue(prefix + u'%');
    return query.exec() && query.next() ? query.value(0).toLongLong() : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 11)
        return 2;
    const QString outboxPath = arguments.at(1);
    const QString results = arguments.at(2);
    SchoolServerSettings settings;
    settings.host = arguments.at(3);
    settings.port = arguments.at(4).toInt();
    settings.database = arguments.at(5);
    settings.user = arguments.at(6);
    settings.sslMode = u"disable"_s;
    const QString prefix = arguments.at(7);
    const int store = arguments.at(8).toInt();
    const int expect = arguments.at(9).toInt();
    const bool untilSent = arguments.at(10) == u"sent"_s;

    SchoolUplink uplink(settings, { outboxPath, std::chrono::milliseconds(100) });
    uplink.installAsHook();
    for (int index = 0; index < store; ++index)
        storeResult(results, (prefix + QString::number(index)).toLatin1());

    SchoolServer check(settings);
    ResultOutbox outbox(outboxPath);
    bool told = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &application, [&] {
        if (untilSent && deliveredWithPrefix(check, prefix) == expect)
            application.quit();
        if (!untilSent && !told && outbox.size() >= expect) {
            told = true;
            std::puts("queued");
            std::fflush(stdout);
        }
    });
    poll.start(50);
    QTimer::singleShot(std::chrono::minutes(2), &application, [] { QCoreApplication::exit(1); });
    return QCoreApplication::exec();
}
