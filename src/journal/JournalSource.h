#pragma once

#include "ResultRecord.h"

#include <QList>
#include <QObject>
#include <QStringList>

// Where the journal's records come from, kept up to date while the journal is open: the window
// shows what a source reports and knows nothing of how the records are found or read.
class JournalSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts reading; the records then arrive as they are read and as they change.
    virtual void start() = 0;
    // Whether records are being read now.
    virtual bool isReading() const = 0;
    // Asks for a file holding the result of a record, for the commands that show or print one
    // result: answered by resultFileReady or resultFileFailed. A record of a file is its own file.
    virtual void fetchResultFile(const QString &recordPath)
    {
        Q_EMIT resultFileReady(recordPath, recordPath);
    }

Q_SIGNALS:
    // A record replaces an earlier one of the same file.
    void recordsRead(const QList<ResultRecord> &records);
    void filesRemoved(const QStringList &paths);
    // `done` of `total` records of this reading have arrived.
    void progress(int done, int total);
    void readingFinished();
    // The reading stopped short; the message says why, for the teacher.
    void failed(const QString &message);
    void resultFileReady(const QString &recordPath, const QString &localPath);
    void resultFileFailed(const QString &message);
};
