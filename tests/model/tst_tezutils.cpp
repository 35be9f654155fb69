/*
 * Data-driven checks of three free helpers: creating a directory path, stripping separators from a
 * part of a name, and taking the smaller of two 32-bit integers. Each _data slot fills a table,
 * and Qt Test runs the slot of the same base name once per row, so the column names and types must
 * agree in both.
 */
#include "tezUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_TezUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createDirPath_data();
    void createDirPath();
    void cleanNamePart_data();
    void cleanNamePart();
    void minInt_data();
    void minInt();
};

void tst_TezUtils::createDirPath_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("result");
    QTest::newRow("existing") << u"."_s << true;
    QTest::newRow("new levels, final slash") << u"Tests/Group 1/"_s << true;
    QTest::newRow("new levels") << u"a/b/c"_s << true;
    QTest::newRow("under a file") << u"file/sub"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_TezUtils::createDirPath()
{
    QFETCH(QString, relativePath);
    QFETCH(bool, result);
    QTemporaryDir root;
    // A plain file in the root lets the row "file/sub" ask for a directory beneath something that
    // is not one.
    QFile file(root.filePath(u"file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The empty row has to arrive as an empty path; joined to the root it would name an existing
    // directory.
    const QString path = relativePath.isEmpty() ? QString() : root.filePath(relativePath);
    QCOMPARE(CreateDirPath(path), result);
    QCOMPARE(QFileInfo(path).isDir(), result);
    // A refused empty path must also create nothing, so the root still holds just the file made
    // above.
    if (relativePath.isEmpty())
        QCOMPARE(
            QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList { u"file"_s });
}

void tst_TezUtils::cleanNamePart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("initials") << u"Ivanov I.I."_s << u"Ivanov II"_s;
    QTest::newRow("slash") << u"Test 1/2"_s << u"Test 12"_s;
    QTest::newRow("only separators") << u"./\\.//"_s << QString();
    QTest::newRow("blanks and hyphens kept") << u"Петров-Водкин П. П."_s << u"Петров-Водкин П П"_s;
}

void tst_TezUtils::cleanNamePart()
{
    QFETCH(QString, text);
    QTEST(CleanNamePart(text), "cleaned");
}

void tst_TezUtils::minInt_data()
{
    QTest::addColumn<qint32>("a");
    QTest::addColumn<qint32>("b");
    QTest::addColumn<qint32>("smaller");
    QTest::newRow("equal") << 7 << 7 << 7;
    QTest::newRow("b smaller") << 3 << -2 << -2;
    // The two ends of the qint32 range: a minimum worked out from a - b would overflow here.
    QTest::newRow("a smaller") << qint32(-0x7FFFFFFF - 1) << 0x7FFFFFFF << qint32(-0x7FFFFFFF - 1);
}

void tst_TezUtils::minInt()
{
    QFETCH(qint32, a);
    QFETCH(qint32, b);
    QTEST(MinInt(a, b), "smaller");
}

QTEST_GUILESS_MAIN(tst_TezUtils)
#include "tst_tezutils.moc"
