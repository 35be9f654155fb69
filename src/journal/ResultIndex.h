#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "ResultRecord.h"

#include <optional>

class QDateTime;
class QFileInfo;
class QSqlQuery;

// What the journal knows of a result file without reading it. The change time of its metadata is
// set by the system on every write, rename or replacement and cannot be set back by a program, so a
// file put back with its old modification time still shows as changed.
struct FileStamp
{
    qint64 size = 0;
    qint64 modified = 0; // milliseconds since the epoch
    qint64 changed = 0; // the metadata change time, milliseconds since the epoch

    // `modified` is the file's modification time, which the caller has in hand.
    static FileStamp of(const QFileInfo &file, const QDateTime &modified);
    bool operator==(const FileStamp &) const = default;
};

// What the index holds of one file: its stamp when it was read, when that was, the digest of the
// bytes read and the record they gave.
struct IndexEntry
{
    // A file modified this shortly before it was looked at may be modified again within the same
    // tick of the file system's clock (two seconds on some), leaving its stamp as it was.
    static constexpr qint64 SettleMs = 2000;

    FileStamp stamp;
    qint64 readAt = 0; // when the stamp was taken, before the bytes were read
    QByteArray digest;
    QByteArray record; // as encodeRecord gives it, with the index's texts; empty when not fetched

    // Whether an equal stamp alone shows the file as it was read: it had been still a while when
    // it was looked at.
    bool settled() const { return stamp.modified <= readAt - SettleMs && stamp.changed <= readAt - SettleMs; }
};

// The digest of a result file's bytes that the index keeps.
QByteArray digestOf(const QByteArray &fileBytes);

// A file for the index to hold: its entry, with its record encoded or, when new, as it is.
struct IndexedFile
{
    QString folder;
    QString path;
    IndexEntry entry;
    std::optional<ResultRecord> record;
};

// The records the journal has read of each folder, kept in an SQLite database so that reopening a
// folder reads only the files that are new or changed. The files stay the truth: the index is only
// believed where a file's stamp and digest say it is the file that was read, and an index that is
// damaged or not this program's is thrown away and made anew without a word. An index that cannot
// be opened at all leaves the journal reading every file, as without one.
//
// One object is one connection, for the thread that made it; each of the journal's reading threads
// has its own.
class ResultIndex
{
public:
    // The index in the program's cache folder.
    static QString defaultPath();

    explicit ResultIndex(const QString &path = defaultPath());
    ~ResultIndex();
    ResultIndex(const ResultIndex &) = delete;
    ResultIndex &operator=(const ResultIndex &) = delete;

    bool isOpen() const { return m_open; }

    // Every file of the folder that the index holds, by its absolute path.
    QHash<QString, IndexEntry> entriesOf(const QString &folder);
    // The texts the records of the entries given so far name, for decodeRecord.
    const QList<QByteArray> &texts() const { return m_texts; }
    // Adds or replaces the entries of the files, all at once.
    void store(const QList<IndexedFile> &files);
    void forget(const QStringList &paths);

private:
    bool open();
    bool isOurs();
    bool createSchema();
    void close();
    bool loadTexts();
    // The number of a text in the table of texts, added there when new; nothing on failure.
    std::optional<qint64> numberOf(const QByteArray &text);
    // Commits the transaction when everything was written, else rolls it back and, when the index
    // is damaged, makes it anew; gives whether it was committed.
    bool endWriting(QSqlQuery &query, bool written);
    // Throws the index away and starts a new, empty one.
    void rebuild();

    QString m_path;
    QString m_connection;
    bool m_open = false;
    QList<QByteArray> m_texts; // by number; empty where a number is not used
    QHash<QByteArray, qint64> m_numberOfText;
};
