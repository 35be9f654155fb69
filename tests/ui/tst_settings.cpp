/*
 * Checks that directories, font and web port are stored for the right program and read back, and
 * that defaults stand in where nothing usable is stored. Each test body makes its
 * TemporaryUserFolders before the first Settings object, because the expected paths and files lie
 * in those folders. Values are written through one object and read through another, or straight
 * through QSettings, so the stored names and text are checked too.
 */
#include "Settings.h"
#include "TemporaryUserFolders.h"

#include <QFileInfo>
#include <QSettings>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_Settings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRunGivesDefaultsInDocuments();
    void writtenDirsAreReadBackUnderTheirNames();
    void anotherProgramKeepsItsOwnFile();
    void webPortIsAValidPortOr8080_data();
    void webPortIsAValidPortOr8080();
};

void tst_Settings::firstRunGivesDefaultsInDocuments()
{
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());

    const Settings settings;

    QCOMPARE(settings.testsDir(), folders.documents() + u"/Ozmel/Tests/"_s);
    QCOMPARE(settings.resultsDir(), folders.documents() + u"/Ozmel/Results/"_s);
    QVERIFY2(!QFileInfo::exists(folders.settingsFile()), "reading the settings must write nothing");
}

void tst_Settings::writtenDirsAreReadBackUnderTheirNames()
{
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());

    // This temporary object is gone at the end of the statement, so the one below cannot answer
    // from its members.
    Settings().writeDirs(u"/srv/Тесты"_s, u"/srv/Результаты"_s);

    const Settings settings;
    QCOMPARE(settings.testsDir(), u"/srv/Тесты"_s);
    QCOMPARE(settings.resultsDir(), u"/srv/Результаты"_s);
    // Other programs of the system read these values by name, as text.
    const QSettings file(folders.settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(u"Dir_Tests"_s).toString(), u"/srv/Тесты"_s);
    QCOMPARE(file.value(u"Dir_TstResults"_s).toString(), u"/srv/Результаты"_s);
}

void tst_Settings::anotherProgramKeepsItsOwnFile()
{
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());

    Settings::useApplication(u"ozmel-student"_s);
    // Results are only collected here. A failing check returns at once, and would leave the other
    // program name in force for later tests.
    const bool written = Settings().writeFont(u"fv_"_s, StoredFont());
    const QString location = Settings().location();
    Settings::useApplication(u"ozmel"_s);

    QVERIFY(written);
    QCOMPARE(QFileInfo(location).fileName(), u"ozmel-student.conf"_s);
    QVERIFY2(!QFileInfo::exists(folders.settingsFile()), "the teacher's settings must stay untouched");
}

void tst_Settings::webPortIsAValidPortOr8080_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("port");
    // An invalid QVariant means that the test body writes nothing.
    QTest::newRow("missing") << QVariant() << 8080;
    QTest::newRow("18081") << QVariant(u"18081"_s) << 18081;
    QTest::newRow("65535") << QVariant(u"65535"_s) << 65535;
    QTest::newRow("0") << QVariant(u"0"_s) << 8080;
    // One above the quint16 range: a plain cast would turn it into 0.
    QTest::newRow("65536") << QVariant(u"65536"_s) << 8080;
    QTest::newRow("not a number") << QVariant(u"порт"_s) << 8080;
}

void tst_Settings::webPortIsAValidPortOr8080()
{
    QFETCH(QVariant, stored);
    QFETCH(int, port);
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());
    if (stored.isValid()) {
        // The block ends the QSettings object, which flushes the value before Settings reads it.
        QSettings store(u"tez"_s, u"ozmel"_s);
        store.setValue(u"WebPort"_s, stored);
    }
    QCOMPARE(int(Settings().webPort()), port);
    // In the fallback rows this replaces the unusable text with "8080".
    QVERIFY(Settings().writeWebPort(quint16(port)));
    QCOMPARE(QSettings(u"tez"_s, u"ozmel"_s).value(u"WebPort"_s).toString(), QString::number(port));
}

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_Settings)

#include "tst_settings.moc"
