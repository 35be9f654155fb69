#pragma once

#include "JournalSource.h"
#include "SchoolServerSettings.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

// Which results of the school server the journal shows: each text narrows to the rows whose field
// holds it, an invalid time leaves that end of the range open.
struct SchoolJournalQuery
{
    QString test;
    QString student;
    QString computer;
    QDateTime from; // stored at or after
    QDateTime until; // stored before

    friend bool operator==(const SchoolJournalQuery &, const SchoolJournalQuery &) = default;
};

class SchoolPager;

// The results of the school server that a query selects, read a page at a time in the order they
// were stored. Its own thread holds the connection (a Qt SQL connection belongs to its thread) and
// parses each result's bytes on the pool's threads, so the window only takes finished records; a
// server that cannot be reached ends the reading with a plain message.
class SchoolSource : public JournalSource
{
    Q_OBJECT

public:
    SchoolSource(
        const SchoolServerSettings &settings, const SchoolJournalQuery &query, QObject *parent = nullptr);
    ~SchoolSource() override;

    void start() override;
    bool isReading() const override { return m_reading; }
    // Fetches the result's bytes on a pool thread into a temporary file of the source's own.
    void fetchResultFile(const QString &recordPath) override;
    const SchoolServerSettings &settings() const { return m_settings; }
    const SchoolJournalQuery &query() const { return m_query; }

private:
    SchoolServerSettings m_settings;
    SchoolJournalQuery m_query;
    QThread m_thread;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    bool m_reading = false;
    QTemporaryDir m_files;
    // The file's path, or the message of why there is none.
    struct Fetched
    {
        QString recordPath;
        QString localPath;
        QString error;
    };
    QFutureWatcher<Fetched> m_fetch;
};

// The path a journal record of the server carries: unique for each delivery, ending in the name of
// the result file, as the table's file column shows it.
QString schoolRecordPath(const QString &deliveryKey, const QString &fileName);
