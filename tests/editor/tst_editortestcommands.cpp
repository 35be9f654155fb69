/*
 * Runs the editor frame through its commands and checks what a user and a separate reader would
 * see afterwards. A typical test writes a sample file, opens it through the load command, edits by
 * clicks and keys, triggers a command, then compares labels, tables, the Modified mark and the
 * file read back from disk. The answers to the dialogs are set up before the command that opens
 * them, because the command runs through its dialogs before control comes back to the test. Each
 * test gets an empty folder and cleared settings, so neither files nor fonts carry over from one
 * to the next.
 */
#include "ChildNamed.h"
#include "Cp1251.h"
#include "FormatGrid.h"
#include "FrameDriving.h"
#include "ScriptedDialogs.h"
#include "TemporaryUserFolders.h"
#include "TextAsTyped.h"
#include "UFrTestEdit.h"
#include "UGenOzmel.h"
#include "UTestNameEdit.h"
#include "WhenShown.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// A test file of `count` questions named "Вопрос 1" ... with two variants each.
QString writeTest(const QString &path, const QString &name, int count)
{
    // Points follow the question number: question i gives i points for its first variant and 0 for
    // its second. With a count of 3, the third question holds 3 and 0, and later checks rely on
    // those figures. A count of 0 writes a test that has a name and no questions.
    TozmTest test;
    test.setTestName(cp1251(name));
    for (int i = 1; i <= count; ++i) {
        // The reference is fetched anew on each pass, so none is held across a later AddQuest.
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText(cp1251(u"Вопрос %1"_s.arg(i)));
        quest.AddAnswer(cp1251(u"Да"_s), i);
        quest.AddAnswer(cp1251(u"Нет"_s), 0);
    }
    // A failed write only warns and the path is returned all the same, so the failure surfaces
    // later, in the test that opens the file.
    if (test.SaveToFile(path) != rcOk)
        qWarning("cannot write the sample test");
    return path;
}

// The test as a separate reader finds it in the file.
std::unique_ptr<TozmTest> readBack(const QString &path)
{
    // Loads into an object of its own, so what it reports comes from the disk and not from the
    // frame's memory. The result is null when the file does not load; check it before
    // dereferencing.
    auto test = std::make_unique<TozmTest>();
    if (test->LoadFromFile(path) != rcOk)
        return nullptr;
    return test;
}

// Opens the file through the open command, answering the open dialog.
void open(ScriptedDialogs &dialogs, TFrTestEdit &frame, const QString &path)
{
    // The answer has to be waiting before the trigger, since the dialog is asked for while the
    // command runs. The dialog stays in the shown list, so a test that counts dialogs must count
    // this one too.
    dialogs.answerFile(path);
    childNamed<QAction>(frame, u"Ac_LoadTest"_s)->trigger();
}

// Answers the name dialog with a name, or cancels it when the name is empty.
void answerNameDialog(const QString &name, QString *shownText = nullptr, QString *caption = nullptr)
{
    // The handler runs after this function has returned, when a command brings the dialog up. The
    // name is captured by value for that reason, but the two pointers still refer to the caller's
    // strings, which must live until the dialog has been answered.
    whenShown<TFStrEdit>([=](TFStrEdit &dialog) {
        // The text is read before setText below replaces it, so the caller gets the name the
        // dialog itself proposed.
        if (shownText)
            *shownText = dialog.Edit1->text();
        if (caption)
            *caption = dialog.windowTitle();
        // An empty name stands for cancelling, so this helper cannot be used to confirm the dialog
        // with an empty field.
        if (name.isEmpty()) {
            QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
            return;
        }
        dialog.Edit1->setText(name);
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
}

// The question expected when a changed test is about to be left. Its two lines are separated by a
// carriage return, not a line feed, and the comparison is exact.
Dialogs::Message saveQuestion()
{
    return { u"Подтверждение"_s, u"Тест был изменён!\rСохранить изменения?"_s, Dialogs::Icon::Question,
        Dialogs::Yes | Dialogs::No | Dialogs::Cancel, Dialogs::Yes };
}

// Compares caption, text, icon and the set of buttons; the fifth value that saveQuestion fills in
// takes no part. A failing QCOMPARE returns from this helper only, so the calling test is marked
// as failed but runs on to its next line.
void compareMessage(const Dialogs::Message &shown, const Dialogs::Message &expected)
{
    QCOMPARE(shown.caption, expected.caption);
    QCOMPARE(shown.text, expected.text);
    QCOMPARE(shown.icon, expected.icon);
    QCOMPARE(shown.buttons, expected.buttons);
}

// The expected text is looked up in ResultMessages by the code, so a reworded message does not
// break the tests, while a message for another code does.
void comparesError(const Dialogs::Message &shown, TResultCode code)
{
    compareMessage(
        shown, { u"Ошибка"_s, ResultMessages[code].toString(), Dialogs::Icon::Error, Dialogs::Ok });
}

// Keeps the order in which the dialogs appeared, so one comparison checks both which dialogs came
// up and which came first.
QList<ScriptedDialogs::Kind> kindsShown(const ScriptedDialogs &dialogs)
{
    QList<ScriptedDialogs::Kind> kinds;
    for (const ScriptedDialogs::Shown &shown : dialogs.shown())
        kinds << shown.kind;
    return kinds;
}

} // namespace

// Qt Test calls the private slots as tests, with init before each of them and before each data
// row. A slot whose name ends in _data supplies the rows for the slot of the same name without
// that ending, and the two must agree on column names and types, because QFETCH looks columns up
// by name.
class tst_EditorTestCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void openingShowsTheTestAndEnablesEditing();
    void leavingAChangedTestAsksFirst_data();
    void leavingAChangedTestAsksFirst();
    void cancellingTheOpenDialogKeepsTheEditsMarked();
    void yesSavesTheUnstoredEditOfTheQuestionOnShow();
    void aFileThatIsNotATestShowsItsMessage();
    void aTestWithoutQuestionsShowsThePlaceholders();
    void newTestAsksForAName_data();
    void newTestAsksForAName();
    void savingANewTestAsksForANameOnce();
    void cancellingTheFileNameKeepsTheTestMarked();
    void aSaveThatCannotCreateTheFileShowsItsError();
    void aSaveThatFailsPartWaySaysWhere();
    void saveAsWritesToTheNewFile();
    void aSavedNameAlwaysEndsInOzt_data();
    void aSavedNameAlwaysEndsInOzt();
    void editAfterSavingReachesTheTest();
    void rollingBackANeverSavedTestEmptiesIt();
    void rollingBackARenamedTestShowsTheOldName();
    void rollingBackATestWhoseFileIsGoneKeepsTheEdits();
    void doubleClickOnTheNameRenames();
    void picturesNeedAQuestion();
    void aChosenPictureGoesToTheQuestion_data();
    void aChosenPictureGoesToTheQuestion();
    void aFileThatIsNoPictureLeavesThePictureAsItWas();
    void aPhotoIsStoredUpright();
    void aLargePictureIsOfferedSmaller_data();
    void aLargePictureIsOfferedSmaller();
    void cancellingThePictureDialogChangesNothing();
    void deletingAPictureEmptiesThePane();
    void aUserWithoutSettingsGetsTheDefaultFont();
    void storedFontIsReadValueByValue_data();
    void storedFontIsReadValueByValue();
    void choosingAFontChangesBothTablesAndTheirRows();
    void numberColumnsFitALargeStoredFont();

private:
    TemporaryUserFolders m_userFolders;
    // Replaced in init, unlike m_userFolders, which lasts as long as the test object. Dropping the
    // old QTemporaryDir removes its folder along with the files in it.
    std::unique_ptr<QTemporaryDir> m_files;

    // Only builds a path; nothing is created. It needs the folder made by init, and the path goes
    // stale when the next test or row starts.
    QString file(const QString &name) const { return m_files->filePath(name); }
};

