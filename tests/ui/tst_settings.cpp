#include "Settings.h"
#include "TemporaryUserFolders.h"

#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_Settings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRunGivesDefaultsInDocuments();
    void writtenDirsAreReadBackUnderTheirNames();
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

    Settings().writeDirs(u"/srv/Тесты"_s, u"/srv/Результаты"_s);

    const Settings settings;
    QCOMPARE(settings.testsDir(), u"/srv/Тесты"_s);
    QCOMPARE(settings.resultsDir(), u"/srv/Результаты"_s);
    // Other programs of the system read these values by name, as text.
    const QSettings file(folders.settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value(u"Dir_Tests"_s).toString(), u"/srv/Тесты"_s);
    QCOMPARE(file.value(u"Dir_TstResults"_s).toString(), u"/srv/Результаты"_s);
}

QTEST_GUILESS_MAIN(tst_Settings)

#include "tst_settings.moc"
