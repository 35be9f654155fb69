/*
 * Runs a StudentSession against the teacher's real remote testing window over the local connection
 * and checks the .ozr files that the window leaves in a temporary folder. The first test connects
 * directly; the others go through a CuttingProxy, which breaks the connection at a chosen moment
 * and can be pointed at another window. The tests press the window's own actions to start and
 * stop. The session is ticked by hand, so reconnecting needs tickUntil and not just waiting.
 */
#include "CuttingProxy.h"
#include "DirectoryEdit.h"
#include "RemoteServer.h"
#include "ScriptedDialogs.h"
#include "StudentJournal.h"
#include "StudentSession.h"
#include "TemporaryUserFolders.h"
#include "UGenOzmel.h"
#include "URemTesting.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using Stage = StudentSession::Stage;

// The student's side against the teacher's own remote testing window: what the student answers
// ends up in the result file that the window writes.
class tst_StudentWithRemoteWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void answersReachTheResultFile_data();
    void answersReachTheResultFile();
    void lostTakingStoresTheResultsOnce();
    void studentTakesTheTestOfTheWindowOpenedAnew_data();
    void studentTakesTheTestOfTheWindowOpenedAnew();

private:
    void openWindow(const QByteArray &testName);
    void startTesting() { m_window->findChild<QAction *>(u"Ac_TStart"_s)->trigger(); }
    static void tickUntil(StudentSession &session, const std::function<bool()> &done);
    QStringList resultFiles() const { return QDir(m_results->path()).entryList({ u"*.ozr"_s }); }
    QByteArray storedTestName(const QString &file) const;

    // The window is declared last and so destroyed first, before the folder it writes results to.
    std::unique_ptr<TemporaryUserFolders> m_folders;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_results;
    std::unique_ptr<TFRemTesting> m_window;
};

void tst_StudentWithRemoteWindow::init()
{
    m_folders = std::make_unique<TemporaryUserFolders>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_results = std::make_unique<QTemporaryDir>();
    openWindow("Physics");
}

// Replaces the window with one for a three-question test. Every variant starts with "right" or
// "wrong", which lets a test pick an answer whatever order the student sees. The server's port
// must be read again after each call.
void tst_StudentWithRemoteWindow::openWindow(const QByteArray &testName)
{
    // Without this the old window would live until the new one was fully built, because the
    // assignment below releases it last.
    m_window.reset();
    TozmTest test;
    test.setTestName(testName);
    for (int q = 0; q < 3; ++q) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText("question " + QByteArray::number(q));
        quest.AddAnswer("right " + QByteArray::number(q), 1);
        quest.AddAnswer("wrong " + QByteArray::number(q), 0);
    }
    m_window = std::make_unique<TFRemTesting>(
        test, nullptr, RemoteTestingSetup { QHostAddress::LocalHost, 0, steadyNow, 0 });
    // A new window has to be told the folder again; all windows of a test share it, so their files
    // can be compared.
    m_window->findChild<DirectoryEdit *>(u"DE"_s)->setText(m_results->path());
    m_window->show();
}

// Ticks the session until the condition holds, for at most 100 rounds of 20 ms, about two seconds.
// If it holds at the start, no tick is made. The final check fails the test when the rounds run
// out.
void tst_StudentWithRemoteWindow::tickUntil(StudentSession &session, const std::function<bool()> &done)
{
    // The session reconnects after pauses counted in its ticks.
    for (int i = 0; i < 100 && !done(); ++i) {
        QTest::qWait(20);
        session.tick();
    }
    QVERIFY(done());
}

// Gives an empty name when the file cannot be loaded, so a comparison with the expected title
// fails.
QByteArray tst_StudentWithRemoteWindow::storedTestName(const QString &file) const
{
    TozmTest result;
    if (result.LoadFromFile(m_results->filePath(file)) != rcOk)
        return {};
    return result.TestName();
}

void tst_StudentWithRemoteWindow::cleanup()
{
    m_window.reset();
    QVERIFY(m_dialogs->allAnswersUsed());
    m_dialogs.reset();
    m_results.reset();
    m_folders.reset();
}

void tst_StudentWithRemoteWindow::answersReachTheResultFile_data()
{
    QTest::addColumn<bool>("teacherStops");
    QTest::newRow("the student finishes") << false;
    QTest::newRow("the teacher stops") << true;
}

