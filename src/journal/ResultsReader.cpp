#include "ResultsReader.h"

#include "RecordCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

// A file a scan looks at, with what was known of it before: by this reader, without the record,
// or by the index.
struct FileToRead
{
    QFileInfo file;
    QString folder;
    IndexEntry known;
};

struct FileRead
{
    // Nothing when the file is the one this reader last read, so its record is the one given.
    std::optional<ResultRecord> record;
    // What is known of the file now, without its record.
    IndexEntry known;
    // Whether the index is to hold `known` and the record; not when it holds them already, or when
    // the file could not be read.
    bool store = false;
    QByteArray encoded; // the record as the index held it, when the bytes were the same
};

// The record the entry holds, when it can be believed for the file: its stamp is unchanged and was
// taken when the file had been still a while, or the bytes are the ones it was made of.
std::optional<ResultRecord> knownRecord(
    const IndexEntry &known, const FileStamp &stamp, const QByteArray *digest, const QList<QByteArray> &texts)
{
    if (known.record.isEmpty())
        return std::nullopt;
    const bool same = digest ? *digest == known.digest : stamp == known.stamp && known.settled();
    return same ? decodeRecord(known.record, texts) : std::nullopt;
}

FileRead readFile(const FileToRead &toRead, qint64 readAt, const QList<QByteArray> &texts, TextPool &pool)
{
    const QString path = toRead.file.absoluteFilePath();
    const QDateTime fileDate = toRead.file.lastModified();
    const FileStamp stamp = FileStamp::of(toRead.file, fileDate);
    const IndexEntry &known = toRead.known;
    const bool readBefore = known.record.isEmpty();
    if (readBefore && known.stamp == stamp && known.settled())
        return { std::nullopt, known, false, {} };
    const auto finished = [&](ResultRecord record) {
        record.filePath = path;
        record.fileDate = fileDate;
        return record;
    };
    if (std::optional<ResultRecord> record = knownRecord(known, stamp, nullptr, texts)) {
        IndexEntry kept = known;
        // The index keeps the record; this reader needs only what tells a change.
        kept.record.clear();
        return { finished(std::move(*record)), kept, false, {} };
    }

    QFile file(path);
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly) || (bytes = file.readAll(), file.error() != QFile::NoError))
        return { readResultFile(path, fileDate), {}, false, {} };
    FileRead read { std::nullopt, { stamp, readAt, digestOf(bytes), {} }, true, {} };
    // Read again only because it was too fresh to believe, and the same as before.
    if (readBefore && known.stamp == stamp && known.digest == read.known.digest) {
        read.store = false;
        return read;
    }
    if (std::optional<ResultRecord> record = knownRecord(known, stamp, &read.known.digest, texts)) {
        read.record = finished(std::move(*record));
        read.encoded = known.record;
    } else {
        read.record = readResultBytes(bytes, path, fileDate);
        shareTexts(*read.record, pool);
    }
    return read;
}

QList<FileRead> readPiece(const QList<FileToRead> &files, qint64 readAt, const QList<QByteArray> &texts)
{
    TextPool pool;
    QList<FileRead> read;
    read.reserve(files.size());
    for (const FileToRead &file : files)
        read.append(readFile(file, readAt, texts, pool));
    return read;
}

} // namespace

ResultsReader::ResultsReader(const QStringList &folders, const QString &indexPath)
    : m_folders(folders), m_indexPath(indexPath)
{
    // A few threads, so reading goes quickly and the window's thread keeps a core.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, MaxReadingThreads));
}

ResultsReader::~ResultsReader() = default;

