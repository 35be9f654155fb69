/*
 * Drives the test-taking dialog through whole runs and checks how each one ends: the ViewResult,
 * the messages shown and the result file on disk. A test prepares a Run, queues the answers to
 * expected messages in ScriptedDialogs, then calls Run::execute, whose callback acts as the user
 * while the dialog is open. Time is simulated by calling the viewer's tick handler, and the dialog
 * learns that time is up through the event loop. Stored results are mostly loaded into a fresh
 * TozmTest, so the checks see what reached the file and not what is in memory.
 */
#include "AlertSpy.h"
#include "FullDisk.h"
#include "Grading.h"
#include "ResultRecovery.h"
#include "SampleTests.h"
#include "ScriptedDialogs.h"
#include "TemporaryUserFolders.h"
#include "UViewTest.h"
#include "WhenShown.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Compared in full with the message text, the \r line break included.
const QString unansweredQuestion
    = u"Не на все вопросы теста были даны ответы\rВы действительно хотите завершить тест?"_s;
const QString cancelQuestion = u"Вы действительно хотите завершить тестирование\rбез записи результата?"_s;

// A test of `questions` questions in a temporary results folder, with the first `answered` answered.
struct Run
{
    // Declared first, so the folders exist before the constructor body asks for their path and are
    // destroyed last, after the test and the results path that points into them.
    TemporaryUserFolders folders;
    QDir results;
    TozmTest test;

    explicit Run(int questions = 10, int answered = 0)
    {
        results.setPath(folders.documents() + u"/Results"_s);
        results.mkpath(u"."_s);
        fillSample(test, questions);
        // The chosen variant is index 1, so later checks can tell these prepared answers from a
        // click on variant 0 and from -1, no answer.
        for (int q = 0; q < answered; ++q)
            test.GetQuest(q).SetChosen(1);
        test.setStudName("Student");
        test.setFileName(results.filePath(u"Student-Test.ozr"_s));
    }

    // Points the result into a folder that is not there and blocks the recovery folder with a file,
    // so that neither store can write it; gives the missing folder, or nothing when the recovery
    // folder could not be blocked.
    QString storeNowhere()
    {
        const QString missing = folders.documents() + u"/missing"_s;
        test.setFileName(missing + u"/Student-Test.ozr"_s);
        // Opening for writing creates the file. The QFile closes when the method returns, but the
        // empty file stays behind under the name the recovery folder needs.
        QFile blocker(folders.documents() + u"/Ozmel"_s);
        return blocker.open(QIODevice::WriteOnly) ? missing : QString();
    }

    // Runs the dialog to its end and gives its result. The callback is registered first because
    // ExecuteViewTest blocks until the dialog closes; act therefore has to close it, directly or
    // by letting the time run out. Objects that act captures by reference in the calling test are
    // still alive then, as this call has not returned.
    ViewResult execute(TViewMode mode, quint16 limit, std::function<void(TFViewTest &)> act)
    {
        whenShown<TFViewTest>(std::move(act));
        return ExecuteViewTest(test, mode, limit);
    }
};

// Stands in for the scripted provider while it lives and shows every message as a real modal box
// of its own, so the dialog's timers and notices run inside the box's event loop as they do in the
// program; the box is left for the code to close.
class ModalBoxes final : public Dialogs::Provider
{
public:
    // Called once from the event loop of each box that opens, so a test sets it before it starts
    // the run.
    std::function<void()> whileOpen;
    bool closedByTheCode = false;

    // Replaces the scripted provider, which must therefore be created first and outlive this
    // object, as the destructor installs it again.
    explicit ModalBoxes(ScriptedDialogs &scripted) : m_scripted(scripted) { Dialogs::install(this); }
    ~ModalBoxes() override { Dialogs::install(&m_scripted); }

