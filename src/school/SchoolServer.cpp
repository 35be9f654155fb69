/*
 * Keeps one PostgreSQL connection and stores deliveries through it. send() goes through open(),
 * which connects and then checks the schema, creating or upgrading it under a lock; inspect()
 * connects and only reads. Errors from the database go through fail(), which sets the message and
 * marks the connection for replacement, so that the next connect() opens it anew and the next
 * open() checks the schema again.
 */
#include "SchoolServer.h"

#include "SchoolSchema.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Serialises the programs that find the schema missing at the same time.
constexpr qint64 SchemaLockKey = 0x6f7a6d656c;

// SQLSTATE codes that have their own message.
const QString insufficientPrivilege = u"42501"_s;
const QString undefinedDatabase = u"3D000"_s;

// Qt registers connections by name for the whole program, so two servers must not share one. The
// atomic counter keeps the names distinct even when servers are made on different threads.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return u"ozmel-school-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

QString where(const SchoolServerSettings &settings)
{
    return u"%1:%2"_s.arg(settings.host).arg(settings.port);
}

// An unknown value becomes a null of boolean type, which is stored as NULL rather than as false.
QVariant optionalBool(std::optional<bool> value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<bool>());
}

} // namespace

// The first match wins, so the order matters: libpq can begin a rejected login with "connection to
// server", which the last group would report as a server that does not answer. The phrases match
// English text only, while the SQLSTATE codes do not depend on the server's language.
QString schoolErrorMessage(const QSqlError &error, const SchoolServerSettings &settings)
{
    const QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    const auto says = [&](QLatin1StringView phrase) { return text.contains(phrase, Qt::CaseInsensitive); };
    if (error.nativeErrorCode() == insufficientPrivilege || says("permission denied"_L1))
        return u"У роли «%1» нет нужных прав на школьном сервере. Администратору нужно создать таблицы "
               u"Ozmel (команды выводит «ozmel-tool school schema») и дать роли права на них."_s.arg(
                   settings.user);
    if (says("password"_L1))
        return u"Школьный сервер %1 не принял вход роли «%2»: нужен верный пароль. Ozmel паролей не хранит: "
               u"запишите пароль в файл ~/.pgpass (или в файл, который называет переменная PGPASSFILE)."_s
                   .arg(where(settings), settings.user);
    if (says("pg_hba.conf"_L1))
        return u"Школьный сервер %1 не пускает этот компьютер под ролью «%2»: администратору нужно "
               u"разрешить вход в pg_hba.conf."_s.arg(where(settings), settings.user);
    if (error.nativeErrorCode() == undefinedDatabase || (says("database"_L1) && says("does not exist"_L1)))
        return u"На школьном сервере %1 нет базы данных «%2»."_s.arg(where(settings), settings.database);
    if (says("role"_L1) && says("does not exist"_L1))
        return u"На школьном сервере %1 нет роли «%2»."_s.arg(where(settings), settings.user);
    if (says("ssl"_L1) || says("certificate"_L1))
        return u"Не удалось защищённое соединение со школьным сервером %1 (SslMode %2): %3"_s.arg(
            where(settings), settings.sslMode, text.trimmed());
    if (says("connection refused"_L1) || says("timeout"_L1) || says("could not translate host name"_L1)
        || says("could not connect"_L1) || says("no route"_L1) || says("server closed the connection"_L1)
        || says("terminating connection"_L1) || says("no connection"_L1) || says("connection to server"_L1))
        return u"Школьный сервер %1 не отвечает. Результаты ждут отправки на этом компьютере."_s.arg(
            where(settings));
    return u"Ошибка школьного сервера %1: %2"_s.arg(where(settings), text.trimmed());
}

SchoolServer::SchoolServer(const SchoolServerSettings &settings)
    : m_settings(settings), m_connectionName(nextConnectionName())
{
}

