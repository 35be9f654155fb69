/*
 * Plants index files of several kinds, lets the loader scan a folder with them and looks at which
 * student the journal then shows. The result file says Иванов while a planted record says someone
 * else, so the name tells whether the index was believed or the file was read. The slots share one
 * index path in m_dir, so each has to remove the index left by the one before. An index opened to
 * plant a record is closed again before the loader or a second index opens the same file.
 */
#include "ClassResults.h"
#include "JournalModel.h"
#include "RecordCodec.h"
#include "ResultIndex.h"
#include "ResultsReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ClassResults;

// The journal's index of the records it has read: believed only where a file is the one read, and
// made anew when it is not an index of this program.
class tst_ResultIndex : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString indexPath() const { return m_dir.filePath(u"index.sqlite"_s); }

    // The students the journal shows for the folder, read with the index.
    QList<QByteArray> studentsShown(const QString &folder)
    {
        JournalModel model;
        ResultsLoader loader({ folder }, indexPath());
        connect(&loader, &ResultsLoader::recordsRead, &model, &JournalModel::addRecords);
        // The spy has to exist before the scan is asked for, or a quick scan could finish unseen.
        QSignalSpy finished(&loader, &ResultsLoader::scanFinished);
        loader.requestScan();
        // A scan that does not end in 10 seconds gives an empty list, which fails the comparison
        // in the caller, as each of them expects one student.
        if (!finished.wait(10000))
            return {};
        QList<QByteArray> students;
        for (int row = 0; row < model.rowCount(); ++row)
            students.append(model.record(row).studName);
        return students;
    }

    void removeIndex() const
    {
        // SQLite can keep a write-ahead log and a shared-memory file beside the database. Left
        // behind, they could be taken for part of the next index made under this name. Files that
        // do not exist are passed over.
        for (const QString &suffix : { u""_s, u"-wal"_s, u"-shm"_s })
            QFile::remove(indexPath() + suffix);
    }

    // A folder with one result, and no index yet.
    QString startWithIvanov(const QTemporaryDir &folder) const
    {
        // Returns the path of the saved file; the callers take an empty one as a failure to save.
        removeIndex();
        return save(folder.filePath(u"Иванов-Алгебра.ozr"_s), u"Алгебра"_s, u"Иванов"_s, algebra(0, 0, 1));
    }