    Dialogs::Button message(QWidget *parent, const Dialogs::Message &) override
    {
        QDialog box(parent);
        // A zero timer fires only once exec() below has started the loop, so whileOpen runs with
        // the box already open. Passing the box as context drops a pending timer when the box is
        // destroyed.
        QTimer::singleShot(0, &box, whileOpen);
        // A box nobody closes fails the test instead of hanging it.
        QTimer::singleShot(5000, &box, [&box] { box.done(2); });
        // The timeout ends with 2, which is neither Rejected (0) nor Accepted (1), so only a box
        // that was rejected sets the flag.
        closedByTheCode = box.exec() == QDialog::Rejected;
        // The answer is No whichever way the box was closed, so a result that gets stored cannot
        // be due to a Yes.
        return Dialogs::No;
    }
    // The remaining dialogs answer as if the user had cancelled them.
    QString openFileName(QWidget *, const Dialogs::FileRequest &) override { return {}; }
    QString saveFileName(QWidget *, const Dialogs::FileRequest &) override { return {}; }
    QString openPictureName(QWidget *, const Dialogs::FileRequest &) override { return {}; }
    QString existingDirectory(QWidget *, const QString &, const QString &) override { return {}; }
    std::optional<QFont> font(QWidget *, const QFont &) override { return {}; }
    bool print(QWidget *, QPrinter &) override { return false; }

private:
    ScriptedDialogs &m_scripted;
};

// Uses up the time limit without waiting for real seconds: a limit of 5 takes five ticks. Time-up
// handling still needs the event loop to run afterwards, so callers wait for its effect or deliver
// the posted events themselves.
void tickToTheEnd(TFViewTest &dialog)
{
    while (dialog.Viewer->secondsLeft() > 0)
        dialog.Viewer->TimerTickTimer();
}

void press(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Shared by the two questions that can end a run. No is the default button, so a stray Enter keeps
// the student in the test.
void checkQuestion(const Dialogs::Message &message, const QString &text)
{
    QCOMPARE(message.caption, u"Подтверждение"_s);
    QCOMPARE(message.text, text);
    QCOMPARE(message.icon, Dialogs::Icon::Question);
    QCOMPARE(message.buttons, Dialogs::Yes | Dialogs::No);
    QCOMPARE(message.defaultButton, Dialogs::No);
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name without that ending, which then runs once per row. QFETCH finds the columns by
// name, so a renamed column has to be changed in both.
class tst_UViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captionAndButtonsFollowTheMode_data();
    void captionAndButtonsFollowTheMode();
    void testWithoutQuestionsIsNotShown();
    void okWithUnansweredQuestionsAsksFirst();
    void okWithEveryQuestionAnsweredStoresAtOnce();
    void timeUpStoresWithoutAQuestion();
    void timeUpWhileAQuestionIsOpenStoresAndEndsTheRun_data();
    void timeUpWhileAQuestionIsOpenStoresAndEndsTheRun();
    void timeUpClosesTheOpenQuestionWithTheDialog();
    void cancellingTestingAsks_data();
    void cancellingTestingAsks();
    void viewingClosesByOkOrTheCloseBoxButNotByEsc();
    void resultWithoutFileNameAsksForOne();
    void resultNameTakenMeanwhileIsNotOverwritten();
    void resultFileIsViewedThenSummarised();
    void studentAnswersEveryQuestionWithTheKeyboardAlone();
    void questionKeysWorkFromTheButtons();
    void resultThatCannotBeWrittenGoesToTheRecoveryFolder();
    void resultThatCannotBeWrittenAnywhereKeepsTheDialogOpen();
    void answersStayAsTheyWereWhenTheTimeIsUp();
    void resultOnAFullDiskGoesToTheRecoveryFolder();

private:
    // Where the viewer font goes in the tests that need no folders of their own.
    TemporaryUserFolders m_folders;
};

void tst_UViewTest::captionAndButtonsFollowTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("caption");

    QTest::newRow("view") << int(vmView) << QString() << u"Просмотр теста"_s;
    QTest::newRow("view of a file") << int(vmView) << u"/t/a.ozt"_s << u"Просмотр теста - /t/a.ozt"_s;
    // A file name is set here too, but in this mode the caption names the test and the student.
    // The test name comes from fillSample.
    QTest::newRow("testing") << int(vmTesting) << u"/r/s-t.ozr"_s
                             << u"Тестирование - Проверочный тест - Иванов"_s;
    QTest::newRow("result") << int(vmResults) << u"/r/s-t.ozr"_s
                            << u"Просмотр результата тестирования - /r/s-t.ozr"_s;
}

