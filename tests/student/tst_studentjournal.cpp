/*
 * Writes journals to a temporary folder, spoils them or the place they are written to, and checks
 * what reading gives back. A record must return whole or not at all: a cut, altered or foreign
 * file yields nothing, and a failed write leaves the earlier record readable. Several tests edit
 * the file directly, so they depend on its layout: a magic number of four bytes, a 16-bit version,
 * the fields, and a SHA-256 checksum over everything before it.
 */
#include "FullDisk.h"
#include "StudentJournal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_StudentJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordComesBackAsWritten();
    void damagedJournalGivesNothing_data();
    void damagedJournalGivesNothing();
    void journalThatCannotBeTakenUpGivesNothing_data();
    void journalThatCannotBeTakenUpGivesNothing();
    void failedWriteIsReported();
    void alteredJournalIsKeptAside();
    void writeToAFullDiskKeepsTheEarlierRecord_data();
    void writeToAFullDiskKeepsTheEarlierRecord();

private:
    static JournalRecord sample();
};

// Each field gets a value of its own, so that a field lost or swapped on the way shows up. The
// test is 316 bytes, a 16-byte signature and 300 of filling, which the full-disk test relies on to
// pass its limit of 100.
JournalRecord tst_StudentJournal::sample()
{
    JournalRecord record;
    record.server = u"учитель-1"_s;
    record.port = 60015;
    record.name = "\xC8\xE2\xE0\xED\xEE\xE2";
    record.stage = JournalRecord::Stage::Delivering;
    record.totalSeconds = 5400;
    record.secondsLeft = 17;
    record.test = QByteArray("ozm 1.0         ") + QByteArray(300, '\x01');
    record.deliveryId = QByteArray(16, '\x5A');
    return record;
}

void tst_StudentJournal::recordComesBackAsWritten()
{
    QTemporaryDir folder;
    // The folder "sub" does not exist yet, so the write has to create it; the read before that
    // finds no file and gives nothing.
    const StudentJournal journal(folder.filePath(u"sub/journal.dat"_s));
    QVERIFY(!journal.read());
    QVERIFY(journal.write(sample()));
    const auto record = journal.read();
    QVERIFY(record);
    QCOMPARE(record->server, sample().server);
    QCOMPARE(record->port, sample().port);
    QCOMPARE(record->name, sample().name);
    QCOMPARE(record->stage, sample().stage);
    QCOMPARE(record->totalSeconds, sample().totalSeconds);
    QCOMPARE(record->secondsLeft, sample().secondsLeft);
    QCOMPARE(record->test, sample().test);
    // A resend after a restart names the same delivery.
    QCOMPARE(record->deliveryId, sample().deliveryId);
    journal.remove();
    QVERIFY(!QFile::exists(journal.path()));
}

// In both columns -1 means leave alone: keep is the number of bytes left of the file, flip the
// position of a byte to invert. Byte 0 belongs to the magic number.
void tst_StudentJournal::damagedJournalGivesNothing_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("flip");
    QTest::newRow("empty") << 0 << -1;
    QTest::newRow("cut in the test") << 60 << -1;
    QTest::newRow("foreign file") << -1 << 0;
}

void tst_StudentJournal::damagedJournalGivesNothing()
{
    QFETCH(int, keep);
    QFETCH(int, flip);
    QTemporaryDir folder;
    const StudentJournal journal(folder.filePath(u"journal.dat"_s));
    QVERIFY(journal.write(sample()));
    QFile file(journal.path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (keep >= 0)
        bytes.truncate(keep);
    if (flip >= 0)
        bytes[flip] = char(~bytes.at(flip));
    // Emptied first, so that a shorter content leaves no tail of the old one behind.
    file.resize(0);
    file.write(bytes);
    file.close();
    QVERIFY(!journal.read());
}

void tst_StudentJournal::journalThatCannotBeTakenUpGivesNothing_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("test");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("takenUp");

    const JournalRecord kept = sample();
    // Goes through the same rewriting with nothing changed. It shows that the other rows are
    // refused for their content and not because the file was rewritten.
    QTest::newRow("as written") << kept.name << kept.test << 3 << true;
    QTest::newRow("earlier version") << kept.name << kept.test << 1 << false;
    QTest::newRow("later version") << kept.name << kept.test << 4 << false;
    QTest::newRow("no name") << QByteArray() << kept.test << 3 << false;
    QTest::newRow("no test") << kept.name << QByteArray() << 3 << false;
}

