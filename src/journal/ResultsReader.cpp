#include "ResultsReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// A batch leaves at least this often, so rows appear while a large folder is read, and holds at
// most this many records, so the user-interface thread takes each in a short step.
constexpr qint64 BatchMilliseconds = 40;
constexpr int BatchRecords = 200;

} // namespace

ResultsReader::ResultsReader(const QStringList &folders) : m_folders(folders) { }

void ResultsReader::scan()
{
    QList<QFileInfo> toRead;
    QSet<QString> present;
    for (const QString &folder : std::as_const(m_folders)) {
        const QFileInfoList files = QDir(folder).entryInfoList({ u"*.ozr"_s }, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            const QString path = file.absoluteFilePath();
            if (present.contains(path))
                continue;
            present.insert(path);
            const Stamp stamp { file.lastModified(), file.size() };
            const auto known = m_known.constFind(path);
            if (known == m_known.cend() || !(*known == stamp)) {
                toRead.append(file);
                m_known.insert(path, stamp);
            }
        }
    }

    QStringList removed;
    for (auto known = m_known.begin(); known != m_known.end();) {
        if (present.contains(known.key())) {
            ++known;
        } else {
            removed.append(known.key());
            known = m_known.erase(known);
        }
    }
    if (!removed.isEmpty())
        Q_EMIT filesRemoved(removed);

    const int total = int(toRead.size());
    Q_EMIT progress(0, total);
    QList<ResultRecord> batch;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    int done = 0;
    for (const QFileInfo &file : std::as_const(toRead)) {
        if (m_cancelled)
            return;
        batch.append(ReadResultFile(file.absoluteFilePath(), &m_pool));
        ++done;
        if (batch.size() >= BatchRecords || sinceBatch.elapsed() >= BatchMilliseconds || done == total) {
            Q_EMIT recordsRead(batch);
            Q_EMIT progress(done, total);
            batch.clear();
            sinceBatch.restart();
        }
    }
    Q_EMIT scanFinished();
}

ResultsLoader::ResultsLoader(const QStringList &folders, QObject *parent)
    : QObject(parent), m_reader(new ResultsReader(folders))
{
    m_reader->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    connect(m_reader, &ResultsReader::recordsRead, this, &ResultsLoader::recordsRead);
    connect(m_reader, &ResultsReader::filesRemoved, this, &ResultsLoader::filesRemoved);
    connect(m_reader, &ResultsReader::progress, this, &ResultsLoader::progress);
    connect(m_reader, &ResultsReader::scanFinished, this, [this] {
        m_scanning = m_scanPending;
        Q_EMIT scanFinished();
    });
    m_thread.setObjectName(u"ResultsLoader"_s);
    m_thread.start();
}

ResultsLoader::~ResultsLoader()
{
    m_reader->cancel();
    m_thread.quit();
    m_thread.wait();
}

void ResultsLoader::requestScan()
{
    m_scanning = true;
    if (m_scanPending.exchange(true))
        return;
    QMetaObject::invokeMethod(m_reader, [this] {
        m_scanPending = false;
        m_reader->scan();
    });
}