void tst_UViewTest::captionAndButtonsFollowTheMode()
{
    QFETCH(int, mode);
    QFETCH(QString, fileName);
    QFETCH(QString, caption);
    ScriptedDialogs dialogs;
    TozmTest test;
    fillSample(test, 2);
    test.setFileName(fileName);
    test.setStudName(toCp1251(u"Иванов"_s).value());
    whenShown<TFViewTest>([&](TFViewTest &dialog) {
        QCOMPARE(dialog.windowTitle(), caption);
        QCOMPARE(dialog.mode(), TViewMode(mode));
        QVERIFY(dialog.BitBtn1->isVisible());
        QCOMPARE(dialog.BitBtn2->isVisible(), mode == vmTesting);
        QVERIFY(dialog.BitBtn1->isDefault());
        QCOMPARE(dialog.Viewer->CurrentIndex(), 0);
        QCOMPARE(dialog.Viewer->geometry().width(), dialog.width());
        // An index counted from 0, so this is the second and last question; the check after the
        // run reads the same one.
        dialog.Viewer->GoToQuestion(1);
        // Only testing lets an answer be given. The other modes are expected to leave the question
        // at -1.
        if (mode == vmTesting)
            dialog.Viewer->variantRadios().at(2)->click();
        dialog.reject();
    });
    QCOMPARE(ExecuteViewTest(test, TViewMode(mode), 0), ViewResult::Cancel);
    // The answer is found in the caller's test although the run was cancelled: cancelling skips
    // the file but does not undo the choices.
    QCOMPARE(test.GetQuest(1).Chosen(), mode == vmTesting ? 2 : -1);
}

void tst_UViewTest::testWithoutQuestionsIsNotShown()
{
    TozmTest test;
    // No callback is registered, as no dialog may open; the call has to return at once.
    QCOMPARE(ExecuteViewTest(test, vmTesting, 60), ViewResult::NotShown);
}

void tst_UViewTest::okWithUnansweredQuestionsAsksFirst()
{
    ScriptedDialogs dialogs;
    Run run(10, 3);
    // Answers are used in the order they are queued: No for the first press of OK, Yes for the
    // second.
    dialogs.answerMessage(Dialogs::No);
    dialogs.answerMessage(Dialogs::Yes);
    const ViewResult result = run.execute(vmTesting, 600, [&](TFViewTest &dialog) {
        press(dialog.BitBtn1);
        // After No the run goes on as before: dialog open, clock ticking and nothing written.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.Viewer->TimerTick->isActive());
        QVERIFY(!QFile::exists(run.test.FileName()));
        press(dialog.BitBtn1);
    });
    QCOMPARE(result, ViewResult::Ok);
    QCOMPARE(dialogs.messages().size(), 2);
    checkQuestion(dialogs.messages().at(0), unansweredQuestion);

    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(run.results.filePath(u"Student-Test.ozr"_s)), rcOk);
    // Only three of the ten questions were answered, and the unfinished test is stored as it
    // stands.
    QCOMPARE(stored.AnsweredCount(), 3);
    QCOMPARE(stored.StudName(), QByteArray("Student"));
}

void tst_UViewTest::okWithEveryQuestionAnsweredStoresAtOnce()
{
    ScriptedDialogs dialogs;
    Run run(3, 3);
    const ViewResult result = run.execute(vmTesting, 0, [&](TFViewTest &dialog) { press(dialog.BitBtn1); });
    QCOMPARE(result, ViewResult::Ok);
    // shown() also covers file dialogs, so neither a question nor a request for a file name came
    // up.
    QVERIFY(dialogs.shown().isEmpty());
    QVERIFY(QFile::exists(run.test.FileName()));
}

