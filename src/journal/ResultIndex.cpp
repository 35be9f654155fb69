#include "ResultIndex.h"

#include "RecordCodec.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <atomic>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Marks the database as this program's journal index ("OzJx"); the version is that of the schema
// below and of the records' encoding, so an index of another version is made anew.
constexpr qint32 ApplicationId = 0x4F7A4A78;
constexpr qint32 SchemaVersion = 2;
// Another journal window or program may be writing: wait for it this long before giving up.
constexpr int BusyTimeoutMs = 5000;
constexpr qint64 MappedBytes = qint64(256) << 20;

// SQLite's result codes for a file that is damaged or not a database at all.
constexpr int CorruptCode = 11;
constexpr int NotADatabaseCode = 26;

bool isDamage(const QSqlError &error)
{
    // An extended code carries the primary one in its low byte.
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == CorruptCode || code == NotADatabaseCode;
}

QString newConnectionName()
{
    static std::atomic_int counter = 0;
    return u"ozmel-journal-index-%1"_s.arg(counter++);
}

std::optional<qint64> pragmaValue(QSqlDatabase &database, const QString &name)
{
    QSqlQuery query(database);
    if (!query.exec(u"PRAGMA "_s + name) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// Bytes as a value SQLite stores: an empty text too, where a null one would go as NULL.
QVariant blobOf(const QByteArray &bytes)
{
    return bytes.isNull() ? QByteArray(0, '\0') : bytes;
}

qint64 millisecondsOf(const QDateTime &time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

} // namespace

FileStamp FileStamp::of(const QFileInfo &file, const QDateTime &modified)
{
    return { file.size(), millisecondsOf(modified), millisecondsOf(file.metadataChangeTime()) };
}

QByteArray digestOf(const QByteArray &fileBytes)
{
    return QCryptographicHash::hash(fileBytes, QCryptographicHash::Blake2b_256);
}

QString ResultIndex::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/journal-index.sqlite"_s;
}

ResultIndex::ResultIndex(const QString &path) : m_path(path), m_connection(newConnectionName())
{
    if (open() && isOurs())
        return;
    rebuild();
}

ResultIndex::~ResultIndex()
{
    close();
}

bool ResultIndex::open()
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    database.setDatabaseName(m_path);
    database.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs));
    m_open = database.open();
    if (m_open) {
        QSqlQuery query(database);
        // A write lost to a power cut only costs reading its file again.
        query.exec(u"PRAGMA synchronous = NORMAL"_s);
        // The records of a folder are read in one go: mapped, not copied through reads.
        query.exec(u"PRAGMA mmap_size = %1"_s.arg(MappedBytes));
    }
    return m_open;
}

bool ResultIndex::isOurs()
{
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    const std::optional<qint64> application = pragmaValue(database, u"application_id"_s);
    const std::optional<qint64> version = pragmaValue(database, u"user_version"_s);
    if (!application || !version)
        return false;
    if (*application == ApplicationId && *version == SchemaVersion)
        return true;
    // A new file: nothing in it yet, so it is made an index here.
    return *application == 0 && *version == 0 && createSchema();
}

bool ResultIndex::createSchema()
{
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(database);
    // The write-ahead log lets journals of other windows and programs read while one writes.
    if (!query.exec(u"PRAGMA journal_mode = WAL"_s))
        return false;
    // Made under the write lock, so two journals opening a new index at once make it once.
    if (!query.exec(u"BEGIN IMMEDIATE"_s))
        return false;
    const std::optional<qint64> application = pragmaValue(database, u"application_id"_s);
    if (application == ApplicationId)
        return query.exec(u"COMMIT"_s);
    const bool made
        = query.exec(u"CREATE TABLE results (path TEXT PRIMARY KEY, folder TEXT NOT NULL,"
                     " size INTEGER NOT NULL, modified INTEGER NOT NULL, changed INTEGER NOT NULL,"
                     " read_at INTEGER NOT NULL, digest BLOB NOT NULL, record BLOB NOT NULL)"_s)
        && query.exec(u"CREATE INDEX results_by_folder ON results (folder)"_s)
        && query.exec(u"CREATE TABLE texts (id INTEGER PRIMARY KEY, bytes BLOB NOT NULL UNIQUE)"_s)
        && query.exec(u"PRAGMA application_id = %1"_s.arg(ApplicationId))
        && query.exec(u"PRAGMA user_version = %1"_s.arg(SchemaVersion));
    return query.exec(made ? u"COMMIT"_s : u"ROLLBACK"_s) && made;
}

void ResultIndex::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
    m_open = false;
    m_texts.clear();
    m_numberOfText.clear();
}

void ResultIndex::rebuild()
{
    close();
    for (const QString &suffix : { u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s })
        QFile::remove(m_path + suffix);
    if (!open() || !isOurs())
        close();
}