// Frames write their font into these settings, so without the clearing the default font test would
// depend on which tests ran before it. The temporary QSettings object is destroyed at the end of
// the statement, which writes the change out before a frame is built.
void tst_EditorTestCommands::init()
{
    m_files = std::make_unique<QTemporaryDir>();
    QSettings(u"tez"_s, u"ozmel"_s).clear();
}

void tst_EditorTestCommands::openingShowsTheTestAndEnablesEditing()
{
    // Declared before the frame and therefore destroyed after it, so the scripted answers are
    // still there while the frame closes.
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    const QString path = writeTest(file(u"физика.ozt"_s), u"Физика"_s, 3);

    open(dialogs, *frame, path);

    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().constFirst().request.caption, u"Открытие теста"_s);
    QCOMPARE(dialogs.shown().constFirst().request.defaultSuffix, u"ozt"_s);
    QCOMPARE(childNamed<QLabel>(*frame, u"LabelTN"_s)->text(), u"Физика"_s);
    QCOMPARE(frame->QuestRowCount(), 3);
    QCOMPARE(frame->ShownQuest(), 1);
    // Cells are addressed by column and then row, and row 0 is the heading, so question 3 is in
    // row 3.
    QCOMPARE(questionsTable(*frame)->cellText(1, 3), u"Вопрос 3"_s);
    // Question 2 was written with 2 points for its first variant and 0 for the second, hence the 2
    // in its points column.
    QCOMPARE(questionsTable(*frame)->cellText(2, 2), u"2"_s);
    QCOMPARE(answersTable(*frame)->cellText(1, 1), u"Да"_s);
    QCOMPARE(
        childNamed<QLabel>(*frame, u"Label1"_s)->text(), u"Текущий вопрос № 1   Всего вопросов в тесте: 3"_s);
    QCOMPARE(frame->Test().FileName(), path);
    QVERIFY(!frame->Modified());
    // Commands in the Edit category are left out of this check; the others in the list must be
    // enabled once a test is open. The object name is printed so that a failure tells which
    // command it was.
    for (const QAction *command : childNamed<QActionGroup>(*frame, u"AcList1"_s)->actions()) {
        if (command->property("category").toString() != u"Edit"_s)
            QVERIFY2(command->isEnabled(), qPrintable(command->objectName()));
    }
}

void tst_EditorTestCommands::leavingAChangedTestAsksFirst_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("modified");

    // The last three columns are the state after the command. Cancel leaves the first test with
    // its 2 questions and its mark. A loaded test is unmarked, while a new one is marked from the
    // start, as it has no file yet, so both "new" rows that go on expect true.
    QTest::newRow("open, cancel") << u"Ac_LoadTest"_s << int(Dialogs::Cancel) << u"Первый"_s << 2 << true;
    QTest::newRow("open, no") << u"Ac_LoadTest"_s << int(Dialogs::No) << u"Второй"_s << 4 << false;
    QTest::newRow("open, yes") << u"Ac_LoadTest"_s << int(Dialogs::Yes) << u"Второй"_s << 4 << false;
    QTest::newRow("new, cancel") << u"Ac_NewTest"_s << int(Dialogs::Cancel) << u"Первый"_s << 2 << true;
    QTest::newRow("new, no") << u"Ac_NewTest"_s << int(Dialogs::No) << u"Новый"_s << 0 << true;
    QTest::newRow("new, yes") << u"Ac_NewTest"_s << int(Dialogs::Yes) << u"Новый"_s << 0 << true;
}