void tst_UViewTest::timeUpStoresWithoutAQuestion()
{
    ScriptedDialogs dialogs;
    Run run(10, 0);
    const ViewResult result = run.execute(vmTesting, 60, [&](TFViewTest &dialog) {
        // 59 of the 60 seconds pass. Delivering the posted events then gives a notice sent too
        // early the chance to close the dialog, which the check after it would catch.
        for (int second = 0; second < 59; ++second)
            dialog.Viewer->TimerTickTimer();
        QCoreApplication::sendPostedEvents();
        QVERIFY(dialog.isVisible());
        dialog.Viewer->TimerTickTimer();
        // The last tick only sends the notice; the dialog closes when the event loop handles it,
        // hence the retrying check.
        QTRY_VERIFY(!dialog.isVisible());
    });
    QCOMPARE(result, ViewResult::Ok);
    QVERIFY(dialogs.shown().isEmpty());
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(run.test.FileName()), rcOk);
    QCOMPARE(stored.QuestCount(), 10);
    QCOMPARE(stored.AnsweredCount(), 0);
}

void tst_UViewTest::timeUpWhileAQuestionIsOpenStoresAndEndsTheRun_data()
{
    QTest::addColumn<bool>("cancelling");
    QTest::addColumn<int>("answer");

    QTest::newRow("OK question, answered No") << false << int(Dialogs::No);
    QTest::newRow("OK question, answered Yes") << false << int(Dialogs::Yes);
    // Yes to cancelling would normally discard the result. With the time already up the run is
    // expected to end with Ok and a stored file all the same.
    QTest::newRow("Отмена question, answered Yes") << true << int(Dialogs::Yes);
}

void tst_UViewTest::timeUpWhileAQuestionIsOpenStoresAndEndsTheRun()
{
    QFETCH(bool, cancelling);
    QFETCH(int, answer);
    ScriptedDialogs dialogs;
    Run run(10, 3);
    // The answer below is queued before the dialog exists, so it reaches the dialog through this
    // pointer, which the run's callback fills in before it presses a button.
    TFViewTest *running = nullptr;
    // Runs in place of the message box: the time expires while the question is still waiting, and
    // only then is the answer given.
    dialogs.answerMessage([&](const Dialogs::Message &) {
        tickToTheEnd(*running);
        // The box's own event loop delivers the notice.
        QCoreApplication::sendPostedEvents();
        return Dialogs::Button(answer);
    });
    const ViewResult result = run.execute(vmTesting, 5, [&](TFViewTest &dialog) {
        running = &dialog;
        press(cancelling ? dialog.BitBtn2 : dialog.BitBtn1);
    });
    QCOMPARE(result, ViewResult::Ok);
    QCOMPARE(dialogs.messages().size(), 1);
    QVERIFY(QFile::exists(run.results.filePath(u"Student-Test.ozr"_s)));
    // Exactly one file shows that the result was not stored twice, once for the time limit and
    // once for the answer; a second store could have gone under another name.
    QCOMPARE(run.results.entryList(QDir::Files).size(), 1);
}

// The previous test answers the question in a plain function call. Here a real box is open with
// its own event loop, and the dialog has to close it when the time runs out, or the run could not
// end.
void tst_UViewTest::timeUpClosesTheOpenQuestionWithTheDialog()
{
    ScriptedDialogs dialogs;
    // Created after the scripted provider and so destroyed before it, which hands the messages
    // back while that one still exists.
    ModalBoxes boxes(dialogs);
    Run run(10, 3);
    TFViewTest *running = nullptr;
    boxes.whileOpen = [&] { tickToTheEnd(*running); };
    const ViewResult result = run.execute(vmTesting, 5, [&](TFViewTest &dialog) {
        running = &dialog;
        press(dialog.BitBtn1);
    });
    QCOMPARE(result, ViewResult::Ok);
    // False would mean that the box stayed open until its own five-second timeout.
    QVERIFY(boxes.closedByTheCode);
    QVERIFY(QFile::exists(run.results.filePath(u"Student-Test.ozr"_s)));
}

