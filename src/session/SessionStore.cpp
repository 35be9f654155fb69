/*
 * Keeps classroom sessions in an SQLite file by handing SQL to a writer object that owns the
 * connection. Work whose outcome the caller needs goes through call, which has run by the time it
 * returns, so those lambdas capture by reference; plain changes go through write, whose lambdas
 * carry copies of their values. The constructor opens the file and settles m_open, and methods
 * that touch the database do nothing when it is false. A session id comes from begin or
 * interrupted, both of which also take the lock file of that session, and the id is then passed to
 * the saving methods, where 0 means no session. The lock file is handled on the caller's side, and
 * close or destruction releases it after the writes.
 */
#include "SessionStore.h"

#include "SessionStoreWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Compared for equality with the stored version, so a file with a different number, higher or
// lower, is refused and the store stays closed.
constexpr int SchemaVersion = 1;

// Each store has a connection of its own.
QString freeConnectionName()
{
    // Qt replaces a connection that is added under a name already in use, so the names must differ
    // within the process. The counter is atomic because stores may be made on different threads;
    // the first name is ozmel-session-1.
    static std::atomic<int> stores = 0;
    return u"ozmel-session-%1"_s.arg(++stores);
}

// Without a value this gives a null variant of an integer type, which is bound as SQL NULL. A
// missing deadline thus stays distinct from the number 0, and load tells them apart with isNull.
QVariant optionalValue(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}

// A change that cannot be written is logged: the session goes on in memory.
void execOrLog(QSqlQuery &query, const char *what)
{
    if (!query.exec())
        qWarning("session store: cannot write %s: %s", what, qPrintable(query.lastError().text()));
}

} // namespace

QString SessionStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/ozmel.sqlite"_s;
}

// The writer is made before the body runs, and m_open and m_error already have their defaults by
// then, so open can safely set the error from within the call. The result is known when the
// constructor returns, and m_open does not change afterwards.
SessionStore::SessionStore(const QString &path)
    : m_path(path), m_writer(std::make_unique<SessionStoreWriter>(freeConnectionName()))
{
    m_writer->call([this](QSqlDatabase &database) { m_open = open(database); });
}

// The order is spelled out because members are destroyed in reverse order of declaration: left to
// itself, m_held would go before m_writer, and another program could take up the session while its
// last changes were still waiting.
SessionStore::~SessionStore()
{
    // Everything written is committed before the lock goes.
    m_writer.reset();
    m_held.reset();
}

bool SessionStore::open(QSqlDatabase &database)
{
    // An invalid database object means that Qt has no SQLite driver to load.
    if (!database.isValid())
        return failed(u"Нет драйвера SQLite"_s, database.lastError().text());
    // SQLite creates a missing file but not a missing folder. mkpath also succeeds when the folder
    // is there already.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return failed(u"Не могу создать папку «%1»"_s.arg(QFileInfo(m_path).absolutePath()), {});
    database.setDatabaseName(m_path);
    // Another connection to the same file (the school server's outbox) may hold a write briefly.
    database.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!database.open())
        return failed(u"Не могу открыть «%1»"_s.arg(m_path), database.lastError().text());
    return createSchema(database);
}

// Records the reason for error(), logs it and gives false, so that a failing step can return it
// directly. With a reason the text becomes "what: reason"; with an empty one the colon is left
// out.
bool SessionStore::failed(const QString &what, const QString &reason)
{
    m_error = reason.isEmpty() ? what : what + u": "_s + reason;
    qWarning("session store: %s", qPrintable(m_error));
    return false;
}

