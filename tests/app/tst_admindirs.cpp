/*
 * Runs the administrator window against a temporary home folder and checks where its tests and
 * results directories come from and where they are written. Each test creates TemporaryUserFolders
 * before the window, so start-up reads the temporary settings, and the folders outlive the window
 * because locals are destroyed in reverse order. A whenShown handler, registered before an action
 * is triggered, operates the directories dialog, while ScriptedDialogs holds queued answers and
 * records messages. The outcome is read back with stored(), from the disk, or by opening the
 * dialog or the journal a second time.
 */
#include "DirectoryEdit.h"
#include "JournalModel.h"
#include "JournalWindow.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "TemporaryUserFolders.h"
#include "UGenOzmel.h"
#include "UNastr.h"
#include "UozmelAdmin.h"
#include "WhenShown.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Both values as plain text. A key missing from the file gives an empty string, so comparing it
// with a real path fails.
struct StoredDirs
{
    QString tests;
    QString results;
};

// What the settings file holds now, read past the program's own store.
StoredDirs stored(const TemporaryUserFolders &folders)
{
    // Opening by path and format, not by organisation and application name, also checks that the
    // program wrote to this very file.
    const QSettings file(folders.settingsFile(), QSettings::IniFormat);
    return { file.value(u"Dir_Tests"_s).toString(), file.value(u"Dir_TstResults"_s).toString() };
}

// Searches all the window's descendants by object name and gives null when none matches. The
// callers trigger the result directly, so the name must be one the window has set.
QAction *command(TFTestAdmin &window, const QString &name)
{
    return window.findChild<QAction *>(name);
}

} // namespace

// The main window's tests and results directories: read at start, written on every close request
// and after the directories dialog.
class tst_AdminDirs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Several tests close the only visible window, and by default Qt asks the application to quit
    // when the last one closes.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void firstStartCreatesTheDefaultsAndWritesNothing();
    void storedDirectoriesAreApplied();
    void closeRequestWritesTheDirectories_data();
    void closeRequestWritesTheDirectories();
    void dialogOkAppliesAndWrites();
    void dialogCancelWritesThemUnchanged();
    void failedWriteIsReported();
    void journalFollowsTheResultsDirectory();
    void journalKeepsItsRegradingForTheNextOpening();
};

void tst_AdminDirs::firstStartCreatesTheDefaultsAndWritesNothing()
{
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());

    // Construction alone is tested. The window is never closed here, because a close request
    // writes the settings file and the last check needs it absent.
    const TFTestAdmin window;

    QVERIFY(QFileInfo(folders.documents() + u"/Ozmel/Tests"_s).isDir());
    QVERIFY(QFileInfo(folders.documents() + u"/Ozmel/Results"_s).isDir());
    QVERIFY(!QFileInfo::exists(folders.settingsFile()));
}

void tst_AdminDirs::storedDirectoriesAreApplied()
{
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());
    const QString tests = folders.home() + u"/Школа/Тесты"_s;
    const QString results = folders.home() + u"/Школа/Результаты"_s;
    // The test does not create these two folders itself, so the isDir checks below depend on the
    // program doing it. The Cyrillic names also send non-ASCII paths through the settings file.
    Settings().writeDirs(tests, results);
    ScriptedDialogs dialogs;

    TFTestAdmin window;

    QVERIFY(QFileInfo(tests).isDir());
    QVERIFY(QFileInfo(results).isDir());
    // The defaults lie under the documents folder, so its absence shows that neither was created
    // once other directories were stored.
    QVERIFY(!QFileInfo::exists(folders.documents()));
    // The handler has to close the dialog itself: trigger() returns only after that, which is also
    // why capturing locals by reference works.
    whenShown<TFNastr>([&](TFNastr &dialog) {
        QCOMPARE(dialog.DE1->text(), tests);
        QCOMPARE(dialog.DE2->text(), results);
        dialog.reject();
    });
    command(window, u"Ac_Nastr"_s)->trigger();
}