void tst_UViewTest::cancellingTestingAsks_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Отмена") << u"button"_s;
    QTest::newRow("Esc") << u"escape"_s;
    QTest::newRow("close box") << u"close"_s;
}

// Each way of leaving is tried twice in one run: No keeps the dialog open with the clock running,
// Yes ends it with Cancel. No file may appear, while the three answers remain in the test in
// memory.
void tst_UViewTest::cancellingTestingAsks()
{
    QFETCH(QString, way);
    ScriptedDialogs dialogs;
    Run run(10, 3);
    dialogs.answerMessage(Dialogs::No);
    dialogs.answerMessage(Dialogs::Yes);
    const ViewResult result = run.execute(vmTesting, 600, [&](TFViewTest &dialog) {
        const auto cancel = [&] {
            if (way == u"button")
                press(dialog.BitBtn2);
            else if (way == u"escape")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
        };
        cancel();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.Viewer->TimerTick->isActive());
        cancel();
    });
    QCOMPARE(result, ViewResult::Cancel);
    QCOMPARE(dialogs.messages().size(), 2);
    checkQuestion(dialogs.messages().at(0), cancelQuestion);
    QVERIFY(run.results.entryList(QDir::Files).isEmpty());
    QCOMPARE(run.test.AnsweredCount(), 3);
}

// In these two modes nothing is asked and nothing is stored. Esc is ignored while viewing, the
// close box gives Cancel, and Return gives Ok in a second run on the same test.
void tst_UViewTest::viewingClosesByOkOrTheCloseBoxButNotByEsc()
{
    ScriptedDialogs dialogs;
    Run run(2, 0);
    QCOMPARE(run.execute(vmView, 0,
                 [&](TFViewTest &dialog) {
                     QTest::keyClick(&dialog, Qt::Key_Escape);
                     QVERIFY(dialog.isVisible());
                     dialog.close();
                 }),
        ViewResult::Cancel);
    QCOMPARE(run.execute(vmResults, 0, [&](TFViewTest &dialog) { QTest::keyClick(&dialog, Qt::Key_Return); }),
        ViewResult::Ok);
    QVERIFY(dialogs.shown().isEmpty());
    QVERIFY(run.results.entryList(QDir::Files).isEmpty());
}

void tst_UViewTest::studentAnswersEveryQuestionWithTheKeyboardAlone()
{
    ScriptedDialogs dialogs;
    Run run(3, 0);
    const ViewResult result = run.execute(vmTesting, 0, [&](TFViewTest &dialog) {
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        for (int q = 0; q < 3; ++q) {
            // From wherever the focus was left, Tab reaches the variants and a key chooses one.
            QWidget *start = QApplication::focusWidget();
            QVERIFY2(start, qPrintable(u"question %1"_s.arg(q + 1)));
            // At most ten Tabs, so an unreachable variant fails the compare below and does not
            // loop for ever. If a variant already has the focus no Tab is sent, and it must then
            // be the first one.
            for (int tabs = 0; tabs < 10 && !qobject_cast<QRadioButton *>(QApplication::focusWidget());
                 ++tabs)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), dialog.Viewer->variantRadios().at(0));
            // From variant 0 Down leads to variant 1, so after Space the chosen index must be 1.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QCOMPARE(dialog.Viewer->test().GetQuest(q).Chosen(), 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        }
        QCOMPARE(dialog.Viewer->test().AnsweredCount(), 3);
        // All three questions are answered by now, so Return on the default OK button stores the
        // result without asking.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(result, ViewResult::Ok);
    QVERIFY(dialogs.shown().isEmpty());
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(run.results.filePath(u"Student-Test.ozr"_s)), rcOk);
    QCOMPARE(stored.AnsweredCount(), 3);
}