// Opening a test and making a new one both ask about the changed test first; Yes writes the edit
// into its file before the command goes on, Cancel leaves everything as it was.
void tst_EditorTestCommands::leavingAChangedTestAsksFirst()
{
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(QString, name);
    QFETCH(int, questions);
    QFETCH(bool, modified);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    const QString first = writeTest(file(u"first.ozt"_s), u"Первый"_s, 2);
    const QString second = writeTest(file(u"second.ozt"_s), u"Второй"_s, 4);
    open(dialogs, *frame, first);
    // Nothing leaves the cell after the typing, so the Yes rows also check that text still being
    // edited gets into the file.
    clickCell(answersTable(*frame), 1, 1);
    type(u"Изменено"_s);

    dialogs.answerMessage(Dialogs::Button(answer));
    // Cancel ends the command at the question, so a second answer is set up only for the rows that
    // reach another dialog: a file chooser for opening, the name dialog for a new test.
    if (answer != Dialogs::Cancel) {
        if (command == u"Ac_LoadTest"_s)
            dialogs.answerFile(second);
        else
            answerNameDialog(u"Новый"_s);
    }
    frame->findChild<QAction *>(command)->trigger();

    compareMessage(dialogs.messages().constLast(), saveQuestion());
    QCOMPARE(childNamed<QLabel>(*frame, u"LabelTN"_s)->text(), name);
    QCOMPARE(frame->QuestRowCount(), questions);
    QCOMPARE(frame->Modified(), modified);
    // The first file shows whether a save took place: after Yes its first answer is the typed
    // text, after No and Cancel it is still the one writeTest put there.
    const auto firstFile = readBack(first);
    QVERIFY(firstFile);
    QCOMPARE(
        fromCp1251(firstFile->GetQuest(0).GetAnswer(0)), answer == Dialogs::Yes ? u"Изменено"_s : u"Да"_s);
}

// Answering No to the save question must not clear the mark by itself. The open dialog that
// follows may still be cancelled, and then the same test stays on show with edits that are not on
// disk.
void tst_EditorTestCommands::cancellingTheOpenDialogKeepsTheEditsMarked()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    open(dialogs, *frame, writeTest(file(u"t.ozt"_s), u"Тест"_s, 2));
    clickCell(answersTable(*frame), 1, 2);
    type(u"Правка"_s);

    dialogs.answerMessage(Dialogs::No);
    // An empty file name is how these tests cancel a file chooser.
    dialogs.answerFile(QString());
    childNamed<QAction>(*frame, u"Ac_LoadTest"_s)->trigger();

    QVERIFY(frame->Modified());
    QCOMPARE(fromCp1251(frame->Test().GetQuest(0).GetAnswer(1)), u"Правка"_s);
    QCOMPARE(answersTable(*frame)->cellText(1, 2), u"Правка"_s);
}

void tst_EditorTestCommands::yesSavesTheUnstoredEditOfTheQuestionOnShow()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    const QString path = writeTest(file(u"t.ozt"_s), u"Тест"_s, 3);
    open(dialogs, *frame, path);
    // Question 3 is chosen so that a save writing the edit to the wrong question, such as the
    // first, would be noticed.
    clickCell(questionsTable(*frame), 1, 3);
    clickCell(answersTable(*frame), 2, 2);
    type(u"9"_s);

    // The edit is still in the points editor when the command comes from its shortcut.
    QVERIFY(answersTable(*frame)->InEdit());
    dialogs.answerMessage(Dialogs::Yes);
    // The chooser is cancelled, so the saved test stays in the frame and its cleared mark can be
    // checked at the end.
    dialogs.answerFile(QString());
    // The key goes to the widget with the focus, here the cell's editor, which proves that the
    // shortcut works from inside an edit and not just from the table.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);

    // The first dialog shown belongs to open() above and is skipped. The save question has to come
    // before the chooser.
    QCOMPARE(kindsShown(dialogs).mid(1),
        (QList { ScriptedDialogs::Kind::Message, ScriptedDialogs::Kind::OpenFile }));
    const auto written = readBack(path);
    QVERIFY(written);
    // The test counts from 0 and the table from 1: question 3, variant 2 is GetQuest(2), index 1.
    // Its points go from 0 to 9, and the 3 points of the first variant must stay untouched.
    QCOMPARE(written->GetQuest(2).GetPoints(1), 9);
    QCOMPARE(written->GetQuest(2).GetPoints(0), 3);
    QVERIFY(!frame->Modified());
}

void tst_EditorTestCommands::aFileThatIsNotATestShowsItsMessage()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    open(dialogs, *frame, writeTest(file(u"t.ozt"_s), u"Тест"_s, 3));
    QFile notATest(file(u"notes.ozt"_s));
    QVERIFY(notATest.open(QIODevice::WriteOnly));
    notATest.write("This is a shopping list, not a test.\n");
    notATest.close();

    dialogs.answerFile(notATest.fileName());
    dialogs.answerMessage(Dialogs::Ok);
    childNamed<QAction>(*frame, u"Ac_LoadTest"_s)->trigger();

    // The file itself opens without trouble and its content is refused, so the code expected here
    // is the one for a bad format.
    comparesError(dialogs.messages().constLast(), rcBadFormat);
    QVERIFY(!frame->Modified());
    // The tables show what the test holds after the failed load, never the test before it.
    QCOMPARE(frame->QuestRowCount(), frame->Test().QuestCount());
    QVERIFY(childNamed<QAction>(*frame, u"Ac_AddQuest"_s)->isEnabled());
}

void tst_EditorTestCommands::aTestWithoutQuestionsShowsThePlaceholders()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    // A test with five questions is opened first, so the placeholders are checked against rows
    // that had to be removed, not against a frame that was empty anyway.
    open(dialogs, *frame, writeTest(file(u"full.ozt"_s), u"Полный"_s, 5));

    open(dialogs, *frame, writeTest(file(u"empty.ozt"_s), u"Пустой"_s, 0));

    QCOMPARE(childNamed<QLabel>(*frame, u"LabelTN"_s)->text(), u"Пустой"_s);
    // The table keeps its heading and one blank row even with no questions, so RowCount is 2 while
    // QuestRowCount, which counts questions, is 0.
    QCOMPARE(questionsTable(*frame)->RowCount(), 2);
    QCOMPARE(frame->QuestRowCount(), 0);
    QCOMPARE(frame->AnswerRowCount(), 0);
    QCOMPARE(childNamed<QLabel>(*frame, u"Label1"_s)->text(), u"В тесте нет ни одного вопроса"_s);
    QCOMPARE(childNamed<QLabel>(*frame, u"Panel3"_s)->text(), u"Изображения нет"_s);
}

