/*
 * Checks the Russian messages shown when a test file cannot be created, opened or written. The
 * table feeds reasons straight into the message function; the last test provokes real failures and
 * looks at the exception that carries both texts.
 */
#include "FileFailure.h"
#include "UGenOzmel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace Qt::StringLiterals;

class tst_FileFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messageNamesThePathAndTheReason_data();
    void messageNamesThePathAndTheReason();
    void aFileThatCannotBeCreatedOrOpenedSaysWhyInRussian();
};

void tst_FileFailure::messageNamesThePathAndTheReason_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");

    // The reason is asked from the system by error code, so the row holds whatever wording the
    // platform uses for it. The action travels as an int and is cast back in the test.
    QTest::newRow("full disk") << int(FileAction::WriteTest) << qt_error_string(ENOSPC)
                               << u"Не могу записать тест в файл «/t/a.ozt»: нет места на устройстве"_s;
    QTest::newRow("no permission") << int(FileAction::Create) << qt_error_string(EACCES)
                                   << u"Не могу создать файл «/t/a.ozt»: нет прав доступа"_s;
    // A reason without a translation is passed on word for word after the colon.
    QTest::newRow("a reason not known here") << int(FileAction::Open) << u"Existing file is locked"_s
                                             << u"Не могу открыть файл «/t/a.ozt»: Existing file is locked"_s;
    // This text says nothing useful, so the message ends after the file name, without a colon.
    QTest::newRow("no reason") << int(FileAction::WriteTest) << u"Unknown error"_s
                               << u"Не могу записать тест в файл «/t/a.ozt»"_s;
}

void tst_FileFailure::messageNamesThePathAndTheReason()
{
    QFETCH(int, action);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    QCOMPARE(fileFailureMessage(FileAction(action), u"/t/a.ozt"_s, reason), message);
}

void tst_FileFailure::aFileThatCannotBeCreatedOrOpenedSaysWhyInRussian()
{
    QTemporaryDir dir;
    // The subfolder is never made, so both creating and opening fail with the same cause. Its
    // Cyrillic name also shows that what() holds the path as UTF-8.
    const QString missing = dir.filePath(u"нет/test.ozt"_s);
    TozmTest test;
    try {
        test.SaveToFile(missing);
        QFAIL("no error raised");
    } catch (const TestFileError &error) {
        // The exception keeps two texts: what() in English without the cause, message() in Russian
        // with it.
        QCOMPARE(QString::fromUtf8(error.what()), u"Cannot create file "_s + missing);
        QCOMPARE(error.message(), u"Не могу создать файл «%1»: нет такого файла или каталога"_s.arg(missing));
    }
    try {
        test.LoadFromFile(missing);
        QFAIL("no error raised");
    } catch (const TestFileError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), u"Cannot open file "_s + missing);
        QCOMPARE(error.message(), u"Не могу открыть файл «%1»: нет такого файла или каталога"_s.arg(missing));
    }
}

QTEST_MAIN(tst_FileFailure)
#include "tst_filefailure.moc"