// Each journal passes its checksum: what refuses it is what it holds.
void tst_StudentJournal::journalThatCannotBeTakenUpGivesNothing()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, test);
    QFETCH(int, version);
    QFETCH(bool, takenUp);

    QTemporaryDir folder;
    const StudentJournal journal(folder.filePath(u"journal.dat"_s));
    JournalRecord record = sample();
    record.name = name;
    record.test = test;
    QVERIFY(journal.write(record));

    QFile file(journal.path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    constexpr qsizetype checksumSize = 32; // SHA-256
    // The checksum stands at the end. It is taken off here and computed anew below, once the
    // version has been changed.
    QByteArray content = file.readAll().chopped(checksumSize);
    // The version follows the four bytes of the magic number, as 16 bits, most significant first.
    content[4] = char(version >> 8);
    // Version 3 is written as 00 03.
    content[5] = char(version);
    file.resize(0);
    file.write(content + QCryptographicHash::hash(content, QCryptographicHash::Sha256));
    file.close();

    QCOMPARE(journal.read().has_value(), takenUp);
}

void tst_StudentJournal::failedWriteIsReported()
{
    QTemporaryDir folder;
    QFile blocker(folder.filePath(u"plain file"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The journal's folder would have to be where a plain file already stands, so neither the
    // folder nor the journal can be created.
    const StudentJournal journal(folder.filePath(u"plain file/journal.dat"_s));
    QVERIFY(!journal.write(sample()));
    QVERIFY(!journal.read());
}

void tst_StudentJournal::alteredJournalIsKeptAside()
{
    QTemporaryDir folder;
    const StudentJournal journal(folder.filePath(u"journal.dat"_s));
    QVERIFY(journal.write(sample()));
    QFile file(journal.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // The limit of 5400 seconds, then the 17 left: zeroing the limit would take it away.
    const qsizetype limit = bytes.indexOf(QByteArray::fromHex("15180011"));
    // indexOf gives -1 when the bytes are not found; without this check the lines below would
    // write at a wrong place.
    QVERIFY(limit > 0);
    bytes[limit] = 0;
    bytes[limit + 1] = 0;
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    QString keptAside;
    // The length is unchanged, so it is the checksum that no longer fits. The file is moved and
    // not deleted, and its new path comes back through the argument.
    QVERIFY(!journal.read(&keptAside));
    QVERIFY(!QFile::exists(journal.path()));
    QFile aside(keptAside);
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), bytes);
}

void tst_StudentJournal::writeToAFullDiskKeepsTheEarlierRecord_data()
{
    QTest::addColumn<bool>("fullFileSystem");
    QTest::newRow("size limit") << false;
    QTest::newRow("full file system") << true;
}

void tst_StudentJournal::writeToAFullDiskKeepsTheEarlierRecord()
{
    QFETCH(bool, fullFileSystem);
    QTemporaryDir folder;
    const FullFileSystem disk;
    // Mounting may be refused on the machine that runs the tests; the row is then skipped with the
    // reason given. The size-limit row needs no mount.
    if (fullFileSystem && !disk.isMounted())
        QSKIP(qPrintable(disk.refusal()));
    const StudentJournal journal((fullFileSystem ? disk.path() : folder.path()) + u"/journal.dat"_s);
    JournalRecord earlier = sample();
    // Twenty bytes of test tell the earlier record from the later one, which has 316.
    earlier.test.truncate(20);
    QVERIFY(journal.write(earlier));

    bool written;
    if (fullFileSystem) {
        QVERIFY(disk.fill());
        written = journal.write(sample());
    } else {
        // The limit holds within this block, after the earlier record has been written and before
        // the journal is read back.
        const FileSizeLimit limit(100);
        written = journal.write(sample());
    }
    QVERIFY(!written);
    // The failed write must not have touched the earlier file, so it still reads and holds the
    // 20-byte test.
    const std::optional<JournalRecord> kept = journal.read();
    QVERIFY(kept);
    QCOMPARE(kept->test, earlier.test);
}

QTEST_GUILESS_MAIN(tst_StudentJournal)
#include "tst_studentjournal.moc"