// The results must be the same whether the student finishes or the teacher stops the test.
void tst_StudentWithRemoteWindow::answersReachTheResultFile()
{
    QFETCH(bool, teacherStops);
    StudentSession session(
        StudentJournal(m_folders->home() + u"/journal.dat"_s), StudentSession::Ticking::Manual);
    session.join(u"127.0.0.1"_s, m_window->server().serverPort(), "Smith");
    QTRY_COMPARE(session.stage(), Stage::Ready);

    m_window->findChild<QAction *>(u"Ac_TStart"_s)->trigger();
    QTRY_COMPARE(session.stage(), Stage::Answering);
    QCOMPARE(session.totalSeconds(), m_window->TotalSeconds());

    // The right variant of the first question the student sees, the wrong one of the second.
    const TozmTest &shown = session.test();
    // If variant 0 is "right 2", index 0 is chosen, otherwise 1. The next line picks the wrong
    // variant in the same way and the third question stays open, which gives two answered and one
    // correct in the file.
    session.setChosen(0, shown.GetQuest(0).GetAnswer(0).startsWith("right") ? 0 : 1);
    session.setChosen(1, shown.GetQuest(1).GetAnswer(0).startsWith("wrong") ? 0 : 1);
    if (teacherStops)
        m_window->findChild<QAction *>(u"Ac_TStop"_s)->trigger();
    else
        session.finish();
    QTRY_COMPARE(session.stage(), Stage::Finished);

    // Looked up without waiting: once the session is finished, the file must already be there.
    const QStringList files = QDir(m_results->path()).entryList({ u"*.ozr"_s });
    QCOMPARE(files.size(), 1);
    TozmTest result;
    QCOMPARE(result.LoadFromFile(m_results->filePath(files.first())), rcOk);
    QCOMPARE(result.StudName(), QByteArray("Smith"));
    QCOMPARE(result.AnsweredCount(), 2);
    QCOMPARE(result.CorrectCount(), 1);
    // The file keeps the questions in the order in which this student saw them.
    for (int q = 0; q < 3; ++q)
        QCOMPARE(result.GetQuest(q).Text(), shown.GetQuest(q).Text());
}

// The student cannot tell whether the results arrived and has to send them again, but the teacher
// must not end up with a second file.
void tst_StudentWithRemoteWindow::lostTakingStoresTheResultsOnce()
{
    CuttingProxy proxy(m_window->server().serverPort());
    StudentSession session(
        StudentJournal(m_folders->home() + u"/journal.dat"_s), StudentSession::Ticking::Manual);
    session.join(u"127.0.0.1"_s, proxy.port(), "Smith");
    QTRY_COMPARE(session.stage(), Stage::Ready);
    startTesting();
    QTRY_COMPARE(session.stage(), Stage::Answering);
    session.setChosen(0, 0);
    // The results are stored, and the connection fails before the student hears of it.
    proxy.cutBefore(rmResultsTaken);
    session.finish();
    QTRY_VERIFY(proxy.hasCut());
    // Without the confirmation the session may not count itself finished.
    QCOMPARE(session.stage(), Stage::Delivering);
    tickUntil(session, [&] { return session.stage() == Stage::Finished; });
    QCOMPARE(resultFiles(), QStringList { u"Smith-Physics.ozr"_s });
}

void tst_StudentWithRemoteWindow::studentTakesTheTestOfTheWindowOpenedAnew_data()
{
    QTest::addColumn<bool>("answering");
    QTest::newRow("waiting for the start") << false;
    QTest::newRow("answering") << true;
}

void tst_StudentWithRemoteWindow::studentTakesTheTestOfTheWindowOpenedAnew()
{
    QFETCH(bool, answering);
    // The student keeps the proxy's port throughout, while the window behind it changes.
    CuttingProxy proxy(m_window->server().serverPort());
    StudentSession session(
        StudentJournal(m_folders->home() + u"/journal.dat"_s), StudentSession::Ticking::Manual);
    session.join(u"127.0.0.1"_s, proxy.port(), "Smith");
    QTRY_COMPARE(session.stage(), Stage::Ready);
    if (answering) {
        startTesting();
        QTRY_COMPARE(session.stage(), Stage::Answering);
        session.setChosen(0, 1);
    }

    // The teacher closes the window and opens it again for another test.
    openWindow("Chemistry");
    // The target changes before the cut, so that a reconnecting student reaches the new window.
    proxy.setTarget(m_window->server().serverPort());
    proxy.cutAll();
    // The stage alone would not do: in the waiting row it is already Ready with the old test, so
    // the title has to be checked as well.
    tickUntil(
        session, [&] { return session.stage() == Stage::Ready && session.test().TestName() == "Chemistry"; });
    // Only a student who was already answering counts the test as changed. The answers to the old
    // test must then be stored under its own title, both in the file name and inside the file.
    QCOMPARE(session.testChanged(), answering);
    if (answering) {
        QCOMPARE(resultFiles(), QStringList { u"Smith-Physics.ozr"_s });
        QCOMPARE(storedTestName(u"Smith-Physics.ozr"_s), QByteArray("Physics"));
    }

    startTesting();
    QTRY_COMPARE(session.stage(), Stage::Answering);
    session.finish();
    QTRY_COMPARE(session.stage(), Stage::Finished);
    // The answering row also has the Physics file in the folder, so the list is searched and not
    // compared as a whole.
    QVERIFY(resultFiles().contains(u"Smith-Chemistry.ozr"_s));
    QCOMPARE(storedTestName(u"Smith-Chemistry.ozr"_s), QByteArray("Chemistry"));
}

QTEST_MAIN(tst_StudentWithRemoteWindow)
#include "tst_studentwithremotewindow.moc"
