#include "FolderSource.h"

#include "ResultsReader.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

constexpr int FailuresDelayMs = 200;
// Watching a file costs the system a call: thousands of them go a batch per pass of the event loop.
constexpr qsizetype WatchedPerPass = 400;

} // namespace

FolderSource::FolderSource(const QStringList &folders, QObject *parent)
    : JournalSource(parent),
      m_folders(folders),
      m_loader(new ResultsLoader(folders, this)),
      m_watcher(new QFileSystemWatcher(this)),
      m_failuresTimer(new QTimer(this))
{
    connect(m_loader, &ResultsLoader::recordsRead, this, [this](const QList<ResultRecord> &records) {
        noteFailures(records);
        Q_EMIT recordsRead(records);
    });
    connect(m_loader, &ResultsLoader::filesRemoved, this, [this](const QStringList &paths) {
        bool changed = false;
        for (const QString &path : paths)
            changed |= m_failed.remove(path);
        if (changed)
            scheduleWatchingFailures();
        Q_EMIT filesRemoved(paths);
    });
    connect(m_loader, &ResultsLoader::progress, this, &JournalSource::progress);
    connect(m_loader, &ResultsLoader::scanFinished, this, &JournalSource::readingFinished);

    m_failuresTimer->setSingleShot(true);
    m_failuresTimer->setInterval(FailuresDelayMs);
    connect(m_failuresTimer, &QTimer::timeout, this, &FolderSource::watchFailures);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchFolders();
        m_loader->requestScan();
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_loader->requestScan(); });
}

FolderSource::~FolderSource() = default;

void FolderSource::start()
{
    watchFolders();
    m_loader->requestScan();
}

bool FolderSource::isReading() const
{
    return m_loader->isScanning();
}

void FolderSource::watchFolders()
{
    // A folder that does not exist yet (the recovery folder, until a result needs it) is waited
    // for in the nearest folder above it that does.
    QStringList wanted;
    for (const QString &folder : std::as_const(m_folders)) {
        QDir dir(folder);
        while (!dir.exists() && dir.cdUp()) { }
        if (dir.exists())
            wanted.append(dir.absolutePath());
    }
    const QStringList watched = m_watcher->directories();
    for (const QString &path : watched) {
        if (!wanted.contains(path))
            m_watcher->removePath(path);
    }
    for (const QString &path : std::as_const(wanted)) {
        if (!watched.contains(path))
            m_watcher->addPath(path);
    }
}

void FolderSource::noteFailures(const QList<ResultRecord> &records)
{
    bool changed = false;
    for (const ResultRecord &record : records) {
        if (record.loaded()) {
            changed |= m_failed.remove(record.filePath);
        } else if (!m_failed.contains(record.filePath)) {
            m_failed.insert(record.filePath);
            changed = true;
        }
    }
    if (changed)
        scheduleWatchingFailures();
}

void FolderSource::scheduleWatchingFailures()
{
    if (!m_failuresTimer->isActive())
        m_failuresTimer->start();
}

void FolderSource::watchFailures()
{
    // A file copied into the folder appears before its bytes are written, and the folder does not
    // change again when they arrive: a file that did not load is watched until it does.
    const QStringList watchedList = m_watcher->files();
    const QSet<QString> watched(watchedList.cbegin(), watchedList.cend());
    QStringList gone;
    for (const QString &path : watched) {
        if (!m_failed.contains(path))
            gone.append(path);
    }
    QStringList added;
    for (const QString &path : std::as_const(m_failed)) {
        if (!watched.contains(path))
            added.append(path);
    }
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    if (added.size() > WatchedPerPass) {
        added.resize(WatchedPerPass);
        QTimer::singleShot(0, this, &FolderSource::watchFailures);
    }
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}
