#pragma once

#include "JournalSource.h"

#include <QSet>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;
class ResultsLoader;

// The results of some folders, read in the background and read again where the folders or their
// files change: a file copied in, moved out, or written after it first failed to load.
class FolderSource : public JournalSource
{
    Q_OBJECT

public:
    explicit FolderSource(const QStringList &folders, QObject *parent = nullptr);
    ~FolderSource() override;

    void start() override;
    bool isReading() const override;

private:
    void watchFolders();
    // Watches the files that did not load, a batch at a time.
    void watchFailures();
    void noteFailures(const QList<ResultRecord> &records);
    void scheduleWatchingFailures();

    QStringList m_folders;
    ResultsLoader *m_loader;
    QFileSystemWatcher *m_watcher;
    // Thousands of damaged files can arrive in a few seconds: they are watched at most this often.
    QTimer *m_failuresTimer;
    QSet<QString> m_failed;
};
