/*
 * Checks the backup copy made of a result that could not be saved where it was wanted. Each test
 * redirects the user's folders to temporary ones, fills a small result and asks for a copy under
 * the wanted path. Only the file name of that path is used; the copy goes into a fixed folder
 * below the documents, gets a number when its name is taken, and is read back to prove its
 * content. On success the result takes over the new path, on failure it keeps the old one.
 */
#include "ResultRecovery.h"
#include "TemporaryUserFolders.h"
#include "UGenOzmel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One answered question is enough to see whether answers survive. The second variant is chosen
// because index 1 cannot be confused with an unanswered question (-1) or with a zeroed field.
void fillResult(TozmTest &result)
{
    result.setTestName("Test");
    result.setStudName("Student");
    TQuest &quest = result.GetQuest(result.AddQuest());
    quest.AddAnswer("yes", 1);
    quest.AddAnswer("no", 0);
    quest.SetChosen(1);
}

} // namespace

class tst_ResultRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderIsInTheDocuments();
    void copyKeepsTheFileNameAndTheAnswers();
    void copyOfATakenNameGetsANumber();
    void copyIsNotWrittenThroughADanglingLink();
    void copyThatCannotBeWrittenGivesNoPath();
};

void tst_ResultRecovery::folderIsInTheDocuments()
{
    TemporaryUserFolders folders;
    // The folder path ends with a slash, so the other tests append file names to it directly.
    QCOMPARE(resultRecoveryDir(), folders.documents() + u"/Ozmel/Резервные результаты/"_s);
}

void tst_ResultRecovery::copyKeepsTheFileNameAndTheAnswers()
{
    TemporaryUserFolders folders;
    TozmTest result;
    fillResult(result);

    // The folder in this path does not exist and is not needed: just the last part,
    // Student-Test.ozr, goes into the copy's path.
    const QString path = saveResultRecoveryCopy(result, u"/nowhere/Результаты/Student-Test.ozr"_s);
    QCOMPARE(path, resultRecoveryDir() + u"Student-Test.ozr"_s);
    // Saving the copy also makes it the result's current file.
    QCOMPARE(result.FileName(), path);
    TozmTest read;
    QCOMPARE(read.LoadFromFile(path), rcOk);
    QCOMPARE(read.StudName(), QByteArray("Student"));
    QCOMPARE(read.GetQuest(0).Chosen(), 1);
}

void tst_ResultRecovery::copyOfATakenNameGetsANumber()
{
    TemporaryUserFolders folders;
    TozmTest result;
    fillResult(result);
    const QString first = saveResultRecoveryCopy(result, u"/nowhere/Student-Test.ozr"_s);
    // The same wanted path again: the first copy must stay, so the second one moves on to "-1".
    const QString second = saveResultRecoveryCopy(result, u"/nowhere/Student-Test.ozr"_s);
    QCOMPARE(second, resultRecoveryDir() + u"Student-Test-1.ozr"_s);
    QVERIFY(QFile::exists(first));
    QVERIFY(QFile::exists(second));
}

// A link of the copy's name whose target is missing takes a number like any taken name; the result
// goes into the recovery folder, not where the link points.
void tst_ResultRecovery::copyIsNotWrittenThroughADanglingLink()
{
    TemporaryUserFolders folders;
    // The folder has to exist before a link can be put into it; in the other tests the copy itself
    // creates it.
    QVERIFY(QDir().mkpath(resultRecoveryDir()));
    const QString target = folders.documents() + u"/elsewhere.ozr"_s;
    QVERIFY(QFile::link(target, resultRecoveryDir() + u"Student-Test.ozr"_s));
    TozmTest result;
    fillResult(result);

    const QString path = saveResultRecoveryCopy(result, u"/nowhere/Student-Test.ozr"_s);

    QCOMPARE(path, resultRecoveryDir() + u"Student-Test-1.ozr"_s);
    // Had the copy been written through the link, this file would now exist outside the recovery
    // folder.
    QVERIFY(!QFileInfo::exists(target));
    TozmTest read;
    QCOMPARE(read.LoadFromFile(path), rcOk);
    QCOMPARE(read.GetQuest(0).Chosen(), 1);
}

void tst_ResultRecovery::copyThatCannotBeWrittenGivesNoPath()
{
    TemporaryUserFolders folders;
    // A file where the program's folder should be: the recovery folder cannot be made.
    QVERIFY(QDir().mkpath(folders.documents()));
    // A plain file takes the name that the first folder level needs, so making the path fails on
    // any system and for any user.
    QFile blocker(folders.documents() + u"/Ozmel"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TozmTest result;
    fillResult(result);
    result.setFileName(u"/nowhere/Student-Test.ozr"_s);
    // An empty path is the sign of failure; no exception is expected here.
    QCOMPARE(saveResultRecoveryCopy(result, result.FileName()), QString());
    QCOMPARE(result.FileName(), u"/nowhere/Student-Test.ozr"_s);
}

QTEST_GUILESS_MAIN(tst_ResultRecovery)
#include "tst_resultrecovery.moc"
