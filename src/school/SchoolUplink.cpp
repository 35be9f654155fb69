/*
 * Moves stored results to the school server on a background thread. SchoolUplink queues calls to
 * its worker, which holds the outbox, the server connection and the retry timer. A result file
 * becomes a delivery, enters the outbox, is sent in a batch and is removed once the server has
 * committed it. Reports come back as queued calls, so the count and the problem change on the
 * uplink's own thread. The queue keeps its order: start, then the results, then stop.
 */
#include "SchoolUplink.h"

#include "ResultRecovery.h"
#include "SchoolServer.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Deliveries sent in one transaction.
constexpr int BatchSize = 50;

} // namespace

// Lives on the uplink's thread, where the outbox's and the server's connections belong.
class UplinkWorker : public QObject
{
public:
    using Report = std::function<void(int count, const QString &problem)>;

    UplinkWorker(const SchoolServerSettings &settings, const SchoolUplink::Options &options,
        const std::atomic_bool &stopping, Report report)
        : m_settings(settings), m_options(options), m_stopping(stopping), m_report(std::move(report))
    {
    }

    // Runs as the first queued call on the worker's thread, because database connections and
    // timers must be used on the thread that made them. The first sendWaiting() takes up what an
    // earlier run left in the outbox.
    void start()
    {
        m_outbox = std::make_unique<ResultOutbox>(m_options.outboxPath);
        m_server = std::make_unique<SchoolServer>(m_settings);
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        m_retry->setInterval(m_options.retry);
        QObject::connect(m_retry, &QTimer::timeout, this, [this] { sendWaiting(); });
        sendWaiting();
    }

    void take(const QString &path, bool late)
    {
        QString problem;
        const std::optional<SchoolDelivery> delivery = deliveryOfResultFile(path, late, &problem);
        if (!delivery) {
            m_report(m_outbox->size(), problem);
            return;
        }
        // When stopping, the direct send is skipped, since the uplink's destructor waits for this
        // thread. A direct send that succeeds reports nothing.
        if (!m_outbox->add(*delivery)) {
            // Without the outbox the result still reaches the server when it is there now.
            if (m_stopping || !m_server->send({ *delivery }).has_value())
                m_report(m_outbox->size(), m_outbox->errorMessage());
            return;
        }
        sendWaiting();
    }

    void stop()
    {
        // The timer and both connections are ended here, on their own thread, before its event
        // loop is told to quit.
        m_retry->stop();
        m_server.reset();
        m_outbox.reset();
        thread()->quit();
    }

private:
    void sendWaiting()
    {
        // Results taken while the uplink is stopping end in the outbox and are not sent in this
        // run.
        if (m_stopping)
            return;
        // Goes on until the outbox is empty: 120 waiting deliveries leave as 50, 50 and 20, and a
        // fourth read finds none.
        for (;;) {
            const QList<SchoolDelivery> batch = m_outbox->oldest(BatchSize);
            if (batch.isEmpty())
                break;
            // The server takes a batch whole or not at all, so after a failure the batch stays in
            // the outbox and the single-shot timer is set for another try.
            if (!m_server->send(batch)) {
                m_retry->start();
                m_report(m_outbox->size(), m_server->errorMessage());
                return;
            }
            QStringList keys;
            for (const SchoolDelivery &delivery : batch)
                keys.append(delivery.key);
            // Removal comes after the commit: a program killed in between sends the batch again,
            // and the server skips the known keys. If the removal fails the loop must end, or it
            // could read and send the same batch without end.
            if (!m_outbox->remove(keys)) {
                m_report(m_outbox->size(), m_outbox->errorMessage());
                return;
            }
        }
        const int count = m_outbox->size();
        m_report(count, count < 0 ? m_outbox->errorMessage() : QString());
    }

    SchoolServerSettings m_settings;
    SchoolUplink::Options m_options;
    const std::atomic_bool &m_stopping;
    Report m_report;
    std::unique_ptr<ResultOutbox> m_outbox;
    std::unique_ptr<SchoolServer> m_server;
    QTimer *m_retry = nullptr;
};

SchoolUplink::SchoolUplink(const SchoolServerSettings &settings, QObject *parent)
    : SchoolUplink(settings, Options {}, parent)
{
}

// m_stopping is declared after m_worker and is not initialised yet when the worker is made. That
// works because the worker only binds a reference to it, and the thread starts later, in the body.
SchoolUplink::SchoolUplink(const SchoolServerSettings &settings, const Options &options, QObject *parent)
    : QObject(parent),
      m_worker(new UplinkWorker(settings, options, m_stopping, [this](int count, const QString &problem) {
          // Called on the worker's thread. With `this` as the context the inner call runs on the
          // uplink's thread, and it is dropped if the uplink has gone by then.
          QMetaObject::invokeMethod(
              this, [this, count, problem] { report(count, problem); }, Qt::QueuedConnection);
      }))
{
    m_thread.setObjectName(u"SchoolUplink"_s);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->start(); }, Qt::QueuedConnection);
}

SchoolUplink::~SchoolUplink()
{
    // The hook holds a pointer to this object, so it is taken away before anything else is ended.
    if (m_hookInstalled)
        setResultStoredHook({});
    // Set directly and not through the queue, so that results still queued ahead of stop() already
    // see it and go only into the outbox.
    m_stopping = true;
    // After the results handed over before it, which go into the outbox.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker] { worker->stop(); }, Qt::QueuedConnection);
    m_thread.wait();
}

void SchoolUplink::takeResult(const QString &path, bool late)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, path, late] { worker->take(path, late); }, Qt::QueuedConnection);
}

void SchoolUplink::installAsHook()
{
    setResultStoredHook([this](const QString &path, bool late) { takeResult(path, late); });
    m_hookInstalled = true;
}

void SchoolUplink::report(int count, const QString &problem)
{
    // Repeated failures with the same count and message raise no further signal.
    if (count == m_waiting && problem == m_problem)
        return;
    m_waiting = count;
    m_problem = problem;
    Q_EMIT waitingChanged(count);
}