void ResultsReader::scan()
{
    if (!m_index)
        m_index = std::make_unique<ResultIndex>(m_indexPath);
    // Taken before any file is looked at, so that a file counts as still only if it was.
    const qint64 readAt = QDateTime::currentMSecsSinceEpoch();
    QList<FileToRead> files;
    QSet<QString> present;
    QStringList stale;
    for (const QString &folder : std::as_const(m_folders)) {
        const QString folderPath = QDir(folder).absolutePath();
        QHash<QString, IndexEntry> indexed;
        if (!m_scannedFolders.contains(folderPath)) {
            m_scannedFolders.insert(folderPath);
            indexed = m_index->entriesOf(folderPath);
        }
        const QFileInfoList listed = QDir(folder).entryInfoList({ u"*.ozr"_s }, QDir::Files, QDir::Name);
        for (const QFileInfo &file : listed) {
            const QString path = file.absoluteFilePath();
            if (present.contains(path))
                continue;
            present.insert(path);
            const auto known = m_known.constFind(path);
            files.append({ file, folderPath, known != m_known.cend() ? *known : indexed.take(path) });
        }
        stale.append(indexed.keys());
    }
    m_index->forget(stale);

    QStringList removed;
    for (auto known = m_known.begin(); known != m_known.end();) {
        if (present.contains(known.key())) {
            ++known;
        } else {
            removed.append(known.key());
            known = m_known.erase(known);
        }
    }
    if (!removed.isEmpty()) {
        m_index->forget(removed);
        Q_EMIT filesRemoved(removed);
    }

    // The files are looked at (their stamps taken, read where they must be) on the pool, a round
    // at a time; the next round goes on while the index takes the last one, after the window has it.
    using Pieces = QList<QList<FileToRead>>;
    const auto startRound = [&](qsizetype first) {
        Pieces pieces;
        for (qsizetype piece = first; piece < std::min(files.size(), first + PieceFiles * PiecesPerRound);
             piece += PieceFiles)
            pieces.append(files.mid(piece, PieceFiles));
        // The texts as they are now: the index adds to its own list while the pool decodes.
        QFuture<QList<FileRead>> reading = QtConcurrent::mapped(
            &m_pool, pieces, [readAt, texts = m_index->texts()](const QList<FileToRead> &piece) {
                return readPiece(piece, readAt, texts);
            });
        return std::pair { pieces, reading };
    };
    const int total = int(files.size());
    Q_EMIT progress(0, total);
    QList<ResultRecord> batch;
    QElapsedTimer sinceBatch;
    sinceBatch.start();
    int done = 0;
    auto round = startRound(0);
    for (qsizetype first = 0; first < files.size(); first += PieceFiles * PiecesPerRound) {
        const auto [pieces, reading] = std::exchange(round, startRound(first + PieceFiles * PiecesPerRound));
        const QList<QList<FileRead>> read = reading.results();
        if (m_cancelled) {
            round.second.cancel();
            round.second.waitForFinished();
            return;
        }
        QList<IndexedFile> entries;
        for (qsizetype piece = 0; piece < read.size(); ++piece) {
            for (qsizetype index = 0; index < read.at(piece).size(); ++index) {
                const FileRead &file = read.at(piece).at(index);
                const FileToRead &asked = pieces.at(piece).at(index);
                if (file.record)
                    batch.append(*file.record);
                if (file.store) {
                    IndexEntry stored = file.known;
                    stored.record = file.encoded;
                    entries.append({ asked.folder, asked.file.absoluteFilePath(), stored,
                        file.encoded.isEmpty() ? file.record : std::nullopt });
                }
                m_known.insert(asked.file.absoluteFilePath(), file.known);
                ++done;
            }
        }
        // The records go to the window first: the index is only for the next time.
        if (batch.size() >= BatchRecords || sinceBatch.elapsed() >= BatchMilliseconds || done == total) {
            if (!batch.isEmpty())
                Q_EMIT recordsRead(batch);
            Q_EMIT progress(done, total);
            batch.clear();
            sinceBatch.restart();
        }
        m_index->store(entries);
    }
    Q_EMIT scanFinished();
}

ResultsLoader::ResultsLoader(const QStringList &folders, const QString &indexPath, QObject *parent)
    : QObject(parent), m_reader(new ResultsReader(folders, indexPath))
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
