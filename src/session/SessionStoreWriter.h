#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <deque>
#include <functional>
#include <memory>

class QSqlDatabase;
class QThread;

// The session store's one connection, on a thread of its own: changes run in the order they come
// and are committed together, as many as came while the disk was busy, and what waits on them is
// called once they are committed. The thread that makes the writer never waits on the disk, but
// for call().
class SessionStoreWriter
{
public:
    using Work = std::function<void(QSqlDatabase &)>;

    // The connection of this name is made on the writer's thread, not opened yet.
    explicit SessionStoreWriter(const QString &connectionName);
    // Commits what is left, then closes the connection.
    ~SessionStoreWriter();

    SessionStoreWriter(const SessionStoreWriter &) = delete;
    SessionStoreWriter &operator=(const SessionStoreWriter &) = delete;

    // Runs `work` after every change before it is committed, and waits for it.
    void call(const Work &work);
    // A change, committed with the others of its turn.
    void write(Work change);
    // `then` runs on the thread that made the writer once every change written before it is
    // committed (or has failed, which is logged), unless `context` has gone by then.
    void whenCommitted(const QObject *context, std::function<void()> then);

    // The changes written between these are handed over together, so one transaction holds them.
    void hold();
    void release();

private:
    struct Task
    {
        enum class Kind { Change, Call, Notice } kind;
        Work work; // of a change or a call
        std::function<void()> notice; // posted to the making thread
    };

    void post(Task task);
    void run();
    void runTurn(QSqlDatabase &database, std::deque<Task> &tasks);

    const QString m_connection;
    // Lives on the making thread: notices are posted to it, so a context is only looked at there.
    std::unique_ptr<QObject> m_noticeReceiver;
    QMutex m_lock;
    QWaitCondition m_wake;
    std::deque<Task> m_tasks;
    QList<Task> m_held;
    bool m_holding = false;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};
