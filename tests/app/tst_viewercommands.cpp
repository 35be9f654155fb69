/*
 * Runs the commands that view a test, carry one out and show a stored result, from the main
 * window's actions to the files they write. Tests are built in memory by fillTest() and either put
 * into the editor or saved for a scripted file dialog to hand over. The commands bring up their
 * dialogs while trigger() is running, so each test first queues the answers and the whenShown()
 * callbacks in the order the dialogs will come, and only then triggers. What the command left
 * behind is checked afterwards.
 */
#include "ChildNamed.h"
#include "Cp1251.h"
#include "FileChooser.h"
#include "FormatGrid.h"
#include "MinutesEdit.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "StartUp.h"
#include "TemporaryUserFolders.h"
#include "UFrTestEdit.h"
#include "UTestNameEdit.h"
#include "UTestResults.h"
#include "UViewTest.h"
#include "UozmelAdmin.h"
#include "WhenShown.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A TozmTest takes and gives its texts as windows-1251 bytes; questionTexts() makes the way back
// with fromCp1251().
QByteArray cp1251(const QString &text)
{
    return toCp1251(text).value();
}

// A test of `count` questions "Вопрос 1" ... with three variants each, the first worth a point.
void fillTest(TozmTest &test, int count)
{
    test.setTestName(cp1251(u"Тест 1.2"_s));
    for (int q = 0; q < count; ++q) {
        // AddQuest() gives the index of the new question. The reference is fetched anew on each
        // turn and not kept across the next addition.
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText(cp1251(u"Вопрос %1"_s.arg(q + 1)));
        for (int v = 0; v < 3; ++v)
            quest.AddAnswer(cp1251(u"Ответ %1.%2"_s.arg(q + 1).arg(v + 1)), v == 0 ? 1 : 0);
        // Each question starts out answered, so a filled test of 5 has an AnsweredCount() of 5.
        // The testing test relies on this to see that the student starts without answers while the
        // editor keeps its own.
        quest.SetChosen(0);
    }
}

QAction *command(const TFTestAdmin &window, const QString &name)
{
    return window.findChild<QAction *>(name);
}

QMenu *actionsMenu(const TFTestAdmin &window)
{
    for (QAction *item : window.menuBar()->actions())
        if (QString(item->text()).remove(u'&') == u"Действия")
            return item->menu();
    return nullptr;
}

// The student types a name, ticks the limit and sets its minutes.
void enterStudent(const QString &name, int minutes)
{
    // Only arranges the input and returns; the dialog appears later. The lambda therefore captures
    // by value, as the arguments are gone by the time it runs. With 0 minutes the limit is left as
    // the dialog has it.
    whenShown<TFStrEdit>([=](TFStrEdit &dialog) {
        dialog.Edit1->setText(name);
        if (minutes > 0) {
            dialog.CheckBox1->click();
            dialog.RxCalcEdit1->setValue(minutes);
        }
        dialog.BitBtn1->click();
    });
}

// The questions with their variants, in no particular order.
QStringList questionTexts(const TozmTest &test)
{
    QStringList texts;
    for (int q = 0; q < test.QuestCount(); ++q) {
        QStringList variants;
        for (int v = 0; v < test.GetQuest(q).AnswerCount(); ++v)
            variants << fromCp1251(test.GetQuest(q).GetAnswer(v));
        // The variants are sorted before they are joined, or the same question in another order
        // would give another string. The first one of fillTest() becomes "Вопрос 1|Ответ 1.1|Ответ
        // 1.2|Ответ 1.3".
        variants.sort();
        texts << fromCp1251(test.GetQuest(q).Text()) + u'|' + variants.join(u'|');
    }
    texts.sort();
    return texts;
}

} // namespace

// Tests of the viewing and testing commands. One set of folders serves them all, so each test uses
// file names of its own: a result name already taken would get a number added.
class tst_ViewerCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { StartUp::setUpApplication(); }
    void captionsFollowTheEditorsTest();
    void viewingAnEmptyEditorAsksForATestFile();
    void viewingShowsTheQuestionBeingTyped();
    void testFileThatCannotBeLoadedIsReported();
    void testingStoresTheResultAndShowsItsSummary();
    void twoStudentsOfOneNameGetTwoFiles();
    void viewingAResultShowsTheStudentsOrderAndTheSummary();
    void resultWithoutQuestionsShowsOnlyTheSummary();