void tst_UViewTest::questionKeysWorkFromTheButtons()
{
    ScriptedDialogs dialogs;
    Run run(3, 3);
    const ViewResult result = run.execute(vmTesting, 600, [&](TFViewTest &dialog) {
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The sample answers are variant 1, and the dialog opens with the focus on the chosen
        // variant, not on the first.
        QCOMPARE(QApplication::focusWidget(), dialog.Viewer->variantRadios().at(1));
        // A focused button receives the keys itself, so page keys have to reach the viewer from
        // there: PageDown goes from question 0 to 1, and PageUp from the other button goes back.
        dialog.BitBtn1->setFocus();
        QTest::keyClick(dialog.BitBtn1, Qt::Key_PageDown);
        QCOMPARE(dialog.Viewer->CurrentIndex(), 1);
        dialog.BitBtn2->setFocus();
        QTest::keyClick(dialog.BitBtn2, Qt::Key_PageUp);
        QCOMPARE(dialog.Viewer->CurrentIndex(), 0);
        // Created only now, so alerts from opening the dialog and changing questions are not
        // counted; Ctrl+T must raise exactly one.
        const AlertSpy spy;
        QTest::keyClick(dialog.BitBtn2, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(spy.alerts().size(), 1);
        QTest::keyClick(dialog.BitBtn1, Qt::Key_Return);
    });
    QCOMPARE(result, ViewResult::Ok);
}

void tst_UViewTest::resultFileIsViewedThenSummarised()
{
    ScriptedDialogs dialogs;
    Run run(3, 2);
    QCOMPARE(run.test.SaveToFile(run.test.FileName()), rcOk);
    // Static because the lambda below captures nothing and could not reach a local list. A static
    // outlives the call, hence the clear().
    static QList<std::pair<QByteArray, int>> summaries;
    summaries.clear();
    const ShowSummary recordSummary = [](const TozmTest &result, QWidget *) {
        summaries.append({ result.StudName(), result.AnsweredCount() });
    };

    // Starts as a mode other than the expected one, so the compare after the call also proves that
    // the callback ran.
    TViewMode shownMode = vmView;
    whenShown<TFViewTest>([&](TFViewTest &dialog) {
        shownMode = dialog.mode();
        QCOMPARE(dialog.Viewer->test().AnsweredCount(), 2);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    viewResultFile(run.test.FileName(), nullptr, recordSummary);
    QCOMPARE(shownMode, vmResults);
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(summaries, (QList<std::pair<QByteArray, int>> { { "Student", 2 } }));

    const QString damaged = run.results.filePath(u"damaged.ozr"_s);
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a result");
    file.close();
    // Queued for the error message. No callback is registered this time, because a file that
    // cannot be loaded must open no dialog.
    dialogs.answerMessage(Dialogs::Ok);
    viewResultFile(damaged, nullptr, recordSummary);
    // Still the one entry from the first call: the damaged file got a message but no summary.
    QCOMPARE(summaries.size(), 1);
    QCOMPARE(dialogs.messages().size(), 1);
    QCOMPARE(dialogs.messages().at(0).caption, u"Ошибка"_s);
    QCOMPARE(dialogs.messages().at(0).icon, Dialogs::Icon::NoIcon);
    QCOMPARE(dialogs.messages().at(0).buttons, Dialogs::Ok);
}

void tst_UViewTest::resultNameTakenMeanwhileIsNotOverwritten()
{
    ScriptedDialogs dialogs;
    Run run(3, 3);
    // Picks the name before the run, as long as it is still free; the clash arises only while the
    // dialog is open.
    run.test.setFileName(MakeResultFileName(run.results.path(), run.test.StudName(), run.test.TestName()));
    // Kept as a copy, since storing under another name changes the test's own file name.
    const QString taken = run.test.FileName();
    const ViewResult result = run.execute(vmTesting, 0, [&](TFViewTest &dialog) {
        // Another program sharing the folder stores a student of the same name during the test.
        QFile other(taken);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("another student's result");
        other.close();
        press(dialog.BitBtn1);
    });
    QCOMPARE(result, ViewResult::Ok);
    QFile other(taken);
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("another student's result"));
    // The result went to the same name with -1 added, and the test now carries the name really
    // used.
    QCOMPARE(QFileInfo(run.test.FileName()).fileName(), u"Student-Проверочный тест-1.ozr"_s);
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(run.test.FileName()), rcOk);
    QCOMPARE(stored.AnsweredCount(), 3);
}

void tst_UViewTest::resultWithoutFileNameAsksForOne()
{
    ScriptedDialogs dialogs;
    Run run(2, 2);
    run.test.setFileName({});
    const QString chosen = run.results.filePath(u"chosen.ozr"_s);
    // An empty name stands for a cancelled file dialog, so the first press of OK stores nothing
    // and the second asks again.
    dialogs.answerFile({});
    dialogs.answerFile(chosen);
    const ViewResult result = run.execute(vmTesting, 600, [&](TFViewTest &dialog) {
        press(dialog.BitBtn1);
        QVERIFY(dialog.isVisible());
        // Unlike a No to the unanswered question, a cancelled file dialog leaves the clock
        // stopped: testing is over and only storing is left.
        QVERIFY(!dialog.Viewer->TimerTick->isActive());
        press(dialog.BitBtn1);
    });
    QCOMPARE(result, ViewResult::Ok);
    const ScriptedDialogs::Shown &asked = dialogs.shown().at(0);
    QCOMPARE(asked.kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(asked.request.caption, u"Сохранение теста"_s);
    QCOMPARE(asked.request.filter, u"результаты тестирования (*.ozr)"_s);
    QCOMPARE(asked.request.defaultSuffix, u"ozr"_s);
    QCOMPARE(run.test.FileName(), chosen);
    QVERIFY(QFile::exists(chosen));
}

void tst_UViewTest::resultThatCannotBeWrittenGoesToTheRecoveryFolder()
{
    ScriptedDialogs dialogs;
    Run run(2, 2);
    // The folder is not created, so writing there fails, but the recovery folder is usable.
    run.test.setFileName(run.folders.documents() + u"/missing/Student-Test.ozr"_s);
    dialogs.answerMessage(Dialogs::Ok);
    const ViewResult result = run.execute(vmTesting, 0, [&](TFViewTest &dialog) { press(dialog.BitBtn1); });
    QCOMPARE(result, ViewResult::Ok);
    // The file name is appended directly, so the folder path has to end with a separator.
    const QString copy = resultRecoveryDir() + u"Student-Test.ozr"_s;
    // The test takes over the name of the copy, so whoever uses the file name afterwards finds the
    // file that exists.
    QCOMPARE(run.test.FileName(), copy);
    const Dialogs::Message shown = dialogs.messages().at(0);
    QCOMPARE(shown.caption, u"Ошибка"_s);
    QCOMPARE(shown.icon, Dialogs::Icon::Error);
    QVERIFY2(
        shown.text.endsWith(u"\rРезультат записан в резервную папку:\r"_s + copy), qPrintable(shown.text));
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(copy), rcOk);
    QCOMPARE(stored.AnsweredCount(), 2);
}

void tst_UViewTest::resultThatCannotBeWrittenAnywhereKeepsTheDialogOpen()
{
    ScriptedDialogs dialogs;
    Run run(2, 2);
    const QString missing = run.storeNowhere();
    QVERIFY(!missing.isEmpty());
    // One answer for one failure: the second press of OK is expected to store the result without a
    // further message.
    dialogs.answerMessage(Dialogs::Ok);
    const ViewResult result = run.execute(vmTesting, 600, [&](TFViewTest &dialog) {
        press(dialog.BitBtn1);
        QVERIFY(dialog.isVisible());
        // The clock has stopped although the dialog stays open, so a full 600-second limit cannot
        // run out while the folder is being put right.
        QVERIFY(!dialog.Viewer->TimerTick->isActive());
        QVERIFY(
            dialogs.messages().at(0).text.contains(u"Резервную копию результата записать тоже не удалось"_s));
        // The folder is there now: OK again stores the result where it belongs.
        QVERIFY(QDir().mkpath(missing));
        press(dialog.BitBtn1);
    });
    QCOMPARE(result, ViewResult::Ok);
    QVERIFY(QFile::exists(missing + u"/Student-Test.ozr"_s));
}

void tst_UViewTest::answersStayAsTheyWereWhenTheTimeIsUp()
{
    ScriptedDialogs dialogs;
    // Question 0 has variant 1 chosen and question 1 has no answer. The clicks below go to variant
    // 0, so a change to either would show in the stored file.
    Run run(2, 1);
    const QString missing = run.storeNowhere();
    QVERIFY(!missing.isEmpty());
    dialogs.answerMessage(Dialogs::Ok);
    const ViewResult result = run.execute(vmTesting, 5, [&](TFViewTest &dialog) {
        tickToTheEnd(dialog);
        // The time-up notice and the failed store after it come through the event loop. The
        // message must have appeared before the clicks begin, or they could land while answers
        // still count.
        QTRY_COMPARE(dialogs.messages().size(), 1);
        QVERIFY(dialog.isVisible());
        // The student goes on clicking while the teacher makes room for the result.
        for (int question = 0; question < 2; ++question) {
            dialog.Viewer->GoToQuestion(question);
            QTest::mouseClick(dialog.Viewer->variantRadios().at(0), Qt::LeftButton);
            QVERIFY(!dialog.Viewer->variantRadios().at(0)->isChecked());
        }
        QVERIFY(QDir().mkpath(missing));
        press(dialog.BitBtn1);
    });
    QCOMPARE(result, ViewResult::Ok);
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(missing + u"/Student-Test.ozr"_s), rcOk);
    // 1 and -1 are the values from before the time ran out, so the later clicks reached neither
    // question.
    QCOMPARE(stored.GetQuest(0).Chosen(), 1);
    QCOMPARE(stored.GetQuest(1).Chosen(), -1);
}