// Runs at each opening, on a new file and on an existing one alike: IF NOT EXISTS leaves present
// tables and their rows alone. The statements go one at a time because Qt's SQLite driver does not
// run several in one exec.
bool SessionStore::createSchema(QSqlDatabase &database)
{
    QSqlQuery query(database);
    // A crash or a kill of the program loses nothing committed (the WAL is in the system's hands at
    // each commit); NORMAL leaves the syncing to checkpoints, so an answer costs no wait for the disk.
    for (const QString &statement :
        { u"PRAGMA journal_mode=WAL"_s, u"PRAGMA synchronous=NORMAL"_s,
            u"CREATE TABLE IF NOT EXISTS session_schema (version INTEGER NOT NULL)"_s,
            u"CREATE TABLE IF NOT EXISTS classroom_sessions (id INTEGER PRIMARY KEY, test_digest BLOB NOT "
            u"NULL, test_name TEXT NOT NULL, results_dir TEXT NOT NULL, opened_ms INTEGER NOT NULL, closed "
            u"INTEGER NOT NULL DEFAULT 0, testing INTEGER NOT NULL DEFAULT 0, common_limit INTEGER NOT NULL "
            u"DEFAULT 0, testing_since_ms INTEGER NOT NULL DEFAULT 0)"_s,
            u"CREATE TABLE IF NOT EXISTS session_students (session_id INTEGER NOT NULL, student_id INTEGER "
            u"NOT NULL, channel INTEGER NOT NULL, name BLOB NOT NULL, token BLOB, extra_seconds INTEGER NOT "
            u"NULL, started INTEGER NOT NULL, deadline_ms INTEGER, browser_state BLOB, PRIMARY KEY "
            u"(session_id, student_id))"_s,
            u"CREATE TABLE IF NOT EXISTS session_deliveries (session_id INTEGER NOT NULL, delivery_key BLOB "
            u"NOT NULL, student_id INTEGER NOT NULL, state INTEGER NOT NULL, path TEXT NOT NULL, PRIMARY KEY "
            u"(session_id, delivery_key))"_s }) {
        if (!query.exec(statement))
            return failed(u"Не могу подготовить журнал сеансов"_s, query.lastError().text());
    }
    if (!query.exec(u"SELECT version FROM session_schema"_s))
        return failed(u"Не могу прочитать версию журнала сеансов"_s, query.lastError().text());
    // A row here means that the file was set up before, and its version decides. Only an empty
    // version table, as in a new file, goes on to the insert, so repeated openings do not add
    // rows.
    if (query.next()) {
        if (query.value(0).toInt() != SchemaVersion)
            return failed(u"Журнал сеансов другой версии (%1)"_s.arg(query.value(0).toInt()), {});
        return true;
    }
    query.prepare(u"INSERT INTO session_schema (version) VALUES (?)"_s);
    query.addBindValue(SchemaVersion);
    if (!query.exec())
        return failed(u"Не могу записать версию журнала сеансов"_s, query.lastError().text());
    return true;
}

// Tries to take the lock file of one session, for instance "ozmel.sqlite.session-7.lock" for
// session 7. On failure the lock held so far is kept; on success it is replaced, and thereby
// released, since a store holds one session at a time.
bool SessionStore::hold(qint64 session)
{
    auto lock = std::make_unique<QLockFile>(m_path + u".session-%1.lock"_s.arg(session));
    // Held as long as the program runs, however long that is; only a dead holder leaves it stale.
    lock->setStaleLockTime(0);
    // A timeout of 0 gives up at once when another holder is alive, so the search in interrupted
    // can move on to the next session.
    if (!lock->tryLock(0))
        return false;
    m_held = std::move(lock);
    return true;
}

std::optional<SavedSession> SessionStore::interrupted(const QByteArray &testDigest)
{
    if (!m_open)
        return std::nullopt;
    // The ids are gathered first and the locks tried afterwards, outside the writer's call. If the
    // query fails the list stays empty and nothing is offered.
    QList<qint64> unclosed;
    m_writer->call([&](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(
            u"SELECT id FROM classroom_sessions WHERE test_digest = ? AND closed = 0 ORDER BY id DESC"_s);
        query.addBindValue(testDigest);
        if (!query.exec())
            return;
        while (query.next())
            unclosed.append(query.value(0).toLongLong());
    });
    // Newest first, skipping sessions that are held. With 7, 5 and 3 unclosed and 7 open in
    // another running program, 5 is locked and loaded, and 3 is not tried.
    for (const qint64 session : std::as_const(unclosed)) {
        if (!hold(session))
            continue;
        std::optional<SavedSession> saved;
        m_writer->call([&](QSqlDatabase &database) { saved = load(database, session, testDigest); });
        return saved;
    }
    return std::nullopt;
}