SchoolServer::~SchoolServer()
{
    // `false` fetches the connection without opening it. The temporary handle is gone at the end
    // of this statement, as removeDatabase needs: no copy of the connection may be alive when it
    // runs.
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase SchoolServer::database() const
{
    // `false` keeps Qt from opening a closed connection by itself, which would bypass the options
    // and the error handling in connect().
    return QSqlDatabase::database(m_connectionName, false);
}

bool SchoolServer::fail(const QSqlError &error)
{
    m_error = schoolErrorMessage(error, m_settings);
    // Closed on the next use, once the failed statement is gone.
    m_reconnect = true;
    // The next connection may find another state of the database, so the schema has to be looked
    // at again.
    m_schemaChecked = false;
    return false;
}

bool SchoolServer::connect()
{
    QSqlDatabase connection = database();
    // An open connection is reused only while no failure has been noted; otherwise it is closed
    // here and opened again below.
    if (connection.isOpen() && !m_reconnect)
        return true;
    connection.close();
    m_reconnect = false;
    // The name is registered on the first use only. Later connects find it valid and just set the
    // values and open it again.
    if (!connection.isValid()) {
        connection = QSqlDatabase::addDatabase(u"QPSQL"_s, m_connectionName);
        // A missing driver gives no QSqlError to translate, so the message is set directly instead
        // of through fail().
        if (!connection.isValid()) {
            m_error = u"Нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql)."_s;
            return false;
        }
    }
    connection.setHostName(m_settings.host);
    connection.setPort(m_settings.port);
    connection.setDatabaseName(m_settings.database);
    connection.setUserName(m_settings.user);
    // The timeout is in seconds and limits how long an unreachable host can block the calling
    // thread.
    connection.setConnectOptions(
        u"sslmode=%1;connect_timeout=5;application_name=ozmel"_s.arg(m_settings.sslMode));
    if (!connection.open())
        return fail(connection.lastError());
    return true;
}

std::optional<int> SchoolServer::schemaVersion()
{
    QSqlQuery query(database());
    // to_regclass gives NULL for a missing table instead of an error. An error here would spoil
    // the transaction of upgradeSchema, which calls this too, and PostgreSQL would refuse the
    // statements after it.
    if (!query.prepare(u"SELECT to_regclass('ozmel_schema_version') IS NOT NULL"_s) || !query.exec()
        || !query.next()) {
        fail(query.lastError());
        return std::nullopt;
    }
    if (!query.value(0).toBool())
        return 0;
    if (!query.prepare(u"SELECT coalesce(max(version), 0) FROM ozmel_schema_version"_s) || !query.exec()
        || !query.next()) {
        fail(query.lastError());
        return std::nullopt;
    }
    return query.value(0).toInt();
}

// PostgreSQL can roll back table changes, so a failed step leaves neither half a schema nor a
// wrong version. The lock belongs to the transaction and goes with its commit or rollback, so
// nothing unlocks it explicitly.
bool SchoolServer::upgradeSchema()
{
    QSqlDatabase connection = database();
    if (!connection.transaction())
        return fail(connection.lastError());
    const auto abandon = [&](const QSqlError &error) {
        connection.rollback();
        return fail(error);
    };
    QSqlQuery query(connection);
    if (!query.prepare(u"SELECT pg_advisory_xact_lock(?)"_s))
        return abandon(query.lastError());
    query.addBindValue(SchemaLockKey);
    if (!query.exec())
        return abandon(query.lastError());
    // Another program may have made it while this one waited for the lock.
    const std::optional<int> version = schemaVersion();
    // schemaVersion has already called fail(), so only the rollback is left to do.
    if (!version) {
        connection.rollback();
        return false;
    }
    // open() read its version before the lock was held. If another program finished the upgrade in
    // between, the version is now current, no statement runs and the empty transaction is
    // committed.
    if (*version < SchoolSchema::CurrentVersion) {
        for (const QString &statement : SchoolSchema::upgradeFrom(*version)) {
            // Statements that change the schema take no parameters and cannot be prepared.
            if (!query.exec(statement))
                return abandon(query.lastError());
        }
    }
    if (!connection.commit())
        return abandon(connection.lastError());
    return true;
}

bool SchoolServer::open()
{
    if (!connect())
        return false;
    // The flag lasts until fail() clears it, so a working connection is checked once and not
    // before every send.
    if (m_schemaChecked)
        return true;
    const std::optional<int> version = schemaVersion();
    if (!version)
        return false;
    // A newer schema keeps the columns this program writes; it is left as it is.
    if (*version < SchoolSchema::CurrentVersion && !upgradeSchema())
        return false;
    m_schemaChecked = true;
    return true;
}

std::optional<int> SchoolServer::send(const QList<SchoolDelivery> &deliveries)
{
    if (!open())
        return std::nullopt;
    QSqlDatabase connection = database();
    const auto abandon = [&](const QSqlError &error) {
        connection.rollback();
        fail(error);
        return std::nullopt;
    };
    // No transaction has begun at this point, so the message is set without the rollback that
    // `abandon` does.
    if (!connection.transaction()) {
        fail(connection.lastError());
        return std::nullopt;
    }
    QSqlQuery insert(connection);
    // The statement is prepared once and run for each delivery. ON CONFLICT allows a batch to be
    // repeated: if an earlier commit succeeded but its answer was lost, the same keys simply add
    // no rows.
    if (!insert.prepare(
            u"INSERT INTO ozmel_deliveries (delivery_key, student, test, test_digest, computer, "
            u"stored_at, questions, correct, score, max_score, grade, late, file_name, result_file) "
            u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (delivery_key) DO NOTHING"_s))
        return abandon(insert.lastError());
    int added = 0;
    for (const SchoolDelivery &delivery : deliveries) {
        // The values are bound by position, so their order must match the column list above: a new
        // column needs its name, a question mark and its value at the same place. Each exec()
        // starts the binding again at the first place.
        for (const QVariant &value : { QVariant(delivery.key), QVariant(delivery.student),
                 QVariant(delivery.test), QVariant(delivery.testDigest), QVariant(delivery.computer),
                 QVariant(delivery.storedAt), QVariant(delivery.questions), QVariant(delivery.correct),
                 QVariant(delivery.score), QVariant(delivery.maxScore), QVariant(delivery.grade),
                 optionalBool(delivery.late), QVariant(delivery.fileName), QVariant(delivery.resultFile) })
            insert.addBindValue(value);
        if (!insert.exec())
            return abandon(insert.lastError());
        // A new row counts 1, a key already there 0, and -1 would mean the number is unknown,
        // which max() keeps out of the sum. Three deliveries of which one is known give 2. An
        // empty list gives 0, which is still a success.
        added += std::max(insert.numRowsAffected(), 0);
    }
    if (!connection.commit())
        return abandon(connection.lastError());
    return added;
}

// Goes through connect() and not open(), since open() would create or upgrade the tables.
std::optional<SchoolServer::Findings> SchoolServer::inspect()
{
    if (!connect())
        return std::nullopt;
    Findings findings;
    QSqlQuery query(database());
    if (!query.prepare(u"SELECT version()"_s) || !query.exec() || !query.next()) {
        fail(query.lastError());
        return std::nullopt;
    }
    findings.serverVersion = query.value(0).toString();
    const std::optional<int> version = schemaVersion();
    if (!version)
        return std::nullopt;
    findings.schemaVersion = *version;
    // Without the tables the next query would fail, because has_table_privilege raises an error
    // for a table that does not exist. The rights then stay false and the count 0.
    if (*version == 0)
        return findings;
    if (!query.prepare(u"SELECT has_table_privilege('ozmel_deliveries', 'INSERT'), "
                       u"has_table_privilege('ozmel_results', 'SELECT')"_s)
        || !query.exec() || !query.next()) {
        fail(query.lastError());
        return std::nullopt;
    }
    findings.mayStore = query.value(0).toBool();
    findings.mayRead = query.value(1).toBool();
    // Counting without the right to read would be an error and would lose the findings made so
    // far. A count of 0 therefore says something only when mayRead is true.
    if (findings.mayRead) {
        if (!query.prepare(u"SELECT count(*) FROM ozmel_results"_s) || !query.exec() || !query.next()) {
            fail(query.lastError());
            return std::nullopt;
        }
        findings.deliveries = query.value(0).toLongLong();
    }
    return findings;
}
