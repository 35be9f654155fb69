#pragma once

#include "ResultIndex.h"
#include "ResultRecord.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <memory>

// Reads every result file (".ozr") of some folders; lives in a worker thread and reads the files
// themselves on the threads of its pool. Each scan reads the files that are new or changed since
// the last one and reports the files that have gone, so scanning again after a folder changes
// brings the journal up to date. The first scan of a folder takes from the index (ResultIndex) the
// records of the files it shows unchanged, and every file read goes into the index.
class ResultsReader : public QObject
{
    Q_OBJECT

public:
    ResultsReader(const QStringList &folders, const QString &indexPath);
    ~ResultsReader() override;

    // Safe from any thread: the scan under way stops after the file it is reading.
    void cancel() { m_cancelled = true; }

    void scan();

Q_SIGNALS:
    // Records of files read since the last batch; a record replaces an earlier one of its path.
    void recordsRead(const QList<ResultRecord> &records);
    void filesRemoved(const QStringList &paths);
    // `done` of `total` files of this scan have been read.
    void progress(int done, int total);
    void scanFinished();

private:
    QStringList m_folders;
    QString m_indexPath;
    // Opened by the first scan, so that its connection belongs to the reading thread.
    std::unique_ptr<ResultIndex> m_index;
    // What this reader has read of each file, without the records.
    QHash<QString, IndexEntry> m_known;
    QSet<QString> m_scannedFolders;
    QThreadPool m_pool;
    std::atomic_bool m_cancelled = false;
};

// Runs a ResultsReader in its own thread for the user-interface thread: scans on request, never
// two at once, and stops the thread when destroyed. Records are handed on a few at a time, one
// hand-over per pass of the event loop, so the window never takes a long step however fast the
// files are read.
class ResultsLoader : public QObject
{
    Q_OBJECT

public:
    explicit ResultsLoader(const QStringList &folders, const QString &indexPath = ResultIndex::defaultPath(),
        QObject *parent = nullptr);
    ~ResultsLoader() override;

    // Asks for a scan; requests made while one is waiting to start are taken up by that one.
    void requestScan();
    bool isScanning() const { return m_scanning; }

Q_SIGNALS:
    void recordsRead(const QList<ResultRecord> &records);
    void filesRemoved(const QStringList &paths);
    void progress(int done, int total);
    void scanFinished();

private:
    void deliverSome();
    void deliverAll();

    QThread m_thread;
    ResultsReader *m_reader;
    QTimer *m_delivery;
    QList<ResultRecord> m_pending;
    bool m_finishPending = false;
    std::atomic_bool m_scanPending = false;
    bool m_scanning = false;
};
