/*
 * Queues database work from the calling threads and runs it on one worker thread. post() puts
 * tasks on m_tasks under m_lock, or on m_held while holding, and wakes run(), which swaps the
 * whole queue out and has runTurn() execute it with the lock released. Changes that pile up during
 * one turn thus share the next turn's transaction, unless a call splits them.
 */
#include "SessionStoreWriter.h"

#include <QMutexLocker>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <future>

using namespace Qt::StringLiterals;

SessionStoreWriter::SessionStoreWriter(const QString &connectionName)
    : m_connection(connectionName),
      m_noticeReceiver(std::make_unique<QObject>()),
      m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(u"session-store"_s);
    // Started only here, once the members that run() touches have been constructed.
    m_thread->start();
}

SessionStoreWriter::~SessionStoreWriter()
{
    {
        const QMutexLocker lock(&m_lock);
        // Held changes are handed over under the same lock as the stop flag, so run() cannot see
        // the flag without them.
        m_tasks.insert(m_tasks.end(), m_held.begin(), m_held.end());
        m_held.clear();
        m_stopping = true;
    }
    m_wake.wakeOne();
    // run() uses the members, so it must have ended before they are destroyed.
    m_thread->wait();
}

void SessionStoreWriter::post(Task task)
{
    {
        const QMutexLocker lock(&m_lock);
        // Notices are held too: one let past the held changes would run before they are committed.
        if (m_holding && task.kind != Task::Kind::Call) {
            m_held.append(std::move(task));
            return;
        }
        // A call comes after the held changes, so that it finds them.
        m_tasks.insert(m_tasks.end(), m_held.begin(), m_held.end());
        // m_holding stays set, so changes written after the call gather in m_held again. With A
        // and B held, a call C makes the queue A, B, C.
        m_held.clear();
        m_tasks.push_back(std::move(task));
    }
    m_wake.wakeOne();
}

void SessionStoreWriter::call(const Work &work)
{
    std::promise<void> done;
    // The lambda may refer to locals because this function waits for it. Never call this from the
    // writer's own thread, which would then wait for itself.
    post({ Task::Kind::Call,
        [&](QSqlDatabase &database) {
            work(database);
            done.set_value();
        },
        {} });
    done.get_future().wait();
}

void SessionStoreWriter::write(Work change)
{
    post({ Task::Kind::Change, std::move(change), {} });
}

void SessionStoreWriter::whenCommitted(const QObject *context, std::function<void()> then)
{
    post({ Task::Kind::Notice, {},
        [receiver = m_noticeReceiver.get(), guard = QPointer<const QObject>(context),
            then = std::move(then)] {
            // This runs on the writer's thread and only queues an event. The guard is tested
            // later, on the receiver's thread.
            QMetaObject::invokeMethod(
                receiver,
                [guard, then] {
                    if (guard)
                        then();
                },
                Qt::QueuedConnection);
        } });
}

void SessionStoreWriter::hold()
{
    const QMutexLocker lock(&m_lock);
    m_holding = true;
}

void SessionStoreWriter::release()
{
    {
        const QMutexLocker lock(&m_lock);
        m_holding = false;
        m_tasks.insert(m_tasks.end(), m_held.begin(), m_held.end());
        m_held.clear();
    }
    m_wake.wakeOne();
}

void SessionStoreWriter::run()
{
    QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    for (;;) {
        std::deque<Task> tasks;
        {
            QMutexLocker lock(&m_lock);
            while (m_tasks.empty() && !m_stopping)
                m_wake.wait(&m_lock);
            // Stopping counts only once the queue is empty, so tasks left at destruction still
            // run.
            if (m_tasks.empty())
                break;
            tasks.swap(m_tasks);
        }
        runTurn(database, tasks);
    }
    database.close();
    // Qt wants no QSqlDatabase object left on a connection when it is removed.
    database = {};
    QSqlDatabase::removeDatabase(m_connection);
}

void SessionStoreWriter::runTurn(QSqlDatabase &database, std::deque<Task> &tasks)
{
    bool inTransaction = false;
    const auto commit = [&] {
        if (inTransaction && !database.commit())
            qWarning("session store: cannot commit: %s", qPrintable(database.lastError().text()));
        inTransaction = false;
    };
    QList<std::function<void()>> notices;
    for (Task &task : tasks) {
        switch (task.kind) {
        case Task::Kind::Change:
            // The first change of a run opens the transaction. Change, change, call, change makes
            // two: one committed before the call, one at the end.
            if (!inTransaction)
                inTransaction = database.transaction();
            task.work(database);
            break;
        case Task::Kind::Call:
            commit();
            task.work(database);
            break;
        case Task::Kind::Notice:
            notices.append(std::move(task.notice));
            break;
        }
    }
    commit();
    for (const std::function<void()> &notice : std::as_const(notices))
        notice();
}
