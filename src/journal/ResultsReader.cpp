#include "ResultsReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

using namespace Qt::StringLiterals;

namespace {

// A batch leaves at least this often, so rows appear while a large folder is read, and holds at
// most this many records, so the user-interface thread takes each in a short step.
constexpr qint64 BatchMilliseconds = 40;
constexpr int BatchRecords = 200;
// Records handed to the window in one pass of its event loop.
constexpr qsizetype DeliveryRecords = 500;
// Each of the pool's threads reads a piece of this many files at a time; the results of a piece
// share their texts.
constexpr qsizetype PieceFiles = 16;
constexpr qsizetype PiecesPerRound = 8;
constexpr int MaxReadingThreads = 4;

QList<ResultRecord> readPiece(const QList<QFileInfo> &files)
{
    TextPool pool;
    QList<ResultRecord> records;
    records.reserve(files.size());
    for (const QFileInfo &file : files) {
        records.append(readResultFile(file.absoluteFilePath(), file.lastModified()));
        shareTexts(records.last(), pool);
    }
    return records;
}

} // namespace

ResultsReader::ResultsReader(const QStringList &folders) : m_folders(folders)
{
    // A few threads, so reading goes quickly and the window's thread keeps a core.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, MaxReadingThreads));
}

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
    for (qsizetype first = 0; first < toRead.size(); first += PieceFiles * PiecesPerRound) {
        if (m_cancelled)
            return;
        QList<QList<QFileInfo>> pieces;
        for (qsizetype piece = first; piece < std::min(toRead.size(), first + PieceFiles * PiecesPerRound);
             piece += PieceFiles)
            pieces.append(toRead.mid(piece, PieceFiles));
        const QList<QList<ResultRecord>> read = QtConcurrent::blockingMapped(&m_pool, pieces, readPiece);
        for (const QList<ResultRecord> &records : read) {
            done += int(records.size());
            batch.append(records);
        }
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
    m_delivery = new QTimer(this);
    m_delivery->setSingleShot(true);
    m_delivery->setInterval(0);
    connect(m_delivery, &QTimer::timeout, this, &ResultsLoader::deliverSome);
    connect(m_reader, &ResultsReader::recordsRead, this, [this](const QList<ResultRecord> &records) {
        m_pending.append(records);
        m_delivery->start();
    });
    connect(m_reader, &ResultsReader::filesRemoved, this, [this](const QStringList &paths) {
        // Records read before the removal go first, so a removed file does not come back.
        deliverAll();
        Q_EMIT filesRemoved(paths);
    });
    connect(m_reader, &ResultsReader::progress, this, &ResultsLoader::progress);
    connect(m_reader, &ResultsReader::scanFinished, this, [this] {
        m_finishPending = true;
        m_delivery->start();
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

void ResultsLoader::deliverSome()
{
    const qsizetype count = std::min(m_pending.size(), DeliveryRecords);
    if (count > 0) {
        const QList<ResultRecord> records = m_pending.first(count);
        m_pending.remove(0, count);
        Q_EMIT recordsRead(records);
    }
    if (!m_pending.isEmpty()) {
        m_delivery->start();
    } else if (std::exchange(m_finishPending, false)) {
        m_scanning = m_scanPending;
        Q_EMIT scanFinished();
    }
}

void ResultsLoader::deliverAll()
{
    if (m_pending.isEmpty())
        return;
    const QList<ResultRecord> records = std::exchange(m_pending, {});
    Q_EMIT recordsRead(records);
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