void tst_EditorTestCommands::newTestAsksForAName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");

    QTest::newRow("named") << u"История"_s << u"История"_s;
    // A QLabel left at its default text format renders a string that looks like rich text. These
    // names must come through the dialog, the test and the label exactly as typed.
    for (const QString &markup : MarkupLikeTexts)
        QTest::newRow(qPrintable(markup)) << markup << markup;
    // Cancelling the name dialog does not cancel the command: the test is still made and keeps the
    // proposed name.
    QTest::newRow("cancelled") << QString() << u"Новый тест"_s;
}

void tst_EditorTestCommands::newTestAsksForAName()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();

    // Both strings are filled by the dialog handler during the trigger below, so they are declared
    // in this scope and read only after it.
    QString shownText;
    QString caption;
    answerNameDialog(typed, &shownText, &caption);
    childNamed<QAction>(*frame, u"Ac_NewTest"_s)->trigger();

    QCOMPARE(shownText, u"Новый тест"_s);
    QCOMPARE(caption, u"Ввод названия теста"_s);
    QCOMPARE(fromCp1251(frame->Test().TestName()), name);
    QCOMPARE(childNamed<QLabel>(*frame, u"LabelTN"_s)->text(), name);
    QVERIFY(showsTextAsTyped(childNamed<QLabel>(*frame, u"LabelTN"_s)));
    QCOMPARE(childNamed<QLabel>(*frame, u"Label1"_s)->text(), u"В тесте нет ни одного вопроса"_s);
    QVERIFY(frame->Test().FileName().isEmpty());
    QVERIFY(frame->Modified());
    QVERIFY(childNamed<QAction>(*frame, u"Ac_AddQuest"_s)->isEnabled());
}

void tst_EditorTestCommands::savingANewTestAsksForANameOnce()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    answerNameDialog(u"Химия"_s);
    childNamed<QAction>(*frame, u"Ac_NewTest"_s)->trigger();
    // The name dialog has gone; the frame's window is the active one again.
    frame->activateWindow();
    // Typed keys are sent to the application's focus widget, and there is none to send them to
    // until the window is active again.
    QVERIFY(QTest::qWaitForWindowActive(frame.get()));
    QTest::mouseClick(childNamed<QPushButton>(*frame, u"BitBtn1"_s), Qt::LeftButton);
    clickCell(questionsTable(*frame), 1, 1);
    type(u"Что такое вода?"_s);
    // Tab leaves the cell, so this text is already stored when the save button is clicked. The
    // second save further down is made with the text still in the editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

    const QString path = file(u"химия.ozt"_s);
    dialogs.answerFile(path);
    QTest::mouseClick(childNamed<QPushButton>(*frame, u"BitBtn5"_s), Qt::LeftButton);
    QCOMPARE(dialogs.shown().constLast().kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(dialogs.shown().constLast().request.caption, u"Сохранение теста"_s);
    QCOMPARE(dialogs.shown().constLast().request.filter, u"файлы теста (*.ozt)"_s);
    QVERIFY(!frame->Modified());

    clickCell(questionsTable(*frame), 1, 1);
    type(u"Что такое лёд?"_s);
    // The test has its file by now, so this save must go straight to disk. No answer is set up for
    // it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(dialogs.shown().size(), 1); // the save chooser, once

    const auto written = readBack(path);
    QVERIFY(written);
    QCOMPARE(fromCp1251(written->TestName()), u"Химия"_s);
    // A click into a question's text and typing adds to what is there, so the file holds both
    // sentences in a row.
    QCOMPARE(fromCp1251(written->GetQuest(0).Text()), u"Что такое вода?Что такое лёд?"_s);
    QVERIFY(!frame->Modified());
}

void tst_EditorTestCommands::cancellingTheFileNameKeepsTheTestMarked()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    answerNameDialog(u"Химия"_s);
    childNamed<QAction>(*frame, u"Ac_NewTest"_s)->trigger();

    dialogs.answerFile(QString());
    // SaveTest is called directly here because its result matters: a cancelled chooser must be
    // reported as not saved, so that a caller does not go on as if the edits were on disk.
    QVERIFY(!frame->SaveTest());

    QVERIFY(frame->Modified());
    QVERIFY(frame->Test().FileName().isEmpty());
}

void tst_EditorTestCommands::aSaveThatCannotCreateTheFileShowsItsError()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    answerNameDialog(u"Химия"_s);
    childNamed<QAction>(*frame, u"Ac_NewTest"_s)->trigger();
    // A folder that is not there, like one the teacher may not write into, takes no file.
    const QString path = file(u"no such folder/test.ozt"_s);

    dialogs.answerFile(path);
    dialogs.answerMessage(Dialogs::Ok);
    childNamed<QAction>(*frame, u"Ac_SaveTest"_s)->trigger();

    QCOMPARE(dialogs.messages().constLast().icon, Dialogs::Icon::Error);
    // The expected text holds the full path and the system's reason in Russian, so this check
    // depends on the language the messages are produced in.
    QCOMPARE(dialogs.messages().constLast().text,
        u"Не могу создать файл «%1»: нет такого файла или каталога"_s.arg(path));
    QVERIFY(frame->Modified());
}

void tst_EditorTestCommands::aSaveThatFailsPartWaySaysWhere()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    answerNameDialog(u"Химия"_s);
    childNamed<QAction>(*frame, u"Ac_NewTest"_s)->trigger();
    childNamed<QAction>(*frame, u"Ac_AddQuest"_s)->trigger();
    // 64 KB of text is sixteen times the 4096-byte limit set below, so the write cannot finish.
    // The text is put into the test directly, past the tables, which is why they are refilled on
    // the next line.
    frame->Test().GetQuest(0).SetText(QByteArray(64 * 1024, 'x'));
    frame->refillFromTest();
    const QString path = file(u"test.ozt"_s);

    // A file size limit makes the disk refuse the write part-way, as a full disk would.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error the program can report; by
    // default the signal would end the test process. The old limits are kept so they can be put
    // back.
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again afterwards without special rights.
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    dialogs.answerFile(path);
    dialogs.answerMessage(Dialogs::Ok);
    childNamed<QAction>(*frame, u"Ac_SaveTest"_s)->trigger();
    // The limit and the handler are restored before the first check. A failing QCOMPARE returns at
    // once, and the limit would then stay in force for the remaining tests in this process.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(frame->Modified());
    QCOMPARE(dialogs.messages().constLast().text,
        u"Не могу записать тест в файл «%1»: файл слишком велик"_s.arg(path));
    QCOMPARE(dialogs.messages().constLast().icon, Dialogs::Icon::Error);
}

