#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class QLockFile;
class QObject;
class QSqlDatabase;
class SessionStoreWriter;

// How a student reaches the session.
enum class Channel : quint8 {
    Program = 1, // the student program, over the wire protocol
    Browser = 2, // a browser, over the web server
};

// What became of one delivery of results, as the session keeps it.
enum class DeliveryState : quint8 {
    InFlight = 0, // being stored now
    Stored = 1,
    StoredLate = 2, // after the student's limit and the grace had run out
    StoredOtherTest = 3, // results of another test, under that test's name
    Copied = 4, // only in the recovery folder, since the results folder could not take it
    Unstored = 5, // no copy anywhere yet: kept in memory and stored again later
};

// A student of a session as the store keeps it. Deadlines are wall-clock milliseconds since the
// epoch, the one time that means the same after a restart.
struct SavedStudent
{
    int id = -1;
    Channel channel = Channel::Program;
    QByteArray name; // accepted, in code page 1251
    QByteArray token; // of a browser student
    int extraSeconds = 0;
    bool started = false;
    std::optional<qint64> deadlineMs;
    QByteArray browserState; // the browser student's order and answers (WebSession)
};

struct SavedDelivery
{
    QByteArray key;
    int student = -1;
    DeliveryState state = DeliveryState::Stored;
    QString path;
};

struct SavedSession
{
    qint64 id = 0;
    QByteArray testDigest;
    QString testName;
    QString resultsDir;
    qint64 openedMs = 0;
    bool testing = false;
    quint16 commonLimit = 0;
    qint64 testingSinceMs = 0;
    QList<SavedStudent> students;
    QList<SavedDelivery> deliveries;
};

// The classroom sessions of the remote testing window in an SQLite database (WAL journal, every
// change committed as it happens), so that a crash or a kill of the teacher's program loses no
// accepted name, deadline, extra time or delivery. The changes are written by a thread of its own,
// so that the window never waits on the disk. A session that was not closed and that no
// running program holds (a lock file beside the database, left stale by a crash) is an interrupted
// one, which the window offers to continue. Other parts of the program keep tables of their own in
// the same file, each through a connection of its own name.
class SessionStore
{
public:
    // "ozmel.sqlite" in the program's data folder.
    static QString defaultPath();

    explicit SessionStore(const QString &path = defaultPath());
    ~SessionStore();

    SessionStore(const SessionStore &) = delete;
    SessionStore &operator=(const SessionStore &) = delete;

    // False, with the reason in error(), when the database cannot be opened or written; the
    // session then lives in memory only.
    bool isOpen() const { return m_open; }
    const QString &error() const { return m_error; }

    // The latest session of the test that was never closed and is not held by a running program;
    // this store holds it from now on.
    std::optional<SavedSession> interrupted(const QByteArray &testDigest);
    // A new session, which this store holds; 0 when it cannot be written.
    qint64 begin(const QByteArray &testDigest, const QString &testName, const QString &resultsDir);
    void close(qint64 session);

    // The changes are written off this thread, in order; one that fails is logged.
    void saveTesting(qint64 session, bool testing, quint16 commonLimit, qint64 sinceMs);
    void saveResultsDir(qint64 session, const QString &resultsDir);
    void saveStudent(qint64 session, const SavedStudent &student);
    void saveBrowserState(qint64 session, int student, const QByteArray &state);
    void saveDelivery(qint64 session, const SavedDelivery &delivery);

    // `then` runs on the thread that made the store once every change saved before it is
    // committed, so that what it acknowledges survives a kill; at once when the store is not open.
    // Not after `context` has gone.
    void whenStored(const QObject *context, std::function<void()> then);

    // The changes saved between these are committed together.
    void beginBatch();
    void endBatch();

private:
    // On the writer's thread.
    bool open(QSqlDatabase &database);
    bool createSchema(QSqlDatabase &database);
    std::optional<SavedSession> load(QSqlDatabase &database, qint64 session, const QByteArray &testDigest);
    bool failed(const QString &what, const QString &reason);

    bool hold(qint64 session);

    QString m_path;
    std::unique_ptr<SessionStoreWriter> m_writer;
    std::unique_ptr<QLockFile> m_held; // of the session this store works on
    bool m_open = false;
    QString m_error;
};