void tst_AdminDirs::closeRequestWritesTheDirectories_data()
{
    // Both rows expect the same stored values; the flag only selects the route by which the window
    // is closed.
    QTest::addColumn<bool>("endOfWork");

    QTest::newRow("close box") << false;
    QTest::newRow("Завершить работу") << true;
}

void tst_AdminDirs::closeRequestWritesTheDirectories()
{
    QFETCH(bool, endOfWork);
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());
    TFTestAdmin window;
    window.show();

    if (endOfWork)
        window.findChild<QAction *>(u"N3"_s)->trigger();
    else
        window.close();

    QVERIFY(!window.isVisible());
    const StoredDirs dirs = stored(folders);
    // On this route the defaults keep their trailing separator, unlike after OK in the dialog.
    QCOMPARE(dirs.tests, Settings::defaultTestsDir());
    QCOMPARE(dirs.results, Settings::defaultResultsDir());
}

void tst_AdminDirs::dialogOkAppliesAndWrites()
{
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());
    const QString tests = folders.home() + u"/Мои тесты"_s;
    ScriptedDialogs dialogs;
    // Queued in advance for a message raised while OK is handled. The test never creates the tests
    // folder, yet it must exist afterwards.
    dialogs.answerMessage(Dialogs::Yes);
    TFTestAdmin window;

    whenShown<TFNastr>([&](TFNastr &dialog) {
        QCOMPARE(dialog.DE1->text(), Settings::defaultTestsDir());
        // The added slash must not survive: "/Мои тесты/" is typed, "/Мои тесты" is stored.
        dialog.DE1->setText(tests + u'/');
        dialog.BitBtn1->click();
    });
    command(window, u"Ac_Nastr"_s)->trigger();

    QVERIFY(QFileInfo(tests).isDir());
    const StoredDirs dirs = stored(folders);
    QCOMPARE(dirs.tests, tests);
    // The results box was not touched, yet OK removes the trailing separator there too, so
    // ".../Results/" is stored as ".../Results".
    QCOMPARE(dirs.results, Settings::defaultResultsDir().chopped(1));

    // The second opening shows what the running window now uses, so the change applies without a
    // restart.
    whenShown<TFNastr>([&](TFNastr &dialog) {
        QCOMPARE(dialog.DE1->text(), tests);
        dialog.reject();
    });
    command(window, u"Ac_Nastr"_s)->trigger();
}

void tst_AdminDirs::dialogCancelWritesThemUnchanged()
{
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());
    ScriptedDialogs dialogs;
    TFTestAdmin window;

    whenShown<TFNastr>([&](TFNastr &dialog) {
        // Both boxes are changed first; only then do the old values in the file prove that Escape
        // dropped the edits.
        dialog.DE1->setText(folders.home());
        dialog.DE2->setText(folders.home());
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    command(window, u"Ac_Nastr"_s)->trigger();

    const StoredDirs dirs = stored(folders);
    // Start-up writes nothing, so these values come from the cancelled dialog. They still end with
    // the separator, because the OK handling did not run.
    QCOMPARE(dirs.tests, Settings::defaultTestsDir());
    QCOMPARE(dirs.results, Settings::defaultResultsDir());
}

void tst_AdminDirs::failedWriteIsReported()
{
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());
    // A file where the settings folder belongs: nobody, not even the superuser, can write there.
    QVERIFY(QDir().mkpath(folders.home() + u"/.config"_s));
    QFile blocker(folders.home() + u"/.config/tez"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedDialogs dialogs;
    dialogs.answerMessage(Dialogs::Ok);
    TFTestAdmin window;
    window.show();

    window.close();

    QVERIFY(!window.isVisible());
    // One message only, and the window is already hidden: a failed write is reported but does not
    // stop the closing.
    QCOMPARE(dialogs.messages().size(), 1);
    const Dialogs::Message error = dialogs.messages().constFirst();
    QCOMPARE(error.caption, u"Ошибка"_s);
    QCOMPARE(error.icon, Dialogs::Icon::Error);
    QCOMPARE(error.text,
        u"Не могу записать настройки в файл\r%1\rВыбранные каталоги действуют только до конца работы программы."_s
            .arg(folders.settingsFile()));
}

void tst_AdminDirs::journalFollowsTheResultsDirectory()
{
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());
    const QString results = folders.home() + u"/Другие результаты"_s;
    // Created beforehand so that OK finds an existing folder; this test queues no answer for a
    // message.
    QVERIFY(QDir().mkpath(results));
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    command(window, u"journalAction"_s)->trigger();
    QCOMPARE(window.findChildren<JournalWindow *>().size(), 1);
    // The folder must be absent at first, or finding it later would prove nothing.
    QVERIFY(!window.findChild<JournalWindow *>()->resultFolders().contains(results));

    whenShown<TFNastr>([&](TFNastr &dialog) {
        dialog.DE2->setText(results);
        dialog.BitBtn1->click();
    });
    command(window, u"Ac_Nastr"_s)->trigger();
    const QList<JournalWindow *> journals = window.findChildren<JournalWindow *>();
    QCOMPARE(journals.size(), 1);
    QVERIFY(journals.first()->isVisible());
    // value(0) gives an empty string for an empty list, so a missing folder fails the comparison
    // instead of reading past the end.
    QCOMPARE(journals.first()->resultFolders().value(0), results);
    journals.first()->close();
}