void tst_EditorTestCommands::saveAsWritesToTheNewFile()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    const QString original = writeTest(file(u"a.ozt"_s), u"Тест"_s, 2);
    open(dialogs, *frame, original);
    const QString copy = file(u"b.ozt"_s);

    dialogs.answerFile(copy);
    childNamed<QAction>(*frame, u"Ac_SaveAs"_s)->trigger();
    // After a successful save as the test belongs to the new file, so this name is the one the two
    // unsuccessful attempts below must leave in place.
    QCOMPARE(frame->Test().FileName(), copy);
    QVERIFY(readBack(copy));

    // A save as that cannot happen leaves the test with its file.
    dialogs.answerFile(file(u"no such folder/c.ozt"_s));
    dialogs.answerMessage(Dialogs::Ok);
    childNamed<QAction>(*frame, u"Ac_SaveAs"_s)->trigger();
    QCOMPARE(frame->Test().FileName(), copy);

    // Cancelled: nothing at all.
    dialogs.answerFile(QString());
    childNamed<QAction>(*frame, u"Ac_SaveAs"_s)->trigger();
    QCOMPARE(frame->Test().FileName(), copy);
}

void tst_EditorTestCommands::aSavedNameAlwaysEndsInOzt_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<int>("replace");
    QTest::addColumn<QString>("saved");

    // NoButton means that no question about replacing is expected, and an empty saved name means
    // that nothing is written. In "Физика 9.1" the part after the dot is not the test suffix, so
    // .ozt is added; capitals count as the suffix and are kept as typed.
    QTest::newRow("a name with a dot")
        << u"Физика 9.1"_s << QString() << int(Dialogs::NoButton) << u"Физика 9.1.ozt"_s;
    QTest::newRow("the suffix in capitals")
        << u"Физика.OZT"_s << QString() << int(Dialogs::NoButton) << u"Физика.OZT"_s;
    QTest::newRow("an existing file replaced")
        << u"Физика 9.1"_s << u"Физика 9.1.ozt"_s << int(Dialogs::Yes) << u"Физика 9.1.ozt"_s;
    QTest::newRow("an existing file kept")
        << u"Физика 9.1"_s << u"Физика 9.1.ozt"_s << int(Dialogs::No) << QString();
}

void tst_EditorTestCommands::aSavedNameAlwaysEndsInOzt()
{
    QFETCH(QString, chosen);
    QFETCH(QString, existing);
    QFETCH(int, replace);
    QFETCH(QString, saved);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    answerNameDialog(u"Химия"_s);
    childNamed<QAction>(*frame, u"Ac_NewTest"_s)->trigger();
    // The earlier file is written under the name with the suffix, while the chooser returns it
    // without. The clash therefore appears only once the suffix has been added, and the question
    // about it has to come after that.
    if (!existing.isEmpty())
        writeTest(file(existing), u"Прежний"_s, 1);

    dialogs.answerFile(file(chosen));
    if (replace != Dialogs::NoButton)
        dialogs.answerMessage(Dialogs::Button(replace));
    childNamed<QAction>(*frame, u"Ac_SaveAs"_s)->trigger();

    // The folder must hold exactly one file. This catches a second file under the name without the
    // suffix, as well as a file written despite the answer No.
    QCOMPARE(
        QDir(m_files->path()).entryList(QDir::Files), QStringList { existing.isEmpty() ? saved : existing });
    QCOMPARE(frame->Test().FileName(), saved.isEmpty() ? QString() : file(saved));
    // The names of the files are the same in both cases with an existing file, so the test name
    // inside tells which one is on disk.
    if (!saved.isEmpty())
        QCOMPARE(fromCp1251(readBack(file(saved))->TestName()), u"Химия"_s);
    else
        QCOMPARE(fromCp1251(readBack(file(existing))->TestName()), u"Прежний"_s);
}

void tst_EditorTestCommands::editAfterSavingReachesTheTest()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    const QString path = writeTest(file(u"t.ozt"_s), u"Тест"_s, 2);
    open(dialogs, *frame, path);
    QVERIFY(frame->SaveTest());

    clickCell(answersTable(*frame), 1, 1);
    type(u"После"_s);
    // Moving to another question makes the frame store the edit of the one being left. The earlier
    // save must not have cut the tables off from the test.
    clickCell(questionsTable(*frame), 1, 2);

    QCOMPARE(fromCp1251(frame->Test().GetQuest(0).GetAnswer(0)), u"После"_s);
    QVERIFY(frame->Modified());
}

void tst_EditorTestCommands::rollingBackANeverSavedTestEmptiesIt()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    answerNameDialog(u"Черновик"_s);
    childNamed<QAction>(*frame, u"Ac_NewTest"_s)->trigger();
    childNamed<QAction>(*frame, u"Ac_AddQuest"_s)->trigger();
    childNamed<QAction>(*frame, u"Ac_AddQuest"_s)->trigger();

    // With no file to go back to, rolling back means an empty, nameless test without the mark, and
    // no message is expected on the way.
    childNamed<QAction>(*frame, u"Ac_Rollback"_s)->trigger();

    QVERIFY(dialogs.messages().isEmpty());
    QCOMPARE(frame->Test().QuestCount(), 0);
    QVERIFY(frame->Test().TestName().isEmpty());
    QCOMPARE(childNamed<QLabel>(*frame, u"LabelTN"_s)->text(), QString());
    QCOMPARE(frame->QuestRowCount(), 0);
    QCOMPARE(childNamed<QLabel>(*frame, u"Label1"_s)->text(), u"В тесте нет ни одного вопроса"_s);
    QVERIFY(!frame->Modified());
}