QHash<QString, IndexEntry> ResultIndex::entriesOf(const QString &folder)
{
    QHash<QString, IndexEntry> entries;
    if (!m_open)
        return entries;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(u"SELECT path, size, modified, changed, read_at, digest, record FROM results"
                  " WHERE folder = ?"_s);
    query.addBindValue(folder);
    if (!query.exec()) {
        if (isDamage(query.lastError()))
            rebuild();
        return entries;
    }
    while (query.next()) {
        IndexEntry &entry = entries[query.value(0).toString()];
        entry.stamp
            = { query.value(1).toLongLong(), query.value(2).toLongLong(), query.value(3).toLongLong() };
        entry.readAt = query.value(4).toLongLong();
        entry.digest = query.value(5).toByteArray();
        entry.record = query.value(6).toByteArray();
    }
    // After the entries, so that every text they name is there.
    if (query.lastError().isValid() || !loadTexts()) {
        entries.clear();
        if (isDamage(query.lastError()))
            rebuild();
    }
    return entries;
}

bool ResultIndex::loadTexts()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(u"SELECT id, bytes FROM texts WHERE id >= ? ORDER BY id"_s);
    query.addBindValue(m_texts.size());
    if (!query.exec())
        return false;
    while (query.next()) {
        const qint64 number = query.value(0).toLongLong();
        if (number < m_texts.size() || number > std::numeric_limits<int>::max())
            return false;
        const QByteArray text = query.value(1).toByteArray();
        m_texts.resize(number + 1);
        m_texts.last() = text;
        m_numberOfText.insert(text, number);
    }
    return !query.lastError().isValid();
}

std::optional<qint64> ResultIndex::numberOf(const QByteArray &text)
{
    if (const auto known = m_numberOfText.constFind(text); known != m_numberOfText.cend())
        return *known;
    // Another journal may have added it meanwhile: then it is found, not added twice.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(u"INSERT OR IGNORE INTO texts (bytes) VALUES (?)"_s);
    query.addBindValue(blobOf(text));
    if (!query.exec() || !loadTexts())
        return std::nullopt;
    const auto added = m_numberOfText.constFind(text);
    return added != m_numberOfText.cend() ? std::optional(*added) : std::nullopt;
}

void ResultIndex::store(const QList<IndexedFile> &files)
{
    if (!m_open || files.isEmpty())
        return;
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    if (!database.transaction())
        return;
    QSqlQuery query(database);
    bool stored = query.prepare(u"INSERT OR REPLACE INTO results"
                                " (path, folder, size, modified, changed, read_at, digest, record)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
    // The texts of records read together are mostly the same shared copies: known by their address
    // they need no hashing.
    QHash<const char *, qint64> numberAt;
    bool numbered = true;
    const TextNumber number = [&](const QByteArray &text) -> qint64 {
        if (const auto known = numberAt.constFind(text.constData()); known != numberAt.cend())
            return *known;
        const std::optional<qint64> found = numberOf(text);
        numbered = numbered && found;
        if (found)
            numberAt.insert(text.constData(), *found);
        return found.value_or(0);
    };
    for (qsizetype index = 0; stored && index < files.size(); ++index) {
        const IndexedFile &file = files.at(index);
        const IndexEntry &entry = file.entry;
        const QByteArray record = file.record ? encodeRecord(*file.record, number) : entry.record;
        if (!numbered) {
            stored = false;
            break;
        }
        query.bindValue(0, file.path);
        query.bindValue(1, file.folder);
        query.bindValue(2, entry.stamp.size);
        query.bindValue(3, entry.stamp.modified);
        query.bindValue(4, entry.stamp.changed);
        query.bindValue(5, entry.readAt);
        query.bindValue(6, blobOf(entry.digest));
        query.bindValue(7, blobOf(record));
        stored = query.exec();
    }
    if (endWriting(query, stored))
        return;
    // Texts added by the rolled back transaction are not there: their numbers may go to others.
    m_texts.clear();
    m_numberOfText.clear();
    loadTexts();
}

void ResultIndex::forget(const QStringList &paths)
{
    if (!m_open || paths.isEmpty())
        return;
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    if (!database.transaction())
        return;
    QSqlQuery query(database);
    bool forgotten = query.prepare(u"DELETE FROM results WHERE path = ?"_s);
    for (qsizetype index = 0; forgotten && index < paths.size(); ++index) {
        query.bindValue(0, paths.at(index));
        forgotten = query.exec();
    }
    endWriting(query, forgotten);
}

bool ResultIndex::endWriting(QSqlQuery &query, bool written)
{
    const QSqlError error = query.lastError();
    query.finish();
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    if (written && database.commit())
        return true;
    database.rollback();
    if (isDamage(error))
        rebuild();
    return false;
}
