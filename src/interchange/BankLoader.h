#pragma once

#include "BankBuilder.h"
#include "BankFormat.h"
#include "BankReport.h"
#include "UGenOzmel.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// A bank read and built for given options: the test its questions make and the report of both.
struct BankPreview
{
    BankFormat format;
    ImportOptions options;
    TozmTest test;
    BankReport report;
};

// Reads a bank file on worker threads, so that a window stays responsive however big the bank: the
// file once, its questions once for each format asked, and the test for given options from those,
// so that other points read nothing again. A newer request stops the one in progress, whose result
// is never told; progress and results arrive as signals on the loader's own thread.
class BankLoader : public QObject
{
    Q_OBJECT

public:
    explicit BankLoader(const QString &path, QObject *parent = nullptr);
    // Stops the work in progress; a worker that is still reading finishes on its own.
    ~BankLoader() override;

    // Without a format, the one the content looks like.
    void request(std::optional<BankFormat> format, const ImportOptions &options);

Q_SIGNALS:
    // While the file is read, `done` of `total` bytes; then the questions read so far.
    void progressed(qint64 done, qint64 total, int questions);
    void finished(std::shared_ptr<const BankPreview> preview);
    // The file could not be read at all; the message says why.
    void failed(const QString &message);

private:
    struct State;

    std::shared_ptr<State> m_state;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    quint64 m_generation = 0;
};