void tst_EditorTestCommands::rollingBackARenamedTestShowsTheOldName()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    const QString path = writeTest(file(u"t.ozt"_s), u"Старое имя"_s, 3);
    open(dialogs, *frame, path);
    answerNameDialog(u"Новое имя"_s);
    QTest::keyClick(questionsTable(*frame), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(childNamed<QLabel>(*frame, u"LabelTN"_s)->text(), u"Новое имя"_s);
    QVERIFY(frame->Modified());
    // This Yes answers the question about deleting a question. No answer is set up for the
    // rollback that follows.
    dialogs.answerMessage(Dialogs::Yes);
    QTest::mouseClick(childNamed<QPushButton>(*frame, u"BitBtn2"_s), Qt::LeftButton);
    QCOMPARE(frame->QuestRowCount(), 2);

    childNamed<QAction>(*frame, u"Ac_Rollback"_s)->trigger();

    // The name label has to be refreshed along with the tables, as the rollback brings back both
    // the old name and the deleted question from the file.
    QCOMPARE(childNamed<QLabel>(*frame, u"LabelTN"_s)->text(), u"Старое имя"_s);
    QCOMPARE(frame->QuestRowCount(), 3);
    QCOMPARE(questionsTable(*frame)->cellText(1, 1), u"Вопрос 1"_s);
    QCOMPARE(frame->ShownQuest(), 1);
    QVERIFY(!frame->Modified());
}

void tst_EditorTestCommands::rollingBackATestWhoseFileIsGoneKeepsTheEdits()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    const QString path = writeTest(file(u"t.ozt"_s), u"Старое имя"_s, 3);
    open(dialogs, *frame, path);
    answerNameDialog(u"Новое имя"_s);
    QTest::keyClick(questionsTable(*frame), Qt::Key_N, Qt::ControlModifier);
    // The file goes away while the frame holds a changed test. The rollback must notice this
    // before giving up what it has in memory, or the edits would be lost with nothing to replace
    // them.
    QVERIFY(QFile::remove(path));

    dialogs.answerMessage(Dialogs::Ok);
    childNamed<QAction>(*frame, u"Ac_Rollback"_s)->trigger();

    QCOMPARE(dialogs.messages().constLast().icon, Dialogs::Icon::Error);
    QCOMPARE(dialogs.messages().constLast().text,
        u"Не могу открыть файл «%1»: нет такого файла или каталога"_s.arg(path));
    QCOMPARE(childNamed<QLabel>(*frame, u"LabelTN"_s)->text(), u"Новое имя"_s);
    QCOMPARE(frame->QuestRowCount(), 3);
    QVERIFY(frame->Modified());
}

void tst_EditorTestCommands::doubleClickOnTheNameRenames()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    open(dialogs, *frame, writeTest(file(u"t.ozt"_s), u"Тест"_s, 1));

    QString caption;
    answerNameDialog(u"Переименован"_s, nullptr, &caption);
    QTest::mouseDClick(childNamed<QLabel>(*frame, u"LabelTN"_s), Qt::LeftButton);

    // Renaming uses the same dialog as making a new test but under another caption, so the caption
    // tells the two apart.
    QCOMPARE(caption, u"Изменение названия теста"_s);
    QCOMPARE(childNamed<QLabel>(*frame, u"LabelTN"_s)->text(), u"Переименован"_s);
    QVERIFY(frame->Modified());
}

void tst_EditorTestCommands::picturesNeedAQuestion()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    open(dialogs, *frame, writeTest(file(u"empty.ozt"_s), u"Пустой"_s, 0));

    // All three ways to the picture, two commands and a double click on the pane, have to do
    // nothing when there is no question to hold it.
    childNamed<QAction>(*frame, u"Ac_LoadPicture"_s)->trigger();
    childNamed<QAction>(*frame, u"Ac_DeletePicture"_s)->trigger();
    QTest::mouseDClick(childNamed<QLabel>(*frame, u"Panel3"_s), Qt::LeftButton);

    QCOMPARE(dialogs.shown().size(), 1); // the open dialog only
    QVERIFY(!frame->Modified());
}

void tst_EditorTestCommands::aChosenPictureGoesToTheQuestion_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("bitmap") << u"BMP"_s;
    QTest::newRow("png") << u"PNG"_s;
    QTest::newRow("jpeg") << u"JPG"_s;
}

void tst_EditorTestCommands::aChosenPictureGoesToTheQuestion()
{
    QFETCH(QString, format);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    const QString path = writeTest(file(u"t.ozt"_s), u"Тест"_s, 2);
    open(dialogs, *frame, path);
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = file(u"picture."_s + format.toLower());
    QVERIFY(image.save(picture, format.toLatin1().constData()));
    // The second question is selected, so the picture must end up at index 1 and question 0 must
    // stay without one, which the last check confirms.
    clickCell(questionsTable(*frame), 1, 2);

    dialogs.answerFile(picture);
    QTest::mouseDClick(childNamed<QLabel>(*frame, u"Panel3"_s), Qt::LeftButton);

    const Dialogs::FileRequest request = dialogs.shown().constLast().request;
    QCOMPARE(request.caption, u"Выбор изображения"_s);
    QVERIFY(request.filter.startsWith(u"Bitmaps (*.bmp)"_s));
    QVERIFY(frame->Modified());
    QVERIFY(childNamed<QLabel>(*frame, u"Image1"_s)->isVisible());
    QCOMPARE(childNamed<QLabel>(*frame, u"Panel3"_s)->text(), QString());
    QVERIFY(frame->SaveTest());
    const auto written = readBack(path);
    QVERIFY(written);
    QCOMPARE(written->GetQuest(1).Picture().size(), QSize(120, 60));
    // Whatever format was chosen, the test file holds the picture as bitmap data, which starts
    // with the letters BM.
    QVERIFY(written->GetQuest(1).Picture().bmpData().startsWith("BM"));
    QVERIFY(written->GetQuest(0).Picture().isEmpty());
}