void tst_AdminDirs::journalKeepsItsRegradingForTheNextOpening()
{
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());
    TozmTest test;
    test.setTestName("Algebra");
    TQuest &quest = test.GetQuest(test.AddQuest());
    quest.SetText("2 + 2 =");
    // In the test file variant 0, "4", is worth 1 point and variant 1, "5", is worth 0.
    quest.AddAnswer("4", 1);
    quest.AddAnswer("5", 0);
    const QString testFile = folders.home() + u"/Algebra.ozt"_s;
    QCOMPARE(test.SaveToFile(testFile), rcOk);
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    // The student's copy gives the wrong variant the point.
    test.setStudName("Ivanov");
    // Variant 1 now earns 1 point in the result but 0 in the test file saved above, and it is the
    // chosen one. The two gradings therefore disagree, which is the single mismatch counted at the
    // end.
    test.GetQuest(0).SetPoints(1, 1);
    test.GetQuest(0).SetChosen(1);
    // Saved only after the window exists, because its start-up creates the default results
    // directory.
    QCOMPARE(test.SaveToFile(Settings::defaultResultsDir() + u"Ivanov.ozr"_s), rcOk);
    command(window, u"journalAction"_s)->trigger();
    // QPointer turns null when the window is deleted, so the wait after close() can tell
    // destruction from mere hiding. The row count is polled because the journal may fill after it
    // opens.
    QPointer<JournalWindow> journal = window.findChild<JournalWindow *>();
    QTRY_COMPARE(journal->model()->rowCount(), 1);
    dialogs.answerFile(testFile);
    journal->findChild<QAction *>(u"regradeAction"_s)->trigger();
    QVERIFY(dialogs.allAnswersUsed());
    QVERIFY(journal->model()->outcome(0));
    journal->close();
    QTRY_VERIFY(!journal);

    // Asked nothing on closing; opened again, the marks are there.
    QVERIFY(dialogs.messages().isEmpty());
    // The first journal window is gone, so the outcome found in this new one must have been kept
    // outside it.
    command(window, u"journalAction"_s)->trigger();
    journal = window.findChild<JournalWindow *>();
    QTRY_COMPARE(journal->model()->rowCount(), 1);
    QVERIFY(journal->model()->outcome(0));
    QVERIFY(!journal->model()->outcome(0)->matches());
    QVERIFY(!journal->table()->isColumnHidden(JournalModel::MatchColumn));
    QTRY_VERIFY(journal->findChild<QLabel *>(u"status"_s)->text().contains(u"не совпадают с тестом: 1"_s));
    journal->close();
}

// The test class is declared in a .cpp file, so the moc output included below has to supply its
// meta-object, from which QTest takes the slots to run.
QTEST_MAIN(tst_AdminDirs)

#include "tst_admindirs.moc"