// Reads the session row, its students and its deliveries, reusing one query object. A failed query
// gives nothing rather than a session with a part missing.
std::optional<SavedSession> SessionStore::load(
    QSqlDatabase &database, qint64 id, const QByteArray &testDigest)
{
    QSqlQuery query(database);
    query.prepare(
        u"SELECT id, test_name, results_dir, opened_ms, testing, common_limit, testing_since_ms FROM "
        u"classroom_sessions WHERE id = ?"_s);
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return std::nullopt;
    SavedSession session;
    session.id = query.value(0).toLongLong();
    session.testDigest = testDigest;
    session.testName = query.value(1).toString();
    session.resultsDir = query.value(2).toString();
    session.openedMs = query.value(3).toLongLong();
    session.testing = query.value(4).toBool();
    session.commonLimit = quint16(query.value(5).toUInt());
    session.testingSinceMs = query.value(6).toLongLong();

    query.prepare(
        u"SELECT student_id, channel, name, token, extra_seconds, started, deadline_ms, browser_state "
        u"FROM session_students WHERE session_id = ? ORDER BY student_id"_s);
    query.addBindValue(session.id);
    if (!query.exec())
        return std::nullopt;
    while (query.next()) {
        SavedStudent student;
        student.id = query.value(0).toInt();
        // Any number other than that of Browser is read as Program, so an unexpected value cannot
        // become an invalid Channel.
        student.channel
            = query.value(1).toInt() == int(Channel::Browser) ? Channel::Browser : Channel::Program;
        student.name = query.value(2).toByteArray();
        student.token = query.value(3).toByteArray();
        student.extraSeconds = query.value(4).toInt();
        student.started = query.value(5).toBool();
        // A NULL deadline leaves the optional empty; toLongLong alone would turn it into 0, a
        // moment in 1970 that has long passed.
        if (!query.value(6).isNull())
            student.deadlineMs = query.value(6).toLongLong();
        student.browserState = query.value(7).toByteArray();
        session.students.append(student);
    }
    query.prepare(
        u"SELECT delivery_key, student_id, state, path FROM session_deliveries WHERE session_id = ?"_s);
    query.addBindValue(session.id);
    if (!query.exec())
        return std::nullopt;
    while (query.next()) {
        const int state = query.value(2).toInt();
        // Only states 1 to 4 are taken back, those with a copy on disk. InFlight (0) and Unstored
        // (5) are dropped: the table holds no body for them, so their keys must not count as known
        // when the results are sent again.
        if (state < int(DeliveryState::Stored) || state > int(DeliveryState::Copied))
            continue;
        session.deliveries.append({ query.value(0).toByteArray(), query.value(1).toInt(),
            DeliveryState(state), query.value(3).toString() });
    }
    return session;
}

qint64 SessionStore::begin(const QByteArray &testDigest, const QString &testName, const QString &resultsDir)
{
    if (!m_open)
        return 0;
    // Stays 0 if the insert fails. SQLite numbers the rows of this empty-at-first table from 1, so
    // 0 is free to mean no session, and the saving methods then return without writing.
    qint64 session = 0;
    m_writer->call([&](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(u"INSERT INTO classroom_sessions (test_digest, test_name, results_dir, opened_ms) "
                      u"VALUES (?, ?, ?, ?)"_s);
        query.addBindValue(testDigest);
        query.addBindValue(testName);
        query.addBindValue(resultsDir);
        query.addBindValue(QDateTime::currentMSecsSinceEpoch());
        if (query.exec())
            session = query.lastInsertId().toLongLong();
        else
            failed(u"Не могу записать сеанс"_s, query.lastError().text());
    });
    // The lock can only be taken now, since its file name contains the id that the insert has just
    // given.
    if (session != 0)
        hold(session);
    return session;
}

void SessionStore::close(qint64 session)
{
    if (!m_open || session == 0)
        return;
    // Waited for: the lock goes only once the session is no longer offered to continue.
    m_writer->call([&](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(u"UPDATE classroom_sessions SET closed = 1 WHERE id = ?"_s);
        query.addBindValue(session);
        execOrLog(query, "the closing of a session");
    });
    m_held.reset();
}