private:
    TemporaryUserFolders m_folders;
};

void tst_ViewerCommands::captionsFollowTheEditorsTest()
{
    TFTestAdmin window;
    QAction *view = command(window, u"Ac_ViewTest"_s);
    QAction *testing = command(window, u"Ac_Testing"_s);
    QAction *answers = command(window, u"Ac_ViewAnswers"_s);
    QCOMPARE(actionsMenu(window)->actions().mid(0, 3), QList<QAction *>({ view, testing, answers }));
    QCOMPARE(view->text(), u"Открыть и просмотреть тест"_s);
    QCOMPARE(testing->text(), u"Открыть и выполнить тест"_s);
    QCOMPARE(answers->text(), u"Просмотр результатов тестирования"_s);
    QCOMPARE(view->toolTip(), u"Простой просмотр вопросов и вариантов ответов теста"_s);
    QCOMPARE(testing->toolTip(), u"Выполнить тест"_s);
    QCOMPARE(answers->toolTip(), u"Просмотр ответов студентов"_s);

    fillTest(window.FrETest->Test(), 1);
    // The test was filled behind the window's back. The captions are renewed when the menu is
    // about to open, so sending the signal is enough and no popup is needed.
    Q_EMIT actionsMenu(window)->aboutToShow();
    QCOMPARE(view->text(), u"Просмотреть тест"_s);
    QCOMPARE(testing->text(), u"Выполнить тест"_s);
    QVERIFY(view->isEnabled() && testing->isEnabled() && answers->isEnabled());
}

void tst_ViewerCommands::viewingAnEmptyEditorAsksForATestFile()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    // An empty answer gives the command no file. It must then stop after this one dialog, with no
    // message following.
    dialogs.answerFile({});
    command(window, u"Ac_ViewTest"_s)->trigger();
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().at(0).kind, ScriptedDialogs::Kind::OpenFile);
    // The request must carry the caption of the editor's own file chooser.
    QCOMPARE(dialogs.shown().at(0).request.caption,
        childNamed<FileChooser>(*window.FrETest, u"ODialog"_s)->request().caption);

    TozmTest stored;
    fillTest(stored, 2);
    const QString path = m_folders.documents() + u"/two.ozt"_s;
    QCOMPARE(stored.SaveToFile(path), rcOk);
    dialogs.answerFile(path);
    whenShown<TFViewTest>([&](TFViewTest &dialog) {
        QCOMPARE(dialog.windowTitle(), u"Просмотр теста - "_s + path);
        QCOMPARE(dialog.Viewer->Memo1->toPlainText(), u"Вопрос 1"_s);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    command(window, u"Ac_ViewTest"_s)->trigger();
    // The file was only viewed: its two questions must not have gone into the editor.
    QCOMPARE(window.FrETest->Test().QuestCount(), 0);
}

void tst_ViewerCommands::viewingShowsTheQuestionBeingTyped()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    fillTest(window.FrETest->Test(), 2);
    // The questions were added to the test directly, so the editor has to be told to show them
    // before a cell can be clicked.
    window.FrETest->refillFromTest();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    TTEZFormatStringGrid *questions = childNamed<TTEZFormatStringGrid>(*window.FrETest, u"sg_q"_s);
    QTest::mouseClick(questions->viewport(), Qt::LeftButton, {}, questions->cellRect(1, 1).center());
    // The focus widget is asked for again for each character, since the first one may open a cell
    // editor that takes the focus. The character travels as the event's text, so no key code is
    // needed.
    for (const QChar character : u", дополнен"_s)
        QTest::sendKeyEvent(
            QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(character), Qt::NoModifier);

    whenShown<TFViewTest>([&](TFViewTest &dialog) {
        QCOMPARE(dialog.Viewer->Memo1->toPlainText(), u"Вопрос 1, дополнен"_s);
        dialog.close();
    });
    // Triggered directly, with no Enter and no click elsewhere, so the typed text has not been
    // confirmed by the user. The viewer must show it all the same.
    command(window, u"Ac_ViewTest"_s)->trigger();
}

