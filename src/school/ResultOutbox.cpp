/*
 * Keeps results for the school server in an SQLite table until they are removed by key. add puts a
 * delivery in, oldest reads the first ones without taking them out, and remove deletes those the
 * caller is done with, so a program that stops between the two finds them again. The methods that
 * use the store call open first, which returns at once on an open connection, so a caller need not
 * call it. Failures go through fail, whose text stays in errorMessage until the next failure;
 * success does not clear it, so the return value has to be looked at first.
 */
#include "ResultOutbox.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

// The store is shared with other parts of the program, each with its own tables and version row.
constexpr int OutboxVersion = 1;
const QString versionKey = u"outbox_schema_version"_s;

// A program waiting for another one's write waits this long before it gives up.
constexpr int BusyTimeoutMs = 30000;

// Qt keeps connections by name for the whole process, and adding a name again replaces the earlier
// connection. The atomic counter gives each object its own name, ozmel-outbox-0, ozmel-outbox-1
// and so on, even when they are made on different threads.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return u"ozmel-outbox-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

// The order is shared: add binds its 14 values in it and oldest reads columns 0 to 13 by number. A
// column added or moved here must be changed in both, and in the table.
const QString columns = u"delivery_key, student, test, test_digest, computer, stored_at, questions, correct, "
                        u"score, max_score, grade, late, file_name, result_file"_s;

} // namespace

QString ResultOutbox::defaultPath()
{
    // Qt derives this folder from the application's organisation and name, so programs that set
    // the same ones share the file.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/ozmel.sqlite"_s;
}

// Nothing is opened here. The connection is made at first use, in the thread that uses it, as Qt's
// SQL classes require.
ResultOutbox::ResultOutbox(const QString &path) : m_path(path), m_connectionName(nextConnectionName()) { }

ResultOutbox::~ResultOutbox()
{
    // The false keeps the lookup from opening the connection just to close it. The handle is a
    // temporary that is gone by the next line, as removeDatabase needs: it warns about a
    // connection still in use.
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool ResultOutbox::fail(const QString &what, const QString &reason)
{
    // All three texts go in with one arg call, so a percent mark in the path or the reason is not
    // taken for a place to fill.
    m_error
        = u"Не могу %1 в локальной очереди «%2»: %3"_s.arg(what, QDir::toNativeSeparators(m_path), reason);
    // Always false, so a caller can report and return in one statement.
    return false;
}

bool ResultOutbox::open()
{
    QSqlDatabase store = QSqlDatabase::database(m_connectionName, false);
    if (store.isOpen())
        return true;
    // SQLite creates a missing file but not a missing folder. mkpath also succeeds when the folder
    // is there already.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return fail(u"создать папку"_s, u"нет доступа"_s);
    // The name may be registered already by an earlier attempt that failed to open; that
    // connection is then used again.
    if (!store.isValid())
        store = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    store.setDatabaseName(m_path);
    // Connection options count only when set before the connection is opened.
    store.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs));
    if (!store.open())
        return fail(u"открыть базу"_s, store.lastError().text());
    QSqlQuery query(store);
    // WAL mode is remembered in the file, but synchronous holds for one connection, so it is set
    // at each opening. IF NOT EXISTS leaves the tables of an existing store alone.
    const QString statements[] = {
        u"PRAGMA journal_mode=WAL"_s,
        // A crash of the program loses nothing in WAL mode even so; a power cut may lose the last
        // additions, whose result files are on disk and synced, and which `ozmel-tool school push`
        // sends. The storing thread's own fsync would otherwise compete with this one's.
        u"PRAGMA synchronous=NORMAL"_s,
        u"CREATE TABLE IF NOT EXISTS outbox_meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL)"_s,
        u"CREATE TABLE IF NOT EXISTS outbox_deliveries (delivery_key TEXT PRIMARY KEY, student TEXT NOT "
        u"NULL, "
        u"test TEXT NOT NULL, test_digest TEXT NOT NULL, computer TEXT NOT NULL, stored_at INTEGER NOT NULL, "
        u"questions INTEGER NOT NULL, correct INTEGER NOT NULL, score INTEGER NOT NULL, "
        u"max_score INTEGER NOT NULL, grade INTEGER NOT NULL, late INTEGER, file_name TEXT NOT NULL, "
        u"result_file BLOB NOT NULL)"_s,
    };
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            return fail(u"создать таблицы"_s, query.lastError().text());
    }
    // A version row that is there already keeps its value; only a new store gets OutboxVersion.
    if (!query.prepare(u"INSERT OR IGNORE INTO outbox_meta (key, value) VALUES (?, ?)"_s))
        return fail(u"записать версию"_s, query.lastError().text());
    query.addBindValue(versionKey);
    query.addBindValue(OutboxVersion);
    if (!query.exec())
        return fail(u"записать версию"_s, query.lastError().text());
    return true;
}

