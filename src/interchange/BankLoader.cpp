/*
 * Reads a bank file and builds a preview of its test on the global thread pool, keeping the bytes
 * and the drafts of each format for later requests. request() cancels the job before it and starts
 * a new one, which goes from file to drafts to preview and skips the steps already kept. Jobs
 * share ownership of the state, so one may outlast the loader. Results travel back as calls queued
 * to the application's thread, where a generation number drops those of older requests.
 */
#include "BankLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

#include <map>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The questions of one format as read, with what reading them reported.
struct ReadDrafts
{
    std::vector<DraftQuest> quests;
    // Copied into each preview, because appendDrafts() adds to the report it is given and this one
    // must stay as reading left it.
    BankReport report;
};

} // namespace

// What the workers share: one works on it at a time, the newest waiting for an older one to stop.
struct BankLoader::State
{
    // Set before the first job starts and not changed afterwards.
    QString path;
    std::mutex mutex;
    // Set once the file has been read whole; either this or the problem is set, not both.
    std::optional<QByteArray> bytes;
    QString problem; // why the file could not be read
    std::map<BankFormat, ReadDrafts> drafts;
};

namespace {

// Sends `call` to the loader on the application's thread, unless the loader is gone or has a newer
// request by then.
template<typename Call> void tell(const QPointer<BankLoader> &loader, Call call)
{
    // The pointer is tested where the call runs, not in the worker: a loader living on that thread
    // cannot be destroyed between the test and the call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [loader, call] {
            if (loader)
                call(*loader);
        },
        Qt::QueuedConnection);
}

} // namespace

BankLoader::BankLoader(const QString &path, QObject *parent)
    : QObject(parent),
      m_state(std::make_shared<State>()),
      m_cancelled(std::make_shared<std::atomic_bool>(false))
{
    m_state->path = path;
}

// Sets the flag without waiting for the pool; a running job keeps the state and the flag alive
// through its own shared pointers.
BankLoader::~BankLoader()
{
    *m_cancelled = true;
}

void BankLoader::request(std::optional<BankFormat> format, const ImportOptions &options)
{
    *m_cancelled = true;
    // Each request gets a flag of its own. Setting the old one back to false would revive a job
    // that had not looked at it yet.
    m_cancelled = std::make_shared<std::atomic_bool>(false);
    const quint64 generation = ++m_generation;
    const QPointer<BankLoader> self(this);
    // The flag alone is not enough: a result may already be waiting in the event queue when a
    // newer request comes, and this comparison drops it there.
    const auto current = [generation](BankLoader &loader) { return loader.m_generation == generation; };
    const auto progress = [self, current](qint64 done, qint64 total, int questions) {
        tell(self, [=](BankLoader &loader) {
            if (current(loader))
                Q_EMIT loader.progressed(done, total, questions);
        });
    };
    QThreadPool::globalInstance()->start([state = m_state, cancelled = m_cancelled, format, options, self,
                                             current, progress] {
        // Held for the whole job, so a newer job waits here until the older one notices its flag.
        const std::lock_guard lock(state->mutex);
        // The request may have been replaced while it waited for the lock.
        if (*cancelled)
            return;
        // A failure is kept as well: later requests repeat the message without opening the file
        // again.
        if (!state->bytes && state->problem.isEmpty()) {
            QFile file(state->path);
            if (!file.open(QIODevice::ReadOnly)) {
                state->problem = u"Не могу открыть файл «%1»: %2"_s.arg(
                    QDir::toNativeSeparators(state->path), file.errorString());
            } else {
                const qint64 total = file.size();
                auto bytes = readSource(file, [&](qint64 done) {
                    progress(done, total, 0);
                    return !*cancelled;
                });
                // readSource() returns nothing both for a source too long and for a stopped one,
                // so this has to come before the result is taken for an error. The state stays
                // unset and the next request reads afresh.
                if (*cancelled)
                    return;
                if (bytes)
                    state->bytes = std::move(*bytes);
                else
                    state->problem = u"Не могу импортировать «%1»: %2"_s.arg(
                        QDir::toNativeSeparators(state->path), sourceTooLong());
            }
        }
        if (!state->problem.isEmpty()) {
            tell(self, [problem = state->problem, current](BankLoader &loader) {
                if (current(loader))
                    Q_EMIT loader.failed(problem);
            });
            return;
        }
        const BankFormat chosen = format.value_or(formatOfContent(*state->bytes));
        if (!state->drafts.contains(chosen)) {
            ReadDrafts read;
            constexpr std::size_t progressEvery = 4096;
            readBank(chosen, *state->bytes, options.maxQuestions, read.report, [&](const DraftQuest &draft) {
                read.quests.push_back(draft);
                if (read.quests.size() % progressEvery == 0)
                    progress(0, 0, int(read.quests.size()));
                return !*cancelled;
            });
            // Drafts of a stopped reading must not be kept, or later requests would take them for
            // the whole bank.
            if (*cancelled)
                return;
            state->drafts.emplace(chosen, std::move(read));
        }
        const ReadDrafts &read = state->drafts.at(chosen);
        auto preview = std::make_shared<BankPreview>();
        preview->format = chosen;
        preview->options = options;
        preview->report = read.report;
        // A refused bank still arrives through finished(), with an empty test and the refusal in
        // its report; failed() is for the file itself.
        if (!preview->report.refused())
            appendDrafts(read.quests, options, preview->test, preview->report);
        tell(self,
            [preview = std::shared_ptr<const BankPreview>(std::move(preview)), current](BankLoader &loader) {
                if (current(loader))
                    Q_EMIT loader.finished(preview);
            });
    });
}