void tst_ViewerCommands::testFileThatCannotBeLoadedIsReported()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    const QString path = m_folders.documents() + u"/broken.ozt"_s;
    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a test");
    // Closed before the command runs, so that the bytes are in the file when it is read.
    broken.close();
    dialogs.answerFile(path);
    dialogs.answerMessage(Dialogs::Ok);
    command(window, u"Ac_Testing"_s)->trigger();
    const Dialogs::Message shown = dialogs.messages().at(0);
    QCOMPARE(shown.caption, u"Ошибка"_s);
    QCOMPARE(shown.icon, Dialogs::Icon::NoIcon);
    QCOMPARE(shown.buttons, Dialogs::Buttons(Dialogs::Ok));
    // Either message will do: the test doesn't fix whether the file is turned down as unreadable
    // or as wrongly formed.
    QVERIFY(shown.text == ResultMessages.at(rcLoadError) || shown.text == ResultMessages.at(rcBadFormat));
}

void tst_ViewerCommands::testingStoresTheResultAndShowsItsSummary()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    fillTest(window.FrETest->Test(), 5);
    window.FrETest->refillFromTest();
    // Dots are dropped from both parts and a hyphen joins them: "Иванов И.И." and "Тест 1.2" give
    // "Иванов ИИ-Тест 12.ozr".
    const QString expected = QDir(Settings::defaultResultsDir()).filePath(u"Иванов ИИ-Тест 12.ozr"_s);

    enterStudent(u"Иванов И.И."_s, 1);
    whenShown<TFViewTest>([&](TFViewTest &dialog) {
        QCOMPARE(dialog.windowTitle(), u"Тестирование - Тест 1.2 - Иванов И.И."_s);
        QCOMPARE(dialog.Viewer->totalSeconds(), 60);
        QCOMPARE(dialog.Viewer->test().AnsweredCount(), 0);
        // The limit of 1 minute is 60 seconds, and calling the tick 60 times uses it up without
        // waiting. The dialog must then close by itself, possibly only after further events, hence
        // the retrying check.
        for (int second = 0; second < 60; ++second)
            dialog.Viewer->TimerTickTimer();
        QTRY_VERIFY(!dialog.isVisible());
    });
    whenShown<TFTestResults>([&](TFTestResults &summary) {
        QCOMPARE(summary.Label8->text(), u"Иванов И.И."_s);
        QCOMPARE(summary.Label11->text(), u"5"_s);
        QCOMPARE(
            summary.Label19->text(), u"Результаты тестирования записаны в файле\n\"%1\""_s.arg(expected));
        summary.accept();
    });
    command(window, u"Ac_Testing"_s)->trigger();
    QVERIFY(dialogs.messages().isEmpty());

    // The result is read back from disk: it must hold the student's name, no answers and the same
    // questions, in whatever order they were put.
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(expected), rcOk);
    QCOMPARE(stored.StudName(), cp1251(u"Иванов И.И."_s));
    QCOMPARE(stored.AnsweredCount(), 0);
    QCOMPARE(questionTexts(stored), questionTexts(window.FrETest->Test()));
    // The editor's test keeps its own answers.
    QCOMPARE(window.FrETest->Test().AnsweredCount(), 5);
}

void tst_ViewerCommands::twoStudentsOfOneNameGetTwoFiles()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    fillTest(window.FrETest->Test(), 2);
    window.FrETest->refillFromTest();
    const QDir results(Settings::defaultResultsDir());
    // Both runs use the same name and the same test. The second must not overwrite the first: it
    // goes to "Петров-Тест 12-1.ozr".
    for (int run = 0; run < 2; ++run) {
        enterStudent(u"Петров"_s, 0);
        whenShown<TFViewTest>([&](TFViewTest &dialog) {
            dialog.Viewer->variantRadios().at(0)->click();
            // The radio buttons are fetched again after the move, so that the second click goes to
            // those of the question now shown.
            dialog.Viewer->GoToQuestion(1);
            dialog.Viewer->variantRadios().at(1)->click();
            dialog.BitBtn1->click();
        });
        whenShown<TFTestResults>([&](TFTestResults &summary) { summary.accept(); });
        command(window, u"Ac_Testing"_s)->trigger();
    }
    QVERIFY(results.exists(u"Петров-Тест 12.ozr"_s));
    QVERIFY(results.exists(u"Петров-Тест 12-1.ozr"_s));
}