void tst_UViewTest::resultOnAFullDiskGoesToTheRecoveryFolder()
{
    const FullFileSystem disk;
    // The small file system cannot be set up on each machine; the test is then skipped with the
    // reason given, not failed.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.refusal()));
    ScriptedDialogs dialogs;
    Run run(2, 2);
    run.test.setFileName(disk.filePath(u"Student-Test.ozr"_s));
    // Filled before the run starts, so the disk has no room when the result is written. The
    // recovery folder lies elsewhere and can still take the copy.
    QVERIFY(disk.fill());
    dialogs.answerMessage(Dialogs::Ok);
    const ViewResult result = run.execute(vmTesting, 0, [&](TFViewTest &dialog) { press(dialog.BitBtn1); });
    QCOMPARE(result, ViewResult::Ok);
    const QString copy = resultRecoveryDir() + u"Student-Test.ozr"_s;
    QCOMPARE(run.test.FileName(), copy);
    QCOMPARE(dialogs.messages().size(), 1);
    // The message opens with the text for a write error; the way to the recovery copy is the same
    // as for a missing folder.
    QVERIFY(dialogs.messages().at(0).text.startsWith(ResultMessages[rcWriteError].toString()));
    // A failed write must not leave a partial result under the intended name, where it could pass
    // for a real one.
    QVERIFY(!QFile::exists(disk.filePath(u"Student-Test.ozr"_s)));
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(copy), rcOk);
    QCOMPARE(stored.AnsweredCount(), 2);
}

QTEST_MAIN(tst_UViewTest)
#include "tst_uviewtest.moc"