void tst_EditorTestCommands::aPhotoIsStoredUpright()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    open(dialogs, *frame, writeTest(file(u"t.ozt"_s), u"Тест"_s, 1));
    // The sides differ on purpose: a quarter turn of a 40×20 picture can be seen from its size
    // alone.
    QImage sideways(40, 20, QImage::Format_RGB32);
    sideways.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(sideways.save(&buffer, "JPG"));
    // The camera held upright: the picture lies on its side, and its Exif orientation 6 says to
    // turn it a quarter clockwise.
    const QByteArray exif
        = QByteArray("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    // A JPEG segment's length counts its own two bytes but not the marker before it: 32 + 2 = 34,
    // written below as the bytes 0x00 and 0x22, high byte first.
    const quint16 length = quint16(exif.size() + 2);
    // Offset 2 is just after the two-byte marker that opens a JPEG file, so the Exif segment comes
    // ahead of the other segments. The explicit array lengths matter because the data contains
    // zero bytes.
    jpeg.insert(2, QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + exif);
    QFile photo(file(u"photo.jpg"_s));
    QVERIFY(photo.open(QIODevice::WriteOnly));
    photo.write(jpeg);
    photo.close();

    dialogs.answerFile(file(u"photo.jpg"_s));
    childNamed<QAction>(*frame, u"Ac_LoadPicture"_s)->trigger();

    QCOMPARE(frame->Test().GetQuest(0).Picture().size(), QSize(20, 40));
}

void tst_EditorTestCommands::aLargePictureIsOfferedSmaller_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QSize>("stored");
    // The sizes agree with three bytes a point: 3000×2000×3 is 18,000,000 bytes, or 17.2 MB, and
    // 1448×965×3 is 4,191,960 bytes, just under 4 MB. The reduced size keeps the 3:2 proportions
    // to the nearest point.
    QTest::newRow("reduced") << int(Dialogs::Yes) << QSize(1448, 965);
    QTest::newRow("kept") << int(Dialogs::No) << QSize(3000, 2000);
}

void tst_EditorTestCommands::aLargePictureIsOfferedSmaller()
{
    QFETCH(int, answer);
    QFETCH(QSize, stored);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    open(dialogs, *frame, writeTest(file(u"t.ozt"_s), u"Тест"_s, 1));
    QImage photo(3000, 2000, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QVERIFY(photo.save(file(u"photo.png"_s)));

    dialogs.answerFile(file(u"photo.png"_s));
    // The file answer is used first and this one second, as the question can be put only after the
    // picture has been read and its size is known.
    dialogs.answerMessage(Dialogs::Button(answer));
    childNamed<QAction>(*frame, u"Ac_LoadPicture"_s)->trigger();

    const Dialogs::Message question = dialogs.messages().constLast();
    QCOMPARE(question.icon, Dialogs::Icon::Question);
    QCOMPARE(question.text,
        u"Изображение 3000×2000 точек займёт в тесте 17,2 МБ.\rУменьшить его до 1448×965 точек (4,0 МБ)?\r"
        u"Нет — оставить изображение как есть."_s);
    QCOMPARE(frame->Test().GetQuest(0).Picture().size(), stored);
    QVERIFY(frame->Modified());
}

void tst_EditorTestCommands::aFileThatIsNoPictureLeavesThePictureAsItWas()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    open(dialogs, *frame, writeTest(file(u"t.ozt"_s), u"Тест"_s, 1));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The picture is set on the test directly and shown with ShowQuest, past the load command, so
    // the frame stays unmarked and the last check can tell whether the failed load marked it.
    QVERIFY(frame->Test().GetQuest(0).Picture().setImage(image));
    frame->ShowQuest(1);
    // A copy, compared afterwards by content, so a picture that was replaced or partly overwritten
    // would be noticed.
    const BmpPicture before = frame->Test().GetQuest(0).Picture();
    QFile text(file(u"readme.bmp"_s));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    dialogs.answerFile(text.fileName());
    dialogs.answerMessage(Dialogs::Ok);
    childNamed<QAction>(*frame, u"Ac_LoadPicture"_s)->trigger();

    const Dialogs::Message shown = dialogs.messages().constLast();
    QCOMPARE(shown.caption, u"Ошибка"_s);
    QCOMPARE(shown.icon, Dialogs::Icon::Error);
    QVERIFY(shown.text.contains(QDir::toNativeSeparators(text.fileName())));
    QVERIFY(frame->Test().GetQuest(0).Picture() == before);
    QVERIFY(childNamed<QLabel>(*frame, u"Image1"_s)->isVisible());
    QVERIFY(!frame->Modified());
}

void tst_EditorTestCommands::cancellingThePictureDialogChangesNothing()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    open(dialogs, *frame, writeTest(file(u"t.ozt"_s), u"Тест"_s, 1));

    dialogs.answerFile(QString());
    QTest::keyClick(questionsTable(*frame), Qt::Key_P, Qt::ControlModifier);

    // Pictures are asked for through a dialog kind of their own, distinct from the one for opening
    // a test.
    QCOMPARE(dialogs.shown().constLast().kind, ScriptedDialogs::Kind::OpenPicture);
    QVERIFY(!frame->Modified());
    QVERIFY(frame->Test().GetQuest(0).Picture().isEmpty());
}

void tst_EditorTestCommands::deletingAPictureEmptiesThePane()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    const QString path = writeTest(file(u"t.ozt"_s), u"Тест"_s, 1);
    open(dialogs, *frame, path);
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(frame->Test().GetQuest(0).Picture().setImage(image));
    // Shows the picture first, so that the pane really has something to lose when the command
    // comes. The question's row is 1 here, its index in the test 0.
    frame->ShowQuest(1);

    QTest::keyClick(questionsTable(*frame), Qt::Key_P, Qt::AltModifier);

    QVERIFY(dialogs.messages().isEmpty());
    QVERIFY(frame->Test().GetQuest(0).Picture().isEmpty());
    QCOMPARE(childNamed<QLabel>(*frame, u"Panel3"_s)->text(), u"Изображения нет"_s);
    QVERIFY(!childNamed<QLabel>(*frame, u"Image1"_s)->isVisible());
    QVERIFY(frame->Modified());
}