void tst_ViewerCommands::viewingAResultShowsTheStudentsOrderAndTheSummary()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    TozmTest result;
    fillTest(result, 3);
    result.setStudName(cp1251(u"Сидоров"_s));
    // Question 3 comes first and its variants now run 3.3, 3.2, 3.1. The choice is made after the
    // exchange, so position 2 means "Ответ 3.1". The viewer has to show just this order and
    // choice.
    result.ExchangeQuests(0, 2);
    result.GetQuest(0).ExchangeAnswers(0, 2);
    result.GetQuest(0).SetChosen(2);
    const QString path = QDir(Settings::defaultResultsDir()).filePath(u"Сидоров-Тест 12.ozr"_s);
    QCOMPARE(result.SaveToFile(path), rcOk);

    // The first call gets no file and serves only to look at what the dialog was asked for.
    dialogs.answerFile({});
    command(window, u"Ac_ViewAnswers"_s)->trigger();
    const ScriptedDialogs::Shown asked = dialogs.shown().at(0);
    QCOMPARE(asked.request.caption, u"Открытие файла с результатами тестирования"_s);
    QCOMPARE(asked.request.filter, u"результаты тестирования (*.ozr)"_s);
    // Compared as QDir, so that a different spelling of the same path, such as a trailing slash,
    // doesn't matter.
    QCOMPARE(QDir(asked.request.directory), QDir(Settings::defaultResultsDir()));

    dialogs.answerFile(path);
    whenShown<TFViewTest>([&](TFViewTest &dialog) {
        QCOMPARE(dialog.windowTitle(), u"Просмотр результата тестирования - "_s + path);
        QCOMPARE(dialog.Viewer->Memo1->toPlainText(), u"Вопрос 3"_s);
        QCOMPARE(dialog.Viewer->variantLabels().at(0)->text(), u"Ответ 3.3"_s);
        QVERIFY(dialog.Viewer->variantRadios().at(2)->isChecked());
        dialog.close();
    });
    // The summary comes after the viewer has been closed, and it has to name the file the result
    // was read from.
    whenShown<TFTestResults>([&](TFTestResults &summary) {
        QCOMPARE(summary.Label8->text(), u"Сидоров"_s);
        QCOMPARE(summary.Label10->text(), u"3"_s);
        QCOMPARE(summary.Label12->text(), u"5"_s);
        QVERIFY(summary.Label19->text().contains(path));
        summary.accept();
    });
    command(window, u"Ac_ViewAnswers"_s)->trigger();
}

void tst_ViewerCommands::resultWithoutQuestionsShowsOnlyTheSummary()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    // Not filled, so it has no questions, and there is nothing for the viewer to show. Only a
    // summary callback is arranged, as no viewer is expected.
    TozmTest result;
    result.setStudName("Empty");
    const QString path = QDir(Settings::defaultResultsDir()).filePath(u"Empty.ozr"_s);
    QCOMPARE(result.SaveToFile(path), rcOk);
    dialogs.answerFile(path);
    whenShown<TFTestResults>([&](TFTestResults &summary) {
        QCOMPARE(summary.Label9->text(), u"0"_s);
        QCOMPARE(summary.Label12->text(), u"5"_s);
        summary.accept();
    });
    command(window, u"Ac_ViewAnswers"_s)->trigger();
}

// As QTEST_MAIN defines main(), these tests form a program of their own, with one application
// object shared by its test functions.
QTEST_MAIN(tst_ViewerCommands)
#include "tst_viewercommands.moc"