bool ResultOutbox::add(const SchoolDelivery &delivery)
{
    if (!open())
        return false;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // A key that waits already leaves the first row unchanged, and add still returns true, so a
    // repeated add is no failure.
    if (!query.prepare(
            u"INSERT OR IGNORE INTO outbox_deliveries (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s
                .arg(columns)))
        return fail(u"записать результат"_s, query.lastError().text());
    // The values follow the order of columns. The time goes in as milliseconds since 1970, which
    // does not depend on the time zone. late has three states: 1, 0, and NULL when the delivery
    // does not say.
    for (const QVariant &value : { QVariant(delivery.key), QVariant(delivery.student),
             QVariant(delivery.test), QVariant(delivery.testDigest), QVariant(delivery.computer),
             QVariant(delivery.storedAt.toMSecsSinceEpoch()), QVariant(delivery.questions),
             QVariant(delivery.correct), QVariant(delivery.score), QVariant(delivery.maxScore),
             QVariant(delivery.grade),
             delivery.late ? QVariant(int(*delivery.late)) : QVariant(QMetaType::fromType<int>()),
             QVariant(delivery.fileName), QVariant(delivery.resultFile) })
        query.addBindValue(value);
    if (!query.exec())
        return fail(u"записать результат"_s, query.lastError().text());
    return true;
}

QList<SchoolDelivery> ResultOutbox::oldest(int count)
{
    QList<SchoolDelivery> deliveries;
    // An empty list may mean an empty store or a failure; on failure the reason is in
    // errorMessage.
    if (!open())
        return deliveries;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // The rows are read once from first to last, so Qt need not keep the earlier ones, with their
    // result files, in memory.
    query.setForwardOnly(true);
    // SQLite normally gives a new row a rowid above the largest present, so this is the order of
    // adding, whatever stored_at says.
    if (!query.prepare(u"SELECT %1 FROM outbox_deliveries ORDER BY rowid LIMIT ?"_s.arg(columns))) {
        fail(u"прочитать результаты"_s, query.lastError().text());
        return deliveries;
    }
    // SQLite takes a negative limit as no limit.
    query.addBindValue(count);
    if (!query.exec()) {
        fail(u"прочитать результаты"_s, query.lastError().text());
        return deliveries;
    }
    while (query.next()) {
        SchoolDelivery delivery;
        delivery.key = query.value(0).toString();
        delivery.student = query.value(1).toString();
        delivery.test = query.value(2).toString();
        delivery.testDigest = query.value(3).toString();
        delivery.computer = query.value(4).toString();
        // Read back as UTC, to match the milliseconds that add wrote.
        delivery.storedAt = QDateTime::fromMSecsSinceEpoch(query.value(5).toLongLong(), Qt::UTC);
        delivery.questions = query.value(6).toInt();
        delivery.correct = query.value(7).toInt();
        delivery.score = query.value(8).toInt();
        delivery.maxScore = query.value(9).toInt();
        delivery.grade = query.value(10).toInt();
        // NULL has to be tested first: toInt would make it 0, and an unknown lateness would become
        // "not late".
        if (!query.value(11).isNull())
            delivery.late = query.value(11).toInt() != 0;
        delivery.fileName = query.value(12).toString();
        delivery.resultFile = query.value(13).toByteArray();
        deliveries.append(std::move(delivery));
    }
    return deliveries;
}

bool ResultOutbox::remove(const QStringList &keys)
{
    if (!open())
        return false;
    QSqlDatabase store = QSqlDatabase::database(m_connectionName, false);
    // All the keys go or none: a failure midway rolls back the deletions before it. An empty list
    // commits nothing and returns true.
    if (!store.transaction())
        return fail(u"удалить отправленные результаты"_s, store.lastError().text());
    QSqlQuery query(store);
    if (!query.prepare(u"DELETE FROM outbox_deliveries WHERE delivery_key = ?"_s)) {
        store.rollback();
        return fail(u"удалить отправленные результаты"_s, query.lastError().text());
    }
    for (const QString &key : keys) {
        // The statement is prepared once; after each exec, binding starts again at the first
        // place.
        query.addBindValue(key);
        // A key that is not in the store deletes no row and is no error.
        if (!query.exec()) {
            const QString reason = query.lastError().text();
            store.rollback();
            return fail(u"удалить отправленные результаты"_s, reason);
        }
    }
    if (!store.commit()) {
        // The reason is copied before the rollback, which may replace the connection's last error.
        const QString reason = store.lastError().text();
        // A failed commit can leave the transaction open, and the connection is used again by
        // later calls.
        store.rollback();
        return fail(u"удалить отправленные результаты"_s, reason);
    }
    return true;
}

int ResultOutbox::size()
{
    if (!open())
        return -1;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // count(*) gives one row even for an empty table, so 0 means nothing waits and -1 stays free
    // for failure.
    if (!query.prepare(u"SELECT count(*) FROM outbox_deliveries"_s) || !query.exec() || !query.next()) {
        fail(u"сосчитать результаты"_s, query.lastError().text());
        return -1;
    }
    return query.value(0).toInt();
}