void tst_EditorTestCommands::aUserWithoutSettingsGetsTheDefaultFont()
{
    {
        // The inner block destroys this frame before the settings are read below, so the checks
        // see what a closed frame leaves behind. The frame is never shown, as its fonts are set
        // without that.
        TFrTestEdit frame;
        for (const TTEZFormatStringGrid *grid : { questionsTable(frame), answersTable(frame) }) {
            QCOMPARE(grid->font().family(), u"Courier New"_s);
            QCOMPARE(grid->font().pointSize(), 9);
            QVERIFY(!grid->font().bold() && !grid->font().italic());
            // The height depends on the screen's resolution, so it is checked only at 96 dpi: 9
            // points are 9 × 96 / 72 = 12 pixels, plus 8 makes 20.
            if (grid->logicalDpiY() == 96)
                QCOMPARE(grid->defaultRowHeight(), 20);
        }
    }
    const QSettings stored(u"tez"_s, u"ozmel"_s);
    QCOMPARE(stored.value(u"fk_name"_s).toString(), u"Courier New"_s);
    QCOMPARE(stored.value(u"fk_charset"_s).toString(), u"204"_s);
    QCOMPARE(stored.value(u"fk_color"_s).toString(), u"-2147483640"_s);
    QCOMPARE(stored.value(u"fk_size"_s).toString(), u"9"_s);
    QCOMPARE(stored.value(u"fk_style"_s).toString(), u"0"_s);
}

void tst_EditorTestCommands::storedFontIsReadValueByValue_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");

    // The style is a sum of flags: 1 gives bold alone and 3 gives bold and italic. In the second
    // row the size is not a number, so it falls back to 9 while the style next to it is still
    // honoured.
    QTest::newRow("bold italic, 12") << u"12"_s << u"3"_s << 12 << true << true;
    QTest::newRow("letters in the size") << u"abc"_s << u"1"_s << 9 << true << false;
}

void tst_EditorTestCommands::storedFontIsReadValueByValue()
{
    QFETCH(QString, size);
    QFETCH(QString, style);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    {
        // The block ends the life of this object, which writes the values out before the frame
        // below reads them.
        QSettings stored(u"tez"_s, u"ozmel"_s);
        stored.setValue(u"fk_size"_s, size);
        stored.setValue(u"fk_style"_s, style);
    }
    {
        TFrTestEdit frame;
        QCOMPARE(answersTable(frame)->font().pointSize(), pointSize);
        QCOMPARE(answersTable(frame)->font().bold(), bold);
        QCOMPARE(answersTable(frame)->font().italic(), italic);
        QCOMPARE(questionsTable(frame)->font().family(), u"Courier New"_s);
    }
    const QSettings stored(u"tez"_s, u"ozmel"_s);
    QCOMPARE(stored.value(u"fk_style"_s).toString(), style);
    // The size is stored back as the one actually used, so "abc" has turned into "9" once the
    // frame is gone.
    QCOMPARE(stored.value(u"fk_size"_s).toString(), QString::number(pointSize));
}

void tst_EditorTestCommands::choosingAFontChangesBothTablesAndTheirRows()
{
    ScriptedDialogs dialogs;
    auto frame = shownFrame();
    QFont chosen(u"DejaVu Sans"_s, 16);
    chosen.setBold(true);
    chosen.setItalic(true);

    dialogs.answerFont(chosen);
    childNamed<QAction>(*frame, u"Ac_FontTune"_s)->trigger();

    for (const TTEZFormatStringGrid *grid : { questionsTable(*frame), answersTable(*frame) }) {
        QCOMPARE(grid->font().pointSize(), 16);
        QVERIFY(grid->font().bold());
        // The row height follows the new font: at 96 dpi, 16 points are 21.33 pixels, rounded to
        // 21, plus 8 makes 29.
        QCOMPARE(grid->defaultRowHeight(), qRound(16 * grid->logicalDpiY() / 72.0) + 8);
    }
    // The editor of the question text keeps its own font, whatever is chosen for the tables.
    const QWidget *questEditor = questionsTable(*frame)->Columns(1)->Editor();
    QCOMPARE(questEditor->font().family(), u"Courier New"_s);
    QCOMPARE(questEditor->font().pointSize(), 9);
    QVERIFY(!frame->Modified());

    // A cancelled chooser leaves the font.
    dialogs.answerFont(std::nullopt);
    childNamed<QAction>(*frame, u"Ac_FontTune"_s)->trigger();
    QCOMPARE(questionsTable(*frame)->font().pointSize(), 16);

    // The frame is destroyed by hand so that its settings are final before they are read; this is
    // why the pointer is not const here. The stored 3 stands for bold and italic together.
    frame.reset();
    QCOMPARE(QSettings(u"tez"_s, u"ozmel"_s).value(u"fk_style"_s).toString(), u"3"_s);
}

void tst_EditorTestCommands::numberColumnsFitALargeStoredFont()
{
    // Stored before the frame is built, because the frame takes its font from the settings when it
    // is created.
    QSettings(u"tez"_s, u"ozmel"_s).setValue(u"fk_size"_s, u"14"_s);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    // Ten thousand questions bring five-digit numbers into the first column, the width checked at
    // the end.
    open(dialogs, *frame, writeTest(file(u"t.ozt"_s), u"Тест"_s, 10000));

    // A column fits when it is at least 4 pixels wider than the larger of two widths: the number
    // in the table's font and the heading in the heading's font. Both are measured, since a short
    // number can stand under a long heading.
    const auto fits = [](const TTEZFormatStringGrid *grid, int column, const QString &number) {
        const int needed = qMax(grid->fontMetrics().horizontalAdvance(number),
            grid->horizontalHeader()->fontMetrics().horizontalAdvance(grid->cellText(column, 0)));
        return grid->columnWidth(column) >= needed + 4;
    };
    for (const TTEZFormatStringGrid *grid : { questionsTable(*frame), answersTable(*frame) }) {
        QCOMPARE(grid->horizontalHeader()->font().pointSize(), 14);
        QVERIFY2(fits(grid, 2, u"65535"_s), qPrintable(grid->objectName()));
    }
    QVERIFY(fits(questionsTable(*frame), 0, u"10000"_s));
}

// Builds a full QApplication, which the widgets need, and runs the class. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_EditorTestCommands)
#include "tst_editortestcommands.moc"
