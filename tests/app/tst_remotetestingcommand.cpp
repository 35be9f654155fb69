/*
 * Triggers the main window's remote testing command and checks which test the opened window
 * receives. init() gives each case a fresh main window, user folders and scripted dialog answers,
 * and occupies RemotePort. A case first queues the dialog answers and registers what it expects of
 * the window, then triggers the command, because those expectations run while the command is still
 * at work. m_windowSeen carries back the news that the window really came up.
 */
#include "RemoteServer.h"
#include "ScriptedDialogs.h"
#include "StartUp.h"
#include "TemporaryUserFolders.h"
#include "UFrTestEdit.h"
#include "URemTesting.h"
#include "UozmelAdmin.h"
#include "WhenShown.h"

#include <QAction>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Gives every question the chosen answer 1, so a copy that still carried the pupil's choices would
// show 1 where expectWindow() demands -1.
void fillTest(TozmTest &test, int questions)
{
    test.setTestName("Remote");
    for (int i = 0; i < questions; ++i) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText("Question");
        quest.AddAnswer("Wrong", 0);
        quest.AddAnswer("Right", 1);
        quest.SetChosen(1);
    }
}

} // namespace

// The main window's command that opens the remote testing window.
class tst_RemoteTestingCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { StartUp::setUpApplication(); }
    void init();
    void cleanup();

    void sendsACopyWithoutAnswers();
    void emptyEditorAsksForAFile();
    void cancelledFileOpensNothing();
    void unloadableFileIsReported();

private:
    void runCommand() { m_window->findChild<QAction *>(u"Ac_RemoteTesting"_s)->trigger(); }
    // The window that opens: its copy of the test, which it must not share with the editor.
    void expectWindow(int questions);

    std::unique_ptr<TemporaryUserFolders> m_folders;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TFTestAdmin> m_window;
    // The program's own port, held here or by anything else on the machine: the command must not
    // need it in a test.
    QTcpServer m_programPortHolder;
    bool m_windowSeen = false;
};

void tst_RemoteTestingCommand::init()
{
    m_folders = std::make_unique<TemporaryUserFolders>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_window = std::make_unique<TFTestAdmin>();
    m_programPortHolder.listen(QHostAddress::Any, RemotePort);
    // Has to precede the command, which takes its server setup from the window. expectWindow()
    // then checks that the server did not end up on RemotePort.
    m_window->setRemoteTestingSetup({ QHostAddress::LocalHost, 0, steadyNow, 0 });
    m_windowSeen = false;
}

void tst_RemoteTestingCommand::cleanup()
{
    // The window goes first, while the scripted dialogs and the folders it was built on still
    // exist.
    m_window.reset();
    m_programPortHolder.close();
    // An answer left over means that a dialog the case counted on never appeared.
    QVERIFY(m_dialogs->allAnswersUsed());
    m_dialogs.reset();
    m_folders.reset();
}

void tst_RemoteTestingCommand::expectWindow(int questions)
{
    // Nothing is checked at this point: the lambda waits until a TFRemTesting is shown, so this
    // call must come before runCommand().
    whenShown<TFRemTesting>([this, questions](TFRemTesting &remote) {
        // Set ahead of the comparisons, so that a failed comparison is not mistaken for a window
        // that never opened.
        m_windowSeen = true;
        const TozmTest &sent = remote.testSent();
        QCOMPARE(sent.QuestCount(), questions);
        for (int i = 0; i < questions; ++i)
            QCOMPARE(sent.GetQuest(i).Chosen(), -1);
        QVERIFY(remote.server().serverPort() != RemotePort);
        remote.findChild<QAction *>(u"Ac_Close"_s)->trigger();
    });
}

void tst_RemoteTestingCommand::sendsACopyWithoutAnswers()
{
    fillTest(m_window->FrETest->Test(), 2);
    expectWindow(2);
    runCommand();
    // Without this flag a command that opened nothing would pass, as the checks in the lambda
    // would simply not run.
    QVERIFY(m_windowSeen);
    // The editor's test keeps its answers.
    QCOMPARE(m_window->FrETest->Test().GetQuest(0).Chosen(), 1);
}

void tst_RemoteTestingCommand::emptyEditorAsksForAFile()
{
    QTemporaryDir dir;
    TozmTest stored;
    fillTest(stored, 3);
    const QString path = dir.filePath(u"remote.ozt"_s);
    QCOMPARE(stored.SaveToFile(path), rcOk);
    m_dialogs->answerFile(path);
    expectWindow(3);
    runCommand();
    QVERIFY(m_windowSeen);
    // The three questions from the file went to the remote window alone; the editor stays as empty
    // as it was.
    QCOMPARE(m_window->FrETest->Test().QuestCount(), 0);
}

void tst_RemoteTestingCommand::cancelledFileOpensNothing()
{
    m_dialogs->answerFile(QString());
    runCommand();
    // One dialog in total: an error message after the cancelled choice would make it two.
    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->shown().first().kind, ScriptedDialogs::Kind::OpenFile);
}

void tst_RemoteTestingCommand::unloadableFileIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"broken.ozt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file exists and can be read, so the failure comes from its content, and the message must
    // be the one for rcBadFormat.
    file.write("not a test");
    file.close();
    m_dialogs->answerFile(path);
    m_dialogs->answerMessage(Dialogs::Ok);
    runCommand();
    const Dialogs::Message box = m_dialogs->messages().constFirst();
    QCOMPARE(box.caption, u"Ошибка"_s);
    QCOMPARE(box.icon, Dialogs::Icon::NoIcon);
    QCOMPARE(box.text, ResultMessages[rcBadFormat].toString());
}

QTEST_MAIN(tst_RemoteTestingCommand)
#include "tst_remotetestingcommand.moc"
