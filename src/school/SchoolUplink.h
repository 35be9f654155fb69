#pragma once

#include "ResultOutbox.h"
#include "SchoolServerSettings.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>

class UplinkWorker;

// Sends every stored result to the school server on a thread of its own: each result goes into
// the local outbox first and leaves it once the server has it, so the window that stored it never
// waits, and an unreachable server or a killed program loses nothing. What waits is sent again
// every `retry` until the server takes it.
class SchoolUplink : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString outboxPath = ResultOutbox::defaultPath();
        std::chrono::milliseconds retry = std::chrono::seconds(30);
    };

    SchoolUplink(const SchoolServerSettings &settings, const Options &options, QObject *parent = nullptr);
    explicit SchoolUplink(const SchoolServerSettings &settings, QObject *parent = nullptr);
    // Results handed over are put in the outbox before the thread ends; what is not sent by then
    // waits there for the next run.
    ~SchoolUplink() override;

    // Hands over a result written at `path`; returns at once, from any thread.
    void takeResult(const QString &path, bool late);
    // Makes takeResult the program's hook for every stored result, until this object goes.
    void installAsHook();

    // The results waiting in the outbox, as last counted; -1 before the first count.
    int waiting() const { return m_waiting; }
    // Why the last attempt failed; empty once the server has taken everything.
    const QString &problem() const { return m_problem; }

Q_SIGNALS:
    // The count or the problem has changed.
    void waitingChanged(int count);

private:
    void report(int count, const QString &problem);

    QThread m_thread;
    UplinkWorker *m_worker;
    std::atomic_bool m_stopping = false;
    bool m_hookInstalled = false;
    int m_waiting = -1;
    QString m_problem;
};
