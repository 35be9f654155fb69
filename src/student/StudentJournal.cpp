/*
 * Stores one JournalRecord as a binary file closed by a checksum, and reads it back. write()
 * streams the fields in a fixed order, appends the SHA-256 of those bytes and replaces the file
 * through QSaveFile. read() passes the bytes to parse(), which checks the checksum, the magic
 * number and the version before it reads the fields. A change to the fields in write() needs the
 * matching change in parse() and a new version number.
 */
#include "StudentJournal.h"

#include "UGenOzmel.h"
#include "WholeFileCommit.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 JournalMagic = 0x4F5A534A; // "OZSJ"
constexpr quint16 JournalVersion = 3;
// A journal of the version before deliveries were named is still taken up.
constexpr quint16 UnnamedDeliveriesVersion = 2;
constexpr QCryptographicHash::Algorithm ChecksumAlgorithm = QCryptographicHash::Sha256;
// Pinned so that a build with a later Qt still writes and reads the same byte layout.
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;

// Checks the stored byte before it is cast to the enum: 1 and 2 pass, 0 or 3 makes parse() reject
// the journal.
bool isStage(quint8 value)
{
    return value == quint8(JournalRecord::Stage::Answering)
        || value == quint8(JournalRecord::Stage::Delivering);
}

} // namespace

std::unique_ptr<TozmTest> JournalRecord::readTest() const
{
    auto result = std::make_unique<TozmTest>();
    QBuffer stream;
    stream.setData(test);
    stream.open(QIODevice::ReadOnly);
    if (result->LoadFromStream(stream) != rcOk || result->QuestCount() == 0)
        return nullptr;
    return result;
}

StudentJournal::StudentJournal(const QString &path) : m_path(path) { }

QString StudentJournal::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/journal.dat"_s;
}

bool StudentJournal::write(const JournalRecord &record) const
{
    QByteArray content;
    QDataStream out(&content, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << JournalMagic << JournalVersion << record.server << record.port << record.name
        << quint8(record.stage) << record.totalSeconds << record.secondsLeft << record.test
        << record.testDigest << record.deliveryId;
    if (out.status() != QDataStream::Ok)
        return false;
    // The hash is taken before the append, so it covers the fields and not itself. Its 32 raw
    // bytes follow the stream without a length.
    content += QCryptographicHash::hash(content, ChecksumAlgorithm);

    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write, as on a full disk, is cancelled so that the previous journal stays in place.
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return commitWholeFile(file);
}

std::optional<JournalRecord> StudentJournal::read(QString *keptAside) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    std::optional<JournalRecord> record = parse(bytes);
    if (!record) {
        const QString aside
            = m_path + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-hhmmss"_s);
        if (keptAside)
            *keptAside = QFile::rename(m_path, aside) ? aside : m_path;
    }
    return record;
}

std::optional<JournalRecord> StudentJournal::parse(const QByteArray &bytes)
{
    const qsizetype checksumSize = QCryptographicHash::hashLength(ChecksumAlgorithm);
    // first() and last() below need at least the checksum's 32 bytes.
    if (bytes.size() < checksumSize)
        return std::nullopt;
    const QByteArray content = bytes.first(bytes.size() - checksumSize);
    if (QCryptographicHash::hash(content, ChecksumAlgorithm) != bytes.last(checksumSize))
        return std::nullopt;
    QDataStream in(content);
    in.setVersion(StreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (magic != JournalMagic || (version != JournalVersion && version != UnnamedDeliveriesVersion))
        return std::nullopt;
    JournalRecord record;
    quint8 stage = 0;
    in >> record.server >> record.port >> record.name >> stage >> record.totalSeconds >> record.secondsLeft
        >> record.test >> record.testDigest;
    // A version 2 journal ends at testDigest. Reading on would set an error status and reject it,
    // so deliveryId stays empty.
    if (version == JournalVersion)
        in >> record.deliveryId;
    // QDataStream keeps its first error, so one check covers all the reads above. The server may
    // be empty, but not the name or the test.
    if (in.status() != QDataStream::Ok || !isStage(stage) || record.name.isEmpty() || record.test.isEmpty())
        return std::nullopt;
    record.stage = JournalRecord::Stage(stage);
    return record;
}

void StudentJournal::remove() const
{
    QFile::remove(m_path);
}