void SessionStore::saveTesting(qint64 session, bool testing, quint16 commonLimit, qint64 sinceMs)
{
    if (!m_open || session == 0)
        return;
    // Captured by value, because the lambda may run after this method has returned and the
    // caller's arguments are gone. The same holds for the other writes below.
    m_writer->write([=](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(u"UPDATE classroom_sessions SET testing = ?, common_limit = ?, testing_since_ms = ? "
                      u"WHERE id = ?"_s);
        query.addBindValue(testing);
        query.addBindValue(commonLimit);
        query.addBindValue(sinceMs);
        query.addBindValue(session);
        execOrLog(query, "the session");
    });
}

void SessionStore::saveResultsDir(qint64 session, const QString &resultsDir)
{
    if (!m_open || session == 0)
        return;
    m_writer->write([=](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(u"UPDATE classroom_sessions SET results_dir = ? WHERE id = ?"_s);
        query.addBindValue(resultsDir);
        query.addBindValue(session);
        execOrLog(query, "the session");
    });
}

// Adds the student or updates the row already there. On a repeat only extra time, started and
// deadline change; channel, name and token keep what the first save wrote. INSERT OR REPLACE would
// not do here, as it deletes the old row and would lose browser_state with it.
void SessionStore::saveStudent(qint64 session, const SavedStudent &student)
{
    if (!m_open || session == 0)
        return;
    m_writer->write([=](QSqlDatabase &database) {
        QSqlQuery query(database);
        // The browser state is written on its own, as answers come.
        query.prepare(
            u"INSERT INTO session_students (session_id, student_id, channel, name, token, extra_seconds, "
            u"started, deadline_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (session_id, student_id) "
            u"DO UPDATE SET extra_seconds = excluded.extra_seconds, started = excluded.started, "
            u"deadline_ms = excluded.deadline_ms"_s);
        query.addBindValue(session);
        query.addBindValue(student.id);
        query.addBindValue(int(student.channel));
        query.addBindValue(student.name);
        query.addBindValue(student.token);
        query.addBindValue(student.extraSeconds);
        query.addBindValue(student.started);
        query.addBindValue(optionalValue(student.deadlineMs));
        execOrLog(query, "a student");
    });
}

// An UPDATE only, so the student's row must have been saved earlier. Without that row nothing is
// changed, and nothing is logged either, since matching no rows is not an SQL error.
void SessionStore::saveBrowserState(qint64 session, int student, const QByteArray &state)
{
    if (!m_open || session == 0)
        return;
    m_writer->write([=](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(
            u"UPDATE session_students SET browser_state = ? WHERE session_id = ? AND student_id = ?"_s);
        query.addBindValue(state);
        query.addBindValue(session);
        query.addBindValue(student);
        execOrLog(query, "a student's answers");
    });
}

// The key is unique within a session, so saving it again replaces the row, and the latest state
// and path win. Replacing is harmless here because each column is supplied anew.
void SessionStore::saveDelivery(qint64 session, const SavedDelivery &delivery)
{
    if (!m_open || session == 0)
        return;
    m_writer->write([=](QSqlDatabase &database) {
        QSqlQuery query(database);
        query.prepare(
            u"INSERT OR REPLACE INTO session_deliveries (session_id, delivery_key, student_id, state, path) "
            u"VALUES (?, ?, ?, ?, ?)"_s);
        query.addBindValue(session);
        query.addBindValue(delivery.key);
        query.addBindValue(delivery.student);
        query.addBindValue(int(delivery.state));
        query.addBindValue(delivery.path);
        execOrLog(query, "a delivery of results");
    });
}

// On a closed store the function runs inside this call, before it returns, so the caller must be
// ready for that.
void SessionStore::whenStored(const QObject *context, std::function<void()> then)
{
    if (m_open)
        m_writer->whenCommitted(context, std::move(then));
    else
        then();
}

// Must be paired with endBatch. Both test the same m_open, which is fixed after construction, so a
// hold is not left without its release.
void SessionStore::beginBatch()
{
    if (m_open)
        m_writer->hold();
}

void SessionStore::endBatch()
{
    if (m_open)
        m_writer->release();
}