private Q_SLOTS:
    void believedOnlyWhereTheFileIsTheOneRead_data()
    {
        // The three changes are added to the stamp kept in the index, not to the file, so the file
        // looks changed by the opposite amount.
        QTest::addColumn<qint64>("sizeChange");
        QTest::addColumn<qint64>("modifiedChange");
        QTest::addColumn<qint64>("metadataChange");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<bool>("sameBytes");
        QTest::addColumn<bool>("believed");

        // The digest is of other bytes here, and the record is believed all the same: a settled,
        // equal stamp is enough without comparing contents.
        QTest::newRow("unchanged") << 0LL << 0LL << 0LL << true << false << true;
        QTest::newRow("other size") << 1LL << 0LL << 0LL << true << false << false;
        QTest::newRow("modified since") << 0LL << -1000LL << 0LL << true << false << false;
        // Put back with its old modification time, as a copy that keeps times does.
        QTest::newRow("replaced, modification time kept") << 0LL << 0LL << -1000LL << true << false << false;
        // Read again, its bytes are the ones the record was made of.
        QTest::newRow("touched, the same bytes") << 0LL << -1000LL << -1000LL << true << true << true;
        // Read just after it was written: it might be written again within the same tick.
        QTest::newRow("too fresh, the same bytes") << 0LL << 0LL << 0LL << false << true << true;
        // The stamp is equal but was taken too early to be relied on, so the digest decides, and
        // it differs.
        QTest::newRow("too fresh, replaced within the tick") << 0LL << 0LL << 0LL << false << false << false;
    }

    void believedOnlyWhereTheFileIsTheOneRead()
    {
        QFETCH(qint64, sizeChange);
        QFETCH(qint64, modifiedChange);
        QFETCH(qint64, metadataChange);
        QFETCH(bool, settled);
        QFETCH(bool, sameBytes);
        QFETCH(bool, believed);

        QTemporaryDir folder;
        const QString path = startWithIvanov(folder);
        QVERIFY(!path.isEmpty());
        const QFileInfo file(path);
        FileStamp stamp = FileStamp::of(file, file.lastModified());
        // Taken before the changes are added, so the time of reading is counted from the file's
        // real last change, whichever of the two times is later.
        const qint64 lastChange = std::max(stamp.modified, stamp.changed);
        stamp.size += sizeChange;
        stamp.modified += modifiedChange;
        stamp.changed += metadataChange;
        QFile bytes(path);
        QVERIFY(bytes.open(QIODevice::ReadOnly));
        const QByteArray digest = digestOf(sameBytes ? bytes.readAll() : QByteArray("other bytes"));
        // What the index holds under the file: a record of someone else, so it shows when believed.
        TozmTest other;
        fill(other, u"Алгебра"_s, u"Подставной"_s, algebra(0, 0, 1));
        // Exactly SettleMs after the last change already counts as settled; 10 ms after it does
        // not.
        const qint64 readAt = lastChange + (settled ? IndexEntry::SettleMs : 10);
        {
            // The block closes this index before the loader opens the same file.
            ResultIndex index(indexPath());
            QVERIFY(index.isOpen());
            index.store({ { folder.path(), path, { stamp, readAt, digest, {} }, recordOf(other) } });
        }

        QCOMPARE(studentsShown(folder.path()),
            QList<QByteArray> { *toCp1251(believed ? u"Подставной"_s : u"Иванов"_s) });
    }

    void notAnIndexOfOursIsMadeAnew_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("not a database") << QByteArray("garbage");
        QTest::newRow("another program's database") << QByteArray("foreign");
        QTest::newRow("an index of another version") << QByteArray("version");
        QTest::newRow("cut short") << QByteArray("truncated");
    }

    void notAnIndexOfOursIsMadeAnew()
    {
        QFETCH(QByteArray, kind);
        QTemporaryDir folder;
        const QString path = startWithIvanov(folder);
        QVERIFY(!path.isEmpty());
        if (kind == "garbage" || kind == "truncated") {
            // A scan makes a real index first, so the cut leaves a file that still starts as a
            // proper database but has lost its second half.
            if (kind == "truncated")
                QCOMPARE(studentsShown(folder.path()), QList<QByteArray> { *toCp1251(u"Иванов"_s) });
            QFile file(indexPath());
            // ReadWrite creates the file when there is none, as for the garbage, and keeps the
            // contents that are to be cut; WriteOnly would empty it.
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (kind == "garbage")
                file.write(QByteArray(8192, 'x'));
            else
                QVERIFY(file.resize(file.size() / 2));
        } else {
            QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
            database.setDatabaseName(indexPath());
            QVERIFY(database.open());
            QSqlQuery query(database);
            QVERIFY(query.exec(u"CREATE TABLE results (path TEXT, student TEXT)"_s));
            // The row names the very file in the folder under another student, so trusting this
            // table would show the wrong name.
            QVERIFY(query.exec(u"INSERT INTO results VALUES ('%1', 'Подставной')"_s.arg(path)));
            if (kind == "version")
                QVERIFY(query.exec(u"PRAGMA application_id = %1"_s.arg(0x4F7A4A78)));
            // The query lets go of its statement before the connection is closed.
            query.finish();
            database.close();
        }
        // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, so this
        // stands after the block that holds them. For the other kinds there is no such connection
        // and nothing happens.
        QSqlDatabase::removeDatabase(u"foreign"_s);

        QCOMPARE(studentsShown(folder.path()), QList<QByteArray> { *toCp1251(u"Иванов"_s) });
        // Showing the right student is not enough, since the file could be read with no index at
        // all. The index must open again and hold the entry the scan stored.
        ResultIndex index(indexPath());
        QVERIFY(index.isOpen());
        QVERIFY(index.entriesOf(folder.path()).contains(path));
    }

    void recordsComeBackAsTheyWereRead()
    {
        // Every part of a record goes through the index: names, figures, texts, points, pictures.
        QTemporaryDir folder;
        // The unanswered question and the negative points below check that signs survive the index
        // too.
        QList<Question> questions = repeatedStems(0, 1, 0, -1);
        questions[0].variants[0].second = -7;
        const QString path
            = save(folder.filePath(u"Иванов-Природа.ozr"_s), u"Природа"_s, u"Иванов"_s, questions);
        QVERIFY(!path.isEmpty());
        const QFileInfo file(path);
        // The expected values are those read from the file, so the comparison covers the index
        // alone and not the saving of the file.
        const ResultRecord read = readResultFile(path, file.lastModified());
        removeIndex();
        {
            ResultIndex index(indexPath());
            index.store({ { folder.path(), path,
                { FileStamp::of(file, file.lastModified()),
                    file.lastModified().toMSecsSinceEpoch() + IndexEntry::SettleMs, {}, {} },
                read } });
        }
        // A second object reads the entry, so only what reached the disk can come back. It has to
        // stay open while its texts() are used for decoding.
        ResultIndex index(indexPath());
        const IndexEntry entry = index.entriesOf(folder.path()).value(path);
        const std::optional<ResultRecord> decoded = decodeRecord(entry.record, index.texts());
        QVERIFY(decoded);
        QCOMPARE(decoded->studName, read.studName);
        QCOMPARE(decoded->testName, read.testName);
        QCOMPARE(decoded->figures.score, read.figures.score);
        QCOMPARE(decoded->figures.maxScore, read.figures.maxScore);
        QCOMPARE(decoded->figures.correct, read.figures.correct);
        QCOMPARE(decoded->figures.answered, read.figures.answered);
        // A different size ends the slot here, before at() could run past the end of the shorter
        // list.
        QCOMPARE(decoded->questions.size(), read.questions.size());
        for (qsizetype question = 0; question < read.questions.size(); ++question) {
            const RecordedQuestion &ours = decoded->questions.at(question);
            const RecordedQuestion &theirs = read.questions.at(question);
            QCOMPARE(ours.text, theirs.text);
            QCOMPARE(ours.answers, theirs.answers);
            QCOMPARE(ours.points, theirs.points);
            QCOMPARE(ours.chosen, theirs.chosen);
            QCOMPARE(ours.maxPoints, theirs.maxPoints);
            QCOMPARE(ours.picture, theirs.picture);
        }
        // A record cut short is no record.
        QVERIFY(!decodeRecord(QByteArrayView(entry.record).chopped(1), index.texts()));
    }
};

QTEST_GUILESS_MAIN(tst_ResultIndex)
#include "tst_resultindex.moc"
