/*
 * Drives the test editing frame as a user would, with clicks, typed keys and commands, and checks
 * what its tables show against what the TozmTest behind them holds. Most cases start with load(),
 * which fills the test and then the tables. An edit lives in a cell first and reaches the test
 * when its question is stored, by StoreQuest() or by selecting in the questions table. Cells are
 * addressed column first; row 0 holds the headings and table row n stands for index n - 1 in the
 * test. Where a command asks or warns, the reply is queued in ScriptedDialogs before the command
 * runs.
 */
#include "ChildNamed.h"
#include "Cp1251.h"
#include "FormatGrid.h"
#include "FrameDriving.h"
#include "PictureFit.h"
#include "ScriptedDialogs.h"
#include "TemporaryUserFolders.h"
#include "UFrTestEdit.h"
#include "UFrTestEditShared.h"
#include "UGenOzmel.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Variant
{
    QString text;
    // Signed, so a case can load negative points such as -3, which typing in the points cell does
    // not allow: there the minus is refused.
    qint32 points;
};

// The order of the variants is the order of the answer rows: the first becomes row 1 of the
// answers table and answer 0 of the test. An empty list gives a question whose answers table holds
// just a placeholder row numbered 0.
struct Quest
{
    QString text;
    QList<Variant> variants;
};

// The test keeps its texts as code page 1251 bytes. Decoding them here lets the checks compare
// against ordinary QString literals.
QString textOf(const QByteArray &bytes)
{
    return fromCp1251(bytes);
}

// Puts the test into the frame as an opened test is: tables refilled, question 1 on show.
void load(TFrTestEdit &frame, const QList<Quest> &quests)
{
    TozmTest &test = frame.Test();
    test.Clear();
    test.setTestName(cp1251(u"Проверка"_s));
    for (const Quest &quest : quests) {
        // AddQuest() returns the index of the new question, which GetQuest() turns into a
        // reference, so the text and variants that follow land in the question just added.
        TQuest &added = test.GetQuest(test.AddQuest());
        added.SetText(cp1251(quest.text));
        for (const Variant &variant : quest.variants)
            added.AddAnswer(cp1251(variant.text), variant.points);
    }
    // The tables are built from the test, so the refill has to come after the last question and
    // variant are in.
    frame.refillFromTest();
    frame.EnableEditing();
    // Cleared last, so that a later check of Modified() speaks about the steps of the test case
    // and not about the loading.
    frame.setModified(false);
}

// Question i reads "Вопрос i" and has two variants: "Да i" worth i points and "Нет" worth 0. The
// number thus identifies a question by its text, its first answer and its maximum: question 4
// shows "Вопрос 4", "Да 4" and 4. Several checks rely on this to tell which question ended up in a
// row.
QList<Quest> numberedQuests(int count)
{
    QList<Quest> quests;
    for (int i = 1; i <= count; ++i)
        quests << Quest { u"Вопрос %1"_s.arg(i), { { u"Да %1"_s.arg(i), i }, { u"Нет"_s, 0 } } };
    return quests;
}

// The receiver is looked up at the moment of the press. Once typing has opened a cell editor, the
// key goes to that editor and not to the table, which is what Tab, Enter and Esc need in order to
// end the edit. Some widget must have the focus when this is called.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// Reads the answers from the test itself, not from the table, so a difference between the two
// shows which edits are not stored yet.
QStringList answerTexts(const TQuest &quest)
{
    QStringList texts;
    for (int i = 0; i < quest.AnswerCount(); ++i)
        texts << textOf(quest.GetAnswer(i));
    return texts;
}

QString statusOf(const TFrTestEdit &frame)
{
    return childNamed<QLabel>(frame, u"Label1"_s)->text();
}

QImage filledImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

} // namespace

// Qt Test runs the private slots in the order they are declared here, and a slot whose name ends
// in _data supplies the rows for the slot of the same name without it. A new case has to be
// declared here to be run. Q_OBJECT in a .cpp file needs the generated .moc file included at the
// end.
class tst_UFrTestEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshFrameWorksOnlyWithTheGlobalCommands();
    void commandsCarryTheirTable_data();
    void commandsCarryTheirTable();
    void contextMenusListTheirCommandsInOrder();
    void maxPointsFollowsTheBestVariant_data();
    void maxPointsFollowsTheBestVariant();
    void changedPointsShowAsMaxAtOnce();
    void pointsTakeWholeNumbersUpTo65535_data();
    void pointsTakeWholeNumbersUpTo65535();
    void multiLineQuestionTextIsKeptWhole();
    void selectingAnotherQuestionStoresTheEdits();
    void selectingAnotherColumnStoresAndShowsTheSameQuestion();
    void typingOpensTheCellEditorWithEveryCharacter_data();
    void typingOpensTheCellEditorWithEveryCharacter();
    void fastTypingKeepsEveryCharacterInOrder();
    void keysWithAGridMeaningTypeNothing_data();
    void keysWithAGridMeaningTypeNothing();
    void charactersCodePage1251CannotHoldAreDropped();
    void droppedCharactersAreNamedInATip_data();
    void droppedCharactersAreNamedInATip();
    void statusLineNamesTheQuestionAndTheCount();
    void pictureIsFittedToThePane_data();
    void pictureIsFittedToThePane();
    void pictureOfTheQuestionOnShowFillsThePane();
    void addingAQuestionStoresTheShownOneAndAppends();
    void addingTheFirstQuestionTurnsThePlaceholderIntoIt();
    void deletingAQuestionShowsTheOneInItsPlace_data();
    void deletingAQuestionShowsTheOneInItsPlace();
    void deletingTheOnlyQuestionLeavesThePlaceholder();
    void answeringNoKeepsTheQuestionOrVariant_data();
    void answeringNoKeepsTheQuestionOrVariant();
    void movingAnEditedQuestionKeepsItsEdit();
    void movesAtTheEndsMoveNothingButMarkTheTest_data();
    void movesAtTheEndsMoveNothingButMarkTheTest();
    void addingAVariantWithoutAQuestionWarns();
    void addingAVariantToAQuestionWithoutVariants();
    void deletingTheOnlyVariantLeavesThePlaceholder();
    void movedVariantsReachTheTestInTheirNewOrder();
    void editCommandsActOnTheFocusedTextBox();
    void keyboardReachesEveryPartOfTheFrame();
    void newQuestionTakesTypedTextWhereverTheCursorWas();
    void screenReaderNamesTheTablesAndTheirEditors();
    void screenReaderReadsAWholeQuestion();
    void theFocusedTablesCurrentCellLooksDifferent();
    void onlyTheFocusedTablesCurrentCellReadsAsFocused_data();
    void onlyTheFocusedTablesCurrentCellReadsAsFocused();
    void typingOnAQuestionRowEditsItsText_data();
    void typingOnAQuestionRowEditsItsText();
    void addCommandsLeaveTheTypingToTheNewRow_data();
    void addCommandsLeaveTheTypingToTheNewRow();
    void maxPointsFollowsAnEditLeftInPlace_data();
    void maxPointsFollowsAnEditLeftInPlace();
    void spaceOnAQuestionRowOpensNoEditor_data();
    void spaceOnAQuestionRowOpensNoEditor();
    void aLongVariantTextStaysWhole();
    void addCommandsStopAtTheFileLimit_data();
    void addCommandsStopAtTheFileLimit();
    void enterAndArrowsConfirmAnOpenLineEditor_data();
    void enterAndArrowsConfirmAnOpenLineEditor();

private:
    // The frame reads and writes the user's font settings.
    TemporaryUserFolders m_userFolders;
};

// Takes the frame without load(), so it sees the state before a test is opened. The enabled
// commands are collected by name and compared as a whole list, which catches a command that is
// wrongly enabled as well as one that is missing.
void tst_UFrTestEdit::freshFrameWorksOnlyWithTheGlobalCommands()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();

    QStringList enabled;
    for (const QAction *command : childNamed<QActionGroup>(*frame, u"AcList1"_s)->actions()) {
        if (command->isEnabled())
            enabled << command->objectName();
    }
    QCOMPARE(enabled, (QStringList { u"Ac_LoadTest"_s, u"Ac_NewTest"_s, u"Ac_FontTune"_s }));
    QVERIFY(!childNamed<QPushButton>(*frame, u"BitBtn1"_s)->isEnabled());
    QCOMPARE(statusOf(*frame), u"Тест не загружен"_s);
    QCOMPARE(childNamed<QLabel>(*frame, u"LabelTN"_s)->text(), QString());
    QCOMPARE(childNamed<QLabel>(*frame, u"Panel3"_s)->text(), u"Изображения нет"_s);
    // The row counts leave out the placeholder: the questions table has a row numbered 0 on show,
    // yet it counts as no question and CurrentQuest() is 0.
    QCOMPARE(frame->QuestRowCount(), 0);
    QCOMPARE(frame->AnswerRowCount(), 0);
    QCOMPARE(frame->CurrentQuest(), 0);
    QCOMPARE(questionsTable(*frame)->cellText(0, 1), u"0"_s);
    QCOMPARE(questionsTable(*frame)->cellText(2, 0), u"М.балл"_s);
    QCOMPARE(answersTable(*frame)->cellText(1, 0), u"Ответ"_s);
    QVERIFY(!frame->Modified());

    // Nothing opens or changes before a test is there: not the name, not a table.
    QTest::mouseDClick(childNamed<QLabel>(*frame, u"LabelTN"_s), Qt::LeftButton);
    // Selecting a cell of the answers table recomputes the maximum points in the questions table.
    // Without a question there is no row to write it to, so the heading and the empty cell below
    // it must both stay as they were.
    clickCell(answersTable(*frame), 2, 1);
    QCOMPARE(questionsTable(*frame)->cellText(2, 0), u"М.балл"_s);
    QCOMPARE(questionsTable(*frame)->cellText(2, 1), QString());
    questionsTable(*frame)->setFocus();
    // Typing a letter normally opens the cell editor; with no test loaded it must be ignored.
    type(u"x"_s);
    QVERIFY(!questionsTable(*frame)->InEdit());
    QVERIFY(dialogs.shown().isEmpty());
    QVERIFY(!frame->Modified());
}

void tst_UFrTestEdit::commandsCarryTheirTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QKeySequence>("shortcut");

    // The object name doubles as the row's tag, so a failure names the command. The UTF-8 bytes
    // are a temporary that lives until the end of the statement, long enough for newRow() to take
    // them.
    const auto row = [](const QString &name, const QString &category, const QString &caption,
                         const QString &hint, const QKeySequence &shortcut) {
        QTest::newRow(name.toUtf8().constData()) << name << category << caption << hint << shortcut;
    };
    row(u"Ac_LoadTest"_s, u"Glob"_s, u"Открыть тест"_s, u"Загрузить тест из файла"_s,
        QKeySequence(Qt::Key_F3));
    row(u"Ac_NewTest"_s, u"Glob"_s, u"Новый тест"_s, u"Создать новый тест"_s, {});
    row(u"Ac_FontTune"_s, u"Glob"_s, u"Выбор шрифта"_s, u"Выбор шрифта"_s, {});
    row(u"Ac_AddQuest"_s, u"Control_Cat"_s, u"Добавить вопрос"_s, u"Добавить новый вопрос в тест"_s,
        QKeySequence(Qt::CTRL | Qt::Key_Q));
    row(u"Ac_DelQuest"_s, u"Control_Cat"_s, u"Удалить вопрос"_s, u"Удалить вопрос из теста"_s,
        QKeySequence(Qt::ALT | Qt::Key_Q));
    row(u"Ac_q_up"_s, u"Control_Cat"_s, QString(), u"Передвинуть вопрос вверх"_s, {});
    row(u"Ac_q_down"_s, u"Control_Cat"_s, QString(), u"Передвинуть вопрос вниз"_s, {});
    row(u"Ac_AddAnswer"_s, u"Control_Cat"_s, u"Добавить вариант ответа"_s, u"Добавить новый вариант ответа"_s,
        QKeySequence(Qt::CTRL | Qt::Key_A));
    row(u"Ac_DelAnswer"_s, u"Control_Cat"_s, u"Удалить вариант ответа"_s, u"Удалить вариант ответа"_s,
        QKeySequence(Qt::ALT | Qt::Key_A));
    row(u"Ac_a_up"_s, u"Control_Cat"_s, QString(), u"Передвинуть ответ вверх"_s, {});
    row(u"Ac_a_down"_s, u"Control_Cat"_s, QString(), u"Передвинуть ответ вниз"_s, {});
    row(u"Ac_SaveTest"_s, u"GenTest_Cat"_s, u"Сохранить тест"_s, u"Сохранить тест в файле"_s,
        QKeySequence(Qt::Key_F2));
    row(u"Ac_SaveAs"_s, u"GenTest_Cat"_s, u"Сохранить как"_s, u"Сохранить тест в другом файле"_s, {});
    row(u"Ac_EditTestName"_s, u"GenTest_Cat"_s, u"Изменить наименование теста"_s, QString(),
        QKeySequence(Qt::CTRL | Qt::Key_N));
    row(u"Ac_Rollback"_s, u"GenTest_Cat"_s, u"Отменить изменения"_s,
        u"Отменить все лперации редактирования теста"_s, {});
    row(u"Ac_LoadPicture"_s, u"GenTest_Cat"_s, u"Выбрать изображение"_s, u"Выбрать изображение"_s,
        QKeySequence(Qt::CTRL | Qt::Key_P));
    row(u"Ac_DeletePicture"_s, u"GenTest_Cat"_s, u"Удалить изображение"_s, u"Удалить картинку из вопроса"_s,
        QKeySequence(Qt::ALT | Qt::Key_P));
    row(u"EditUndo1"_s, u"Edit"_s, u"Отменить"_s, QString(), QKeySequence(Qt::ALT | Qt::Key_Backspace));
    row(u"EditCut1"_s, u"Edit"_s, u"Вырезать"_s, u"Cut"_s, QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    row(u"EditCopy1"_s, u"Edit"_s, u"Копировать"_s, u"Copy"_s, QKeySequence(Qt::CTRL | Qt::Key_Insert));
    row(u"EditPaste1"_s, u"Edit"_s, u"Вставить"_s, u"Paste"_s, QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    row(u"EditDelete1"_s, u"Edit"_s, u"Удалить"_s, QString(), {});
    row(u"EditSelectAll1"_s, u"Edit"_s, u"Выделить всё"_s, QString(), {});
}

void tst_UFrTestEdit::commandsCarryTheirTable()
{
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QKeySequence, shortcut);
    // The frame is not shown here: names, texts and shortcuts are set once it is constructed.
    TFrTestEdit frame;

    const auto *command = frame.findChild<QAction *>(name);
    // QVERIFY leaves the slot on failure, so the lines below do not dereference a null pointer
    // when no action has this name.
    QVERIFY(command);
    QCOMPARE(command->property("category").toString(), category);
    QCOMPARE(command->text(), caption);
    QCOMPARE(command->statusTip(), hint);
    // For an action without a tooltip of its own, QAction::toolTip() falls back to the action's
    // text. EditUndo1 has no hint and would answer "Отменить" here, so an empty hint is checked
    // through statusTip() alone.
    if (!hint.isEmpty())
        QCOMPARE(command->toolTip(), hint);
    QCOMPARE(command->shortcut(), shortcut);
    QCOMPARE(command->actionGroup(), childNamed<QActionGroup>(frame, u"AcList1"_s));
}

// A separator is written as "-", so one list comparison covers the commands, their order and the
// places of the separators.
void tst_UFrTestEdit::contextMenusListTheirCommandsInOrder()
{
    TFrTestEdit frame;
    const auto names = [](const QMenu *menu) {
        QStringList items;
        for (const QAction *item : menu->actions())
            items << (item->isSeparator() ? u"-"_s : item->objectName());
        return items;
    };
    QCOMPARE(names(childNamed<QMenu>(frame, u"PMenuQuest"_s)),
        (QStringList { u"Ac_AddQuest"_s, u"Ac_DelQuest"_s, u"-"_s, u"Ac_AddAnswer"_s, u"Ac_DelAnswer"_s,
            u"-"_s, u"Ac_LoadPicture"_s, u"Ac_DeletePicture"_s, u"-"_s, u"Ac_SaveTest"_s, u"Ac_SaveAs"_s,
            u"-"_s, u"Ac_LoadTest"_s, u"-"_s, u"Ac_NewTest"_s, u"-"_s, u"Ac_FontTune"_s }));
    QCOMPARE(names(childNamed<QMenu>(frame, u"PMstand"_s)),
        (QStringList { u"EditUndo1"_s, u"-"_s, u"EditCut1"_s, u"EditCopy1"_s, u"EditPaste1"_s,
            u"EditDelete1"_s, u"-"_s, u"EditSelectAll1"_s }));
    for (const QAction *command :
        { childNamed<QAction>(frame, u"Ac_AddQuest"_s), childNamed<QAction>(frame, u"Ac_DelQuest"_s),
            childNamed<QAction>(frame, u"EditCopy1"_s), childNamed<QAction>(frame, u"EditUndo1"_s) })
        QVERIFY2(!command->icon().isNull(), qPrintable(command->objectName()));
    // The strip is cut into icons 16 pixels wide, and six must come out; a changed image width
    // would shift the icons of the commands.
    QCOMPARE(EditorFrame::loadIconStrip(u":/bmapsGeneral"_s, 16).size(), 6);
}

// The maximum starts from 0, not from the first variant: for -3, -1 and -7 the best is -1, but 0
// is shown. A question without variants gives 0 for the same reason.
void tst_UFrTestEdit::maxPointsFollowsTheBestVariant_data()
{
    QTest::addColumn<QList<int>>("points");
    QTest::addColumn<QString>("shown");

    QTest::newRow("3, 5, 0") << QList<int> { 3, 5, 0 } << u"5"_s;
    QTest::newRow("all negative") << QList<int> { -3, -1, -7 } << u"0"_s;
    QTest::newRow("no variant") << QList<int> {} << u"0"_s;
}

void tst_UFrTestEdit::maxPointsFollowsTheBestVariant()
{
    QFETCH(QList<int>, points);
    QFETCH(QString, shown);
    const auto frame = shownFrame();
    Quest quest { u"Сколько?"_s, {} };
    for (const int value : points)
        quest.variants << Variant { u"Вариант"_s, value };
    // The second question has no variants; the checks below stay on the first, which is on show
    // after loading.
    load(*frame, { quest, { u"Второй"_s, {} } });

    QCOMPARE(questionsTable(*frame)->cellText(2, 1), shown);
    // Selecting cells of the answers table recomputes it the same way.
    clickCell(answersTable(*frame), 2, answersTable(*frame)->RowCount() - 1);
    // The two clicks select the last row's points and then the first row's text. With no variants
    // the last row is the placeholder in row 1, so the same clicks work for the empty case too.
    clickCell(answersTable(*frame), 1, 1);
    QCOMPARE(questionsTable(*frame)->cellText(2, 1), shown);
}

// Raises the first variant from 5 to 7 and expects the new maximum as soon as the cell is
// confirmed, before the question is stored.
void tst_UFrTestEdit::changedPointsShowAsMaxAtOnce()
{
    const auto frame = shownFrame();
    load(*frame, { { u"Вопрос"_s, { { u"Первый"_s, 5 }, { u"Второй"_s, 2 } } } });
    QCOMPARE(questionsTable(*frame)->cellText(2, 1), u"5"_s);

    clickCell(answersTable(*frame), 2, 1);
    type(u"7"_s);
    QVERIFY(answersTable(*frame)->InEdit());
    // Tab closes the editor and puts the typed value into the cell, which is the moment the
    // maximum is recomputed.
    pressKey(Qt::Key_Tab);

    QCOMPARE(questionsTable(*frame)->cellText(2, 1), u"7"_s);
    QVERIFY(frame->Modified());
    // The maximum is shown; the test has it once the question is stored.
    frame->StoreQuest(1);
    QCOMPARE(frame->Test().GetQuest(0).GetPoints(0), 7);
    QCOMPARE(frame->Test().GetQuest(0).MaxPoints(), 7);
}

// Values beyond the range are pulled back to its upper end, so 70000 is stored as 65535. The minus
// sign is refused as a character and the digits after it still count, so "-4" is stored as 4.
void tst_UFrTestEdit::pointsTakeWholeNumbersUpTo65535_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");

    QTest::newRow("whole") << u"12"_s << 12;
    QTest::newRow("largest") << u"65535"_s << 65535;
    QTest::newRow("too large") << u"70000"_s << 65535;
    QTest::newRow("minus refused") << u"-4"_s << 4;
}

void tst_UFrTestEdit::pointsTakeWholeNumbersUpTo65535()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    const auto frame = shownFrame();
    load(*frame, { { u"Вопрос"_s, { { u"Первый"_s, 1 } } } });

    clickCell(answersTable(*frame), 2, 1);
    // Return opens the editor with the present value in it, which gives the test the QLineEdit to
    // work on.
    QTest::keyClick(answersTable(*frame), Qt::Key_Return);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The loaded value is 1; selecting it makes the typed digits replace it instead of joining it,
    // as 12 would otherwise become 112 or 121.
    editor->selectAll();
    type(typed);
    pressKey(Qt::Key_Tab);
    frame->StoreQuest(1);

    QCOMPARE(frame->Test().GetQuest(0).GetPoints(0), stored);
}

// The cell shows the first line alone, while the whole text has to survive an edit and a change of
// question. It also checks the line ends: the loaded text uses CR LF, the editor works with plain
// newlines, and the stored text must have CR LF again.
void tst_UFrTestEdit::multiLineQuestionTextIsKeptWhole()
{
    const auto frame = shownFrame();
    load(*frame, { { u"Первая строка\r\nвторая строка"_s, { { u"А"_s, 1 } } }, { u"Другой"_s, {} } });
    QCOMPARE(questionsTable(*frame)->cellText(1, 1), u"Первая строка"_s);

    // The teacher adds a third line in the editor and moves on to the next question.
    clickCell(questionsTable(*frame), 1, 1);
    QTest::keyClick(questionsTable(*frame), Qt::Key_Return);
    auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    QVERIFY(memo);
    QCOMPARE(memo->font().family(), u"Courier New"_s);
    QCOMPARE(memo->font().pointSize(), 9);
    // Makes sure the new line follows the second one, wherever the cursor was when the editor
    // opened.
    memo->moveCursor(QTextCursor::End);
    // Inside the question editor Return starts a new line and does not confirm the edit; Tab does
    // that below.
    pressKey(Qt::Key_Return);
    type(u"третья"_s);
    pressKey(Qt::Key_Tab);
    // Moving to question 2 is what stores question 1, so the test is read after this click.
    clickCell(questionsTable(*frame), 1, 2);

    QCOMPARE(textOf(frame->Test().GetQuest(0).Text()), u"Первая строка\r\nвторая строка\r\nтретья"_s);
    QCOMPARE(questionsTable(*frame)->cellText(1, 1), u"Первая строка"_s);
    QCOMPARE(frame->CurrentQuest(), 2);
}

// The answer's editor is still open when question 3 is clicked. The click has to close the editor,
// store question 1 and then show question 3, in that order; storing after the switch would write
// the edit into the wrong question.
void tst_UFrTestEdit::selectingAnotherQuestionStoresTheEdits()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(3));

    clickCell(answersTable(*frame), 1, 2);
    type(u"Неверно"_s);
    clickCell(questionsTable(*frame), 1, 3);

    QCOMPARE(frame->ShownQuest(), 3);
    QCOMPARE(answerTexts(frame->Test().GetQuest(0)), (QStringList { u"Да 1"_s, u"Неверно"_s }));
    QCOMPARE(answersTable(*frame)->cellText(1, 1), u"Да 3"_s);
    QVERIFY(frame->Modified());

    // Back on question 1 the table shows the stored edit.
    QTest::keyClick(questionsTable(*frame), Qt::Key_Up);
    // From row 3 two steps up are needed to reach row 1; question 2 is shown and stored on the
    // way.
    QTest::keyClick(questionsTable(*frame), Qt::Key_Up);
    QCOMPARE(frame->ShownQuest(), 1);
    QCOMPARE(answersTable(*frame)->cellText(1, 2), u"Неверно"_s);
}

// The current row stays the same and just the column changes, yet the open edit must be stored and
// the answers shown again from the test, without losing the typed text.
void tst_UFrTestEdit::selectingAnotherColumnStoresAndShowsTheSameQuestion()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));

    clickCell(answersTable(*frame), 1, 1);
    type(u"Правильно"_s);
    clickCell(questionsTable(*frame), 2, 1);

    QCOMPARE(frame->ShownQuest(), 1);
    QCOMPARE(textOf(frame->Test().GetQuest(0).GetAnswer(0)), u"Правильно"_s);
    QCOMPARE(answersTable(*frame)->cellText(1, 1), u"Правильно"_s);
}

// Each row edits one column of the variant "Да 4" with 4 points and expects the other column
// untouched: typing 25 over the points gives "Да 4" with 25, and typing a text leaves the 4.
void tst_UFrTestEdit::typingOpensTheCellEditorWithEveryCharacter_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("points");

    QTest::newRow("letters replace the text") << 1 << u"Ответ 1"_s << u"Ответ 1"_s << 4;
    QTest::newRow("digits replace the points") << 2 << u"25"_s << u"Да 4"_s << 25;
}

void tst_UFrTestEdit::typingOpensTheCellEditorWithEveryCharacter()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(int, points);
    const auto frame = shownFrame();
    load(*frame, numberedQuests(4));
    // Question 4 is selected first so that the edited values differ from the first question's; its
    // index in the test is 3.
    clickCell(questionsTable(*frame), 1, 4);

    clickCell(answersTable(*frame), column, 1);
    type(typed);
    pressKey(Qt::Key_Tab);
    frame->StoreQuest(4);

    const TQuest &quest = frame->Test().GetQuest(3);
    QCOMPARE(textOf(quest.GetAnswer(0)), answer);
    QCOMPARE(quest.GetPoints(0), points);
}

// The first character opens the cell editor and the focus moves to it while the remaining keys are
// already waiting. None may be lost, doubled or put ahead of another during that change.
void tst_UFrTestEdit::fastTypingKeepsEveryCharacterInOrder()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));
    clickCell(answersTable(*frame), 1, 2);
    // The sequence has to start from the table; if an editor were open already, the change of
    // focus would not be tested.
    QCOMPARE(QApplication::focusWidget(), answersTable(*frame));

    // Every key is queued before the first is handled, as when the teacher types faster than the
    // program runs; the window hands each to whatever has the focus when it comes to it.
    const QString typed = u"Быстро набранный ответ"_s;
    // The events go to the window and not to a widget, so the receiver is chosen on delivery. Sent
    // to the table, they would miss the editor that the first key opens. postEvent() takes
    // ownership of the events, hence the plain new.
    for (const QChar character : typed) {
        for (const QEvent::Type type : { QEvent::KeyPress, QEvent::KeyRelease })
            QCoreApplication::postEvent(frame->windowHandle(),
                new QKeyEvent(type, Qt::Key_unknown, Qt::NoModifier, QString(character)));
    }
    // Delivers the queue; until this call the table has not seen a single key.
    QCoreApplication::processEvents();
    pressKey(Qt::Key_Tab);

    QCOMPARE(answersTable(*frame)->cellText(1, 2), typed);
    frame->StoreQuest(1);
    QCOMPARE(textOf(frame->Test().GetQuest(0).GetAnswer(1)), typed);
}

void tst_UFrTestEdit::keysWithAGridMeaningTypeNothing_data()
{
    QTest::addColumn<int>("key");

    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("down") << int(Qt::Key_Down);
    QTest::newRow("backspace") << int(Qt::Key_Backspace);
    QTest::newRow("delete") << int(Qt::Key_Delete);
    QTest::newRow("escape") << int(Qt::Key_Escape);
}

// The key is pressed on the variant "Да 1" with 1 point, and after a change of question the test
// must hold both variants unchanged.
void tst_UFrTestEdit::keysWithAGridMeaningTypeNothing()
{
    QFETCH(int, key);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));
    clickCell(answersTable(*frame), 1, 1);

    QTest::keyClick(answersTable(*frame), Qt::Key(key));
    // Some of these keys may open the editor without typing into it. The focus shows whether that
    // happened, and Esc then drops the edit so that moving on cannot store it.
    if (QApplication::focusWidget() != answersTable(*frame))
        pressKey(Qt::Key_Escape);
    clickCell(questionsTable(*frame), 1, 2);

    QCOMPARE(answerTexts(frame->Test().GetQuest(0)), (QStringList { u"Да 1"_s, u"Нет"_s }));
    QCOMPARE(frame->Test().GetQuest(0).GetPoints(0), 1);
}

// Covers both ways in and both kinds of editor: typing into a variant and pasting into a question.
// The euro sign belongs to code page 1251 and stays, the arrow does not and goes, so "a€→b"
// becomes "a€b".
void tst_UFrTestEdit::charactersCodePage1251CannotHoldAreDropped()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));

    clickCell(answersTable(*frame), 1, 1);
    type(u"a€→b"_s);
    pressKey(Qt::Key_Tab);
    clickCell(questionsTable(*frame), 1, 1);
    QTest::keyClick(questionsTable(*frame), Qt::Key_Return);
    auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    QVERIFY(memo);
    // The paste has to replace the old question text, otherwise "Вопрос 1" would remain around it.
    memo->selectAll();
    QApplication::clipboard()->setText(u"x→y\nz"_s);
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    // The arrow is gone in the editor already, not just after storing, so the teacher sees what
    // will be kept. The line break stays and is stored as CR LF.
    QCOMPARE(memo->toPlainText(), u"xy\nz"_s);
    pressKey(Qt::Key_Tab);
    clickCell(questionsTable(*frame), 1, 2);

    QCOMPARE(textOf(frame->Test().GetQuest(0).GetAnswer(0)), u"a€b"_s);
    QCOMPARE(textOf(frame->Test().GetQuest(0).Text()), u"xy\r\nz"_s);
}

// One dropped character is named in a sentence of its own; several are counted and listed. Of the
// pasted "aλΔ²b", a and b fit the code page, which leaves 3 (λ Δ ²).
void tst_UFrTestEdit::droppedCharactersAreNamedInATip_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("tip");

    const QString one = u"Символа «λ» нет в кодовой странице 1251: в тесте его не сохранить"_s;
    const QString three = u"Пропущено символов, которых нет в кодовой странице 1251: 3 (λ Δ ²)"_s;
    QTest::newRow("typed in a variant") << false << false << one;
    QTest::newRow("pasted in a variant") << false << true << three;
    QTest::newRow("typed in a question") << true << false << one;
    QTest::newRow("pasted in a question") << true << true << three;
}

void tst_UFrTestEdit::droppedCharactersAreNamedInATip()
{
    QFETCH(bool, question);
    QFETCH(bool, pasted);
    QFETCH(QString, tip);
    const auto frame = shownFrame();
    load(*frame, numberedQuests(1));
    clickCell(question ? questionsTable(*frame) : answersTable(*frame), 1, 1);
    pressKey(Qt::Key_Return);
    // One check serves both tables: the row decides which of them was clicked, and that one must
    // now have its editor open.
    QVERIFY(questionsTable(*frame)->InEdit() || answersTable(*frame)->InEdit());

    if (pasted) {
        QApplication::clipboard()->setText(u"aλΔ²b"_s);
        pressKey(Qt::Key_V, Qt::ControlModifier);
    } else {
        type(u"λ"_s);
    }

    // The tip may come up only after further events are handled, so the comparison is repeated
    // until it holds or the time runs out.
    QTRY_COMPARE(QToolTip::text(), tip);
}

void tst_UFrTestEdit::statusLineNamesTheQuestionAndTheCount()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(12));
    QCOMPARE(statusOf(*frame), u"Текущий вопрос № 1   Всего вопросов в тесте: 12"_s);

    clickCell(questionsTable(*frame), 1, 3);
    QCOMPARE(statusOf(*frame), u"Текущий вопрос № 3   Всего вопросов в тесте: 12"_s);

    // Loading an empty list over the twelve questions checks that the old number and count do not
    // stay on the status line.
    load(*frame, {});
    QCOMPARE(statusOf(*frame), u"В тесте нет ни одного вопроса"_s);
}

// A margin of one pixel is kept on each side, so a 185 x 225 pane offers 183 x 223. The wide
// picture takes the full 183 and a height of 91.5, rounded to 92; its top is (225 - 92) / 2 =
// 66.5, cut to 66. The tall one takes 223 and a width of 74, with its left edge at 55.5, cut to
// 55.
void tst_UFrTestEdit::pictureIsFittedToThePane_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("placed");

    QTest::newRow("wide") << QSize(200, 100) << QSize(185, 225) << QRect(1, 66, 183, 92);
    QTest::newRow("tall") << QSize(100, 300) << QSize(185, 225) << QRect(55, 1, 74, 223);
    // The width becomes 10 and the height 2.5, which rounds to 2 and not to 3. Ordinary rounding
    // up would give a different rectangle here, while the "wide" row, 91.5 to 92, comes out the
    // same under both rules.
    QTest::newRow("half rounds to even") << QSize(4, 1) << QSize(12, 100) << QRect(1, 49, 10, 2);
    // A picture without width gives a null rectangle; scaling by its size would divide by zero.
    QTest::newRow("empty picture") << QSize(0, 50) << QSize(185, 225) << QRect();
}

void tst_UFrTestEdit::pictureIsFittedToThePane()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, client);
    QFETCH(QRect, placed);

    QCOMPARE(fitPicture(picture, client), placed);
}

void tst_UFrTestEdit::pictureOfTheQuestionOnShowFillsThePane()
{
    const auto frame = shownFrame();
    QList<Quest> quests = numberedQuests(2);
    frame->Test().Clear();
    load(*frame, quests);
    // Set directly in the test after loading, so the frame learns of the picture when question 2
    // is put on show by the click below.
    QVERIFY(frame->Test().GetQuest(1).Picture().setImage(filledImage(200, 100)));

    clickCell(questionsTable(*frame), 1, 2);
    QCOMPARE(childNamed<QLabel>(*frame, u"Panel3"_s)->text(), QString());
    QVERIFY(childNamed<QLabel>(*frame, u"Image1"_s)->isVisible());
    const QRect client = childNamed<QLabel>(*frame, u"Panel3"_s)->contentsRect();
    // fitPicture() places the picture within a pane that starts at 0, 0. The result is shifted by
    // the corner of the contents rectangle, so a border of Panel3 is taken into account.
    QCOMPARE(childNamed<QLabel>(*frame, u"Image1"_s)->geometry(),
        fitPicture(QSize(200, 100), client.size()).translated(client.topLeft()));

    clickCell(questionsTable(*frame), 1, 1);
    QCOMPARE(childNamed<QLabel>(*frame, u"Panel3"_s)->text(), u"Изображения нет"_s);
    QVERIFY(!childNamed<QLabel>(*frame, u"Image1"_s)->isVisible());
}

// An answer of question 2 is still being edited when the command comes. The edit must be stored in
// question 2, at index 1, before the table moves on to the new question 6.
void tst_UFrTestEdit::addingAQuestionStoresTheShownOneAndAppends()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(5));
    clickCell(questionsTable(*frame), 1, 2);
    clickCell(answersTable(*frame), 1, 1);
    type(u"Изменено"_s);

    // The key is sent to the open cell editor, which has the focus; the shortcut has to work from
    // there too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);

    QCOMPARE(frame->Test().QuestCount(), 6);
    QCOMPARE(textOf(frame->Test().GetQuest(1).GetAnswer(0)), u"Изменено"_s);
    QCOMPARE(frame->CurrentQuest(), 6);
    QCOMPARE(frame->ShownQuest(), 6);
    QCOMPARE(questionsTable(*frame)->cellText(0, 6), u"6"_s);
    QCOMPARE(questionsTable(*frame)->cellText(2, 6), u"0"_s);
    // A new question has no variants: the count is 0 although row 1 of the answers table exists as
    // the placeholder numbered 0.
    QCOMPARE(frame->AnswerRowCount(), 0);
    QCOMPARE(answersTable(*frame)->cellText(0, 1), u"0"_s);
    QCOMPARE(statusOf(*frame), u"Текущий вопрос № 6   Всего вопросов в тесте: 6"_s);
    QVERIFY(frame->Modified());
}

// An empty test shows one heading row and one placeholder row. Adding the first question reuses
// the placeholder, so RowCount() stays 2 while QuestRowCount() becomes 1.
void tst_UFrTestEdit::addingTheFirstQuestionTurnsThePlaceholderIntoIt()
{
    const auto frame = shownFrame();
    load(*frame, {});
    QCOMPARE(questionsTable(*frame)->RowCount(), 2);

    QTest::mouseClick(childNamed<QPushButton>(*frame, u"BitBtn1"_s), Qt::LeftButton);

    QCOMPARE(questionsTable(*frame)->RowCount(), 2);
    QCOMPARE(frame->QuestRowCount(), 1);
    QCOMPARE(questionsTable(*frame)->cellText(0, 1), u"1"_s);
    QCOMPARE(statusOf(*frame), u"Текущий вопрос № 1   Всего вопросов в тесте: 1"_s);

    // The new question takes typed text at once.
    clickCell(questionsTable(*frame), 1, 1);
    type(u"Новый"_s);
    QVERIFY(questionsTable(*frame)->InEdit());
    pressKey(Qt::Key_Tab);
    frame->StoreQuest(1);
    QCOMPARE(textOf(frame->Test().GetQuest(0).Text()), u"Новый"_s);
}

// The question after the deleted one moves into its row: with 3 of 5 gone, row 3 shows "Вопрос 4".
// Deleting the last leaves nothing to move up, so the selection steps back from 5 to 4.
void tst_UFrTestEdit::deletingAQuestionShowsTheOneInItsPlace_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("shownText");

    QTest::newRow("3 of 5") << 3 << 3 << u"Вопрос 4"_s;
    QTest::newRow("5 of 5") << 5 << 4 << u"Вопрос 4"_s;
    QTest::newRow("1 of 5") << 1 << 1 << u"Вопрос 2"_s;
}

void tst_UFrTestEdit::deletingAQuestionShowsTheOneInItsPlace()
{
    QFETCH(int, deleted);
    QFETCH(int, shown);
    QFETCH(QString, shownText);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    load(*frame, numberedQuests(5));
    clickCell(questionsTable(*frame), 1, deleted);

    // The question is asked while the key press is being handled, so the reply has to be queued
    // before it.
    dialogs.answerMessage(Dialogs::Yes);
    QTest::keyClick(questionsTable(*frame), Qt::Key_Q, Qt::AltModifier);

    QCOMPARE(dialogs.messages().size(), 1);
    const Dialogs::Message asked = dialogs.messages().constFirst();
    QCOMPARE(asked.caption, u"Подтверждение"_s);
    QCOMPARE(asked.text, u"Вы действительно хотите удалить вопрос №%1?"_s.arg(deleted));
    QCOMPARE(asked.icon, Dialogs::Icon::Question);
    QCOMPARE(asked.buttons, Dialogs::Yes | Dialogs::No);
    // No is the default, so a hasty Enter does not delete anything.
    QCOMPARE(asked.defaultButton, Dialogs::No);

    QCOMPARE(frame->Test().QuestCount(), 4);
    QCOMPARE(questionsTable(*frame)->RowCount(), 5);
    // The number column must be counted afresh after the removal, 1 to 4 without a gap.
    for (int row = 1; row <= 4; ++row)
        QCOMPARE(questionsTable(*frame)->cellText(0, row), QString::number(row));
    QCOMPARE(frame->CurrentQuest(), shown);
    QCOMPARE(frame->ShownQuest(), shown);
    QCOMPARE(questionsTable(*frame)->cellText(1, shown), shownText);
    // The last digit of the question's text also ends its first answer, so "Вопрос 4" calls for
    // "Да 4". This holds because the numbers here have one digit.
    QCOMPARE(answersTable(*frame)->cellText(1, 1), u"Да "_s + shownText.right(1));
    QCOMPARE(statusOf(*frame), u"Текущий вопрос № %1   Всего вопросов в тесте: 4"_s.arg(shown));
    QVERIFY(frame->Modified());

    // What the tables show is what the test holds.
    clickCell(questionsTable(*frame), 1, shown == 1 ? 2 : 1);
    // The click above goes to a row other than the shown one, 2 when 1 is on show and 1 otherwise,
    // so the shown question is stored first. Rows count from 1 and the test from 0, hence i + 1.
    // CellValues() is compared with the whole text.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(questionsTable(*frame)->CellValues(1, i + 1).toString(),
            textOf(frame->Test().GetQuest(i).Text()));
}

void tst_UFrTestEdit::deletingTheOnlyQuestionLeavesThePlaceholder()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    load(*frame, { { QString(), { { u"Да"_s, 1 } } } });
    QVERIFY(frame->Test().GetQuest(0).Picture().setImage(filledImage(40, 30)));
    // The picture was put into the test behind the frame's back, so the question is shown again to
    // bring it to the pane.
    frame->ShowQuest(1);
    QVERIFY(childNamed<QLabel>(*frame, u"Image1"_s)->isVisible());

    // A question without text goes without a question.
    QTest::mouseClick(childNamed<QPushButton>(*frame, u"BitBtn2"_s), Qt::LeftButton);

    // No reply was queued because none may be needed: a question with an empty text is deleted
    // without asking, even though it has a variant and a picture.
    QVERIFY(dialogs.shown().isEmpty());
    QCOMPARE(frame->Test().QuestCount(), 0);
    QCOMPARE(frame->QuestRowCount(), 0);
    QCOMPARE(questionsTable(*frame)->RowCount(), 2);
    QCOMPARE(questionsTable(*frame)->cellText(0, 1), u"0"_s);
    QCOMPARE(questionsTable(*frame)->cellText(2, 1), QString());
    QCOMPARE(frame->AnswerRowCount(), 0);
    // The placeholder is not a question, so neither table may open an editor on it; text typed
    // there would have nowhere to be stored.
    QVERIFY(!questionsTable(*frame)->isEditingEnabled());
    QVERIFY(!answersTable(*frame)->isEditingEnabled());
    QCOMPARE(statusOf(*frame), u"В тесте нет ни одного вопроса"_s);
    QCOMPARE(childNamed<QLabel>(*frame, u"Panel3"_s)->text(), u"Изображения нет"_s);
    QVERIFY(!childNamed<QLabel>(*frame, u"Image1"_s)->isVisible());
    // 0 means that no question is on show, so a later store has no stale number to write to.
    QCOMPARE(frame->ShownQuest(), 0);
}

void tst_UFrTestEdit::answeringNoKeepsTheQuestionOrVariant_data()
{
    QTest::addColumn<bool>("variant");
    QTest::newRow("question") << false;
    QTest::newRow("variant") << true;
}

void tst_UFrTestEdit::answeringNoKeepsTheQuestionOrVariant()
{
    QFETCH(bool, variant);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));

    dialogs.answerMessage(Dialogs::No);
    if (variant)
        QTest::mouseClick(childNamed<QPushButton>(*frame, u"BitBtn4"_s), Qt::LeftButton);
    else
        QTest::mouseClick(childNamed<QPushButton>(*frame, u"BitBtn2"_s), Qt::LeftButton);

    // value(0) returns an empty message when nothing was asked, so the text comparison fails in an
    // orderly way instead of reading past the end of the list.
    const Dialogs::Message asked = dialogs.messages().value(0);
    QCOMPARE(asked.text,
        variant ? u"Вы действительно хотите удалить вариант ответа №1?"_s
                : u"Вы действительно хотите удалить вопрос №1?"_s);
    QCOMPARE(asked.defaultButton, Dialogs::No);
    QCOMPARE(frame->Test().QuestCount(), 2);
    QCOMPARE(frame->Test().GetQuest(0).AnswerCount(), 2);
    QCOMPARE(frame->QuestRowCount(), 2);
    QCOMPARE(frame->AnswerRowCount(), 2);
    // A refused deletion is no change, so the test must not be marked as modified.
    QVERIFY(!frame->Modified());
}

// Question 2 carries a changed text and an answer still in its editor when it is moved up. Both
// must travel with it to row 1 and not stay behind for "Вопрос 1", which now takes row 2.
void tst_UFrTestEdit::movingAnEditedQuestionKeepsItsEdit()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(3));
    clickCell(questionsTable(*frame), 1, 2);
    QTest::keyClick(questionsTable(*frame), Qt::Key_Return);
    auto *memo = qobject_cast<QPlainTextEdit *>(QApplication::focusWidget());
    QVERIFY(memo);
    memo->selectAll();
    type(u"Отредактирован"_s);
    clickCell(answersTable(*frame), 1, 1);
    type(u"Новый ответ"_s);

    // Up from the question buttons: the edits go with the question, not stored yet.
    QTest::mouseClick(childNamed<QToolButton>(*frame, u"SpeedButton1"_s), Qt::LeftButton);

    QCOMPARE(frame->CurrentQuest(), 1);
    QCOMPARE(frame->ShownQuest(), 1);
    QCOMPARE(questionsTable(*frame)->cellText(1, 1), u"Отредактирован"_s);
    QCOMPARE(questionsTable(*frame)->cellText(1, 2), u"Вопрос 1"_s);
    QCOMPARE(questionsTable(*frame)->cellText(0, 1), u"1"_s);
    QCOMPARE(answersTable(*frame)->cellText(1, 1), u"Новый ответ"_s);
    QCOMPARE(statusOf(*frame), u"Текущий вопрос № 1   Всего вопросов в тесте: 3"_s);

    // Leaving the moved question stores it, after which the test must hold the new order: the
    // edited question at index 0 and "Вопрос 1" with its own answers at index 1.
    clickCell(questionsTable(*frame), 1, 3);
    QCOMPARE(textOf(frame->Test().GetQuest(0).Text()), u"Отредактирован"_s);
    QCOMPARE(textOf(frame->Test().GetQuest(0).GetAnswer(0)), u"Новый ответ"_s);
    QCOMPARE(textOf(frame->Test().GetQuest(1).Text()), u"Вопрос 1"_s);
    QCOMPARE(textOf(frame->Test().GetQuest(1).GetAnswer(0)), u"Да 1"_s);

    // Down again from the last question's place.
    clickCell(questionsTable(*frame), 1, 1);
    // The move down reaches the test without a further change of selection: the edited question is
    // at index 1 straight away and its new row 2 is the one on show.
    QTest::mouseClick(childNamed<QToolButton>(*frame, u"SpeedButton2"_s), Qt::LeftButton);
    QCOMPARE(textOf(frame->Test().GetQuest(1).Text()), u"Отредактирован"_s);
    QCOMPARE(frame->ShownQuest(), 2);
}

// Three questions with two variants each are loaded, so row 3 is the last question and row 2 the
// last variant. The buttons for variants leave the question row at 1.
void tst_UFrTestEdit::movesAtTheEndsMoveNothingButMarkTheTest_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("questRow");
    QTest::addColumn<int>("answerRow");

    QTest::newRow("first question up") << u"SpeedButton1"_s << 1 << 1;
    QTest::newRow("last question down") << u"SpeedButton2"_s << 3 << 1;
    QTest::newRow("first variant up") << u"SpeedButton3"_s << 1 << 1;
    QTest::newRow("last variant down") << u"SpeedButton4"_s << 1 << 2;
}

void tst_UFrTestEdit::movesAtTheEndsMoveNothingButMarkTheTest()
{
    QFETCH(QString, button);
    QFETCH(int, questRow);
    QFETCH(int, answerRow);
    const auto frame = shownFrame();
    load(*frame, numberedQuests(3));
    clickCell(questionsTable(*frame), 1, questRow);
    clickCell(answersTable(*frame), 1, answerRow);
    // The flag is cleared after the clicks, so that finding it set below can be put down to the
    // button alone.
    frame->setModified(false);

    QTest::mouseClick(frame->findChild<QToolButton *>(button), Qt::LeftButton);

    QVERIFY(frame->Modified());
    QCOMPARE(frame->CurrentQuest(), questRow);
    QCOMPARE(frame->CurrentAnswer(), answerRow);
    // Since a row's number is part of its text, a swapped pair of questions would show up here at
    // once.
    for (int row = 1; row <= 3; ++row)
        QCOMPARE(questionsTable(*frame)->cellText(1, row), u"Вопрос %1"_s.arg(row));
    QCOMPARE(answersTable(*frame)->cellText(1, 1), u"Да %1"_s.arg(questRow));
}

// With an empty test there is no question to own the variant. The command warns and changes
// nothing, neither the row count nor the modified flag.
void tst_UFrTestEdit::addingAVariantWithoutAQuestionWarns()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    load(*frame, {});

    dialogs.answerMessage(Dialogs::Ok);
    QTest::mouseClick(childNamed<QPushButton>(*frame, u"BitBtn3"_s), Qt::LeftButton);

    QCOMPARE(dialogs.messages().size(), 1);
    const Dialogs::Message warned = dialogs.messages().constFirst();
    QCOMPARE(warned.caption, u"Предупреждение"_s);
    QCOMPARE(warned.text, u"Не выбран вопрос, на который \rВы хотите добавить вариант ответа"_s);
    QCOMPARE(warned.icon, Dialogs::Icon::Warning);
    QCOMPARE(warned.buttons, Dialogs::Buttons(Dialogs::Ok));
    QCOMPARE(frame->AnswerRowCount(), 0);
    QVERIFY(!frame->Modified());
}

void tst_UFrTestEdit::addingAVariantToAQuestionWithoutVariants()
{
    const auto frame = shownFrame();
    load(*frame, { { u"Пустой"_s, {} } });
    // Without variants the answers table is locked; adding the first one has to unlock it again,
    // as checked below.
    QVERIFY(!answersTable(*frame)->isEditingEnabled());

    questionsTable(*frame)->setFocus();
    // Sent to the questions table: the command works on the current question, not on the table
    // that has the focus.
    QTest::keyClick(questionsTable(*frame), Qt::Key_A, Qt::ControlModifier);

    QCOMPARE(answersTable(*frame)->RowCount(), 2);
    QCOMPARE(frame->AnswerRowCount(), 1);
    QCOMPARE(answersTable(*frame)->cellText(0, 1), u"1"_s);
    QCOMPARE(answersTable(*frame)->cellText(2, 1), u"0"_s);
    QVERIFY(answersTable(*frame)->isEditingEnabled());
    // Unlike an edit in a cell, an added variant is in the test at once, without StoreQuest().
    QCOMPARE(frame->Test().GetQuest(0).AnswerCount(), 1);
    QVERIFY(frame->Modified());

    QTest::mouseClick(childNamed<QPushButton>(*frame, u"BitBtn3"_s), Qt::LeftButton);
    QCOMPARE(frame->AnswerRowCount(), 2);
    QCOMPARE(frame->CurrentAnswer(), 2);
    QCOMPARE(frame->Test().GetQuest(0).AnswerCount(), 2);

    // Typing a variant and adding the next one from the keyboard keeps what was typed.
    clickCell(answersTable(*frame), 1, 2);
    type(u"Второй"_s);
    // Ctrl+A is also the select-all key of a QLineEdit, and the line editor has the focus here.
    // The frame's command must win, keep the text typed so far and move to the new row 3.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(frame->AnswerRowCount(), 3);
    QCOMPARE(answersTable(*frame)->cellText(1, 2), u"Второй"_s);
    QCOMPARE(frame->CurrentAnswer(), 3);
}

// The deletion turns row 1 back into a placeholder instead of removing it, so the table keeps two
// rows. Its number and points read 0, its text is empty, and the question's maximum falls from 3
// to 0.
void tst_UFrTestEdit::deletingTheOnlyVariantLeavesThePlaceholder()
{
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    load(*frame, { { u"Вопрос"_s, { { u"Единственный"_s, 3 } } } });

    dialogs.answerMessage(Dialogs::Yes);
    answersTable(*frame)->setFocus();
    QTest::keyClick(answersTable(*frame), Qt::Key_A, Qt::AltModifier);

    QCOMPARE(frame->Test().GetQuest(0).AnswerCount(), 0);
    QCOMPARE(answersTable(*frame)->RowCount(), 2);
    QCOMPARE(frame->AnswerRowCount(), 0);
    QCOMPARE(answersTable(*frame)->cellText(0, 1), u"0"_s);
    QCOMPARE(answersTable(*frame)->cellText(1, 1), QString());
    QCOMPARE(answersTable(*frame)->cellText(2, 1), u"0"_s);
    QVERIFY(!answersTable(*frame)->isEditingEnabled());
    QCOMPARE(questionsTable(*frame)->cellText(2, 1), u"0"_s);
    QVERIFY(frame->Modified());
}

// Two moves up take "Третий" from row 3 to row 1 and push the others down by one. Points must
// travel with their texts: 3 comes first and the 2 of "Второй" ends at index 2.
void tst_UFrTestEdit::movedVariantsReachTheTestInTheirNewOrder()
{
    const auto frame = shownFrame();
    load(*frame,
        { { u"Вопрос"_s, { { u"Первый"_s, 1 }, { u"Второй"_s, 2 }, { u"Третий"_s, 3 } } },
            { u"Другой"_s, {} } });
    clickCell(answersTable(*frame), 1, 3);

    QTest::mouseClick(childNamed<QToolButton>(*frame, u"SpeedButton3"_s), Qt::LeftButton);
    QTest::mouseClick(childNamed<QToolButton>(*frame, u"SpeedButton3"_s), Qt::LeftButton);
    QCOMPARE(frame->CurrentAnswer(), 1);
    // Only the table has changed so far.
    QCOMPARE(answerTexts(frame->Test().GetQuest(0)), (QStringList { u"Первый"_s, u"Второй"_s, u"Третий"_s }));

    // Selecting the other question stores the rows in their present order.
    clickCell(questionsTable(*frame), 1, 2);

    const TQuest &quest = frame->Test().GetQuest(0);
    QCOMPARE(answerTexts(quest), (QStringList { u"Третий"_s, u"Первый"_s, u"Второй"_s }));
    QCOMPARE(quest.GetPoints(0), 3);
    QCOMPARE(quest.GetPoints(2), 2);
}

// The clipboard commands follow the text box that has the focus: their enabled state is checked as
// the focus and the selection change, then their effect on the open line editor.
void tst_UFrTestEdit::editCommandsActOnTheFocusedTextBox()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(1));
    QVERIFY(!childNamed<QAction>(*frame, u"EditCopy1"_s)->isEnabled());

    clickCell(answersTable(*frame), 1, 1);
    QTest::keyClick(answersTable(*frame), Qt::Key_Return);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // Opening the editor with Return selects its whole text, so cutting takes "Да 1" without a
    // selection being made first.
    QVERIFY(editor->hasSelectedText());
    QVERIFY(childNamed<QAction>(*frame, u"EditCut1"_s)->isEnabled());
    QVERIFY(childNamed<QAction>(*frame, u"EditCopy1"_s)->isEnabled());

    childNamed<QAction>(*frame, u"EditCut1"_s)->trigger();
    QCOMPARE(editor->text(), QString());
    QCOMPARE(QApplication::clipboard()->text(), u"Да 1"_s);
    // After the cut nothing is selected, so there is nothing more to cut.
    QVERIFY(!childNamed<QAction>(*frame, u"EditCut1"_s)->isEnabled());
    childNamed<QAction>(*frame, u"EditPaste1"_s)->trigger();
    childNamed<QAction>(*frame, u"EditPaste1"_s)->trigger();
    QCOMPARE(editor->text(), u"Да 1Да 1"_s);
    // Takes back just the second paste: "Да 1Да 1" becomes "Да 1" again.
    childNamed<QAction>(*frame, u"EditUndo1"_s)->trigger();
    QCOMPARE(editor->text(), u"Да 1"_s);
    childNamed<QAction>(*frame, u"EditSelectAll1"_s)->trigger();
    childNamed<QAction>(*frame, u"EditDelete1"_s)->trigger();
    QCOMPARE(editor->text(), QString());

    // Away from the text boxes nothing is there to act on.
    pressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), answersTable(*frame));
    QVERIFY(!childNamed<QAction>(*frame, u"EditCopy1"_s)->isEnabled());
    QVERIFY(!childNamed<QAction>(*frame, u"EditSelectAll1"_s)->isEnabled());
}

// The generated main() needs the class declaration and not the bodies of the slots, so the cases
// defined after this line run like the others.
QTEST_MAIN(tst_UFrTestEdit)
void tst_UFrTestEdit::keyboardReachesEveryPartOfTheFrame()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));
    questionsTable(*frame)->setFocus();

    // Tab leaves the questions table; in the answers table it walks the cells, and Ctrl+Tab goes on.
    pressKey(Qt::Key_Tab);
    QVERIFY(answersTable(*frame)->hasFocus());
    // Within the answers table Tab moves between cells, so the table keeps the focus. That is why
    // a second key is needed to get out of it.
    pressKey(Qt::Key_Tab);
    QVERIFY(answersTable(*frame)->hasFocus());
    pressKey(Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(childNamed<QPushButton>(*frame, u"BitBtn1"_s)->hasFocus());
    pressKey(Qt::Key_Backtab);
    QVERIFY(answersTable(*frame)->hasFocus());
    // Backtab is what Shift+Tab sends. Together with Ctrl it leaves the answers table backwards,
    // past its cells, just as Ctrl+Tab leaves it forwards.
    pressKey(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(questionsTable(*frame)->hasFocus());
}

// The cursor stands on the points column when the question is added. The new row must still take
// the typed text as its question text, without a click on the text column first.
void tst_UFrTestEdit::newQuestionTakesTypedTextWhereverTheCursorWas()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));
    clickCell(questionsTable(*frame), 2, 2);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    type(u"Третий"_s);
    pressKey(Qt::Key_Tab);
    frame->StoreQuest(3);

    QCOMPARE(textOf(frame->Test().GetQuest(2).Text()), u"Третий"_s);
}

void tst_UFrTestEdit::screenReaderNamesTheTablesAndTheirEditors()
{
    const auto frame = shownFrame();
    QList<QWidget *> widgets { questionsTable(*frame), answersTable(*frame),
        childNamed<QLabel>(*frame, u"Image1"_s) };
    // Column 0 holds the row numbers, so the editors are collected from column 1 on.
    for (TTEZFormatStringGrid *grid : { questionsTable(*frame), answersTable(*frame) }) {
        for (int column = 1; column < grid->ColCount(); ++column)
            widgets << grid->Columns(column)->Editor();
    }

    QSet<QString> names;
    for (QWidget *widget : std::as_const(widgets)) {
        const QString name = QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty(), qPrintable(widget->objectName()));
        names << name;
    }
    // The set drops repeated names, so equal sizes mean that no two of these widgets are announced
    // alike.
    QCOMPARE(names.size(), widgets.size());
}

// The cell draws just the first line of the text, but a screen reader has to get the rest as well.
void tst_UFrTestEdit::screenReaderReadsAWholeQuestion()
{
    const auto frame = shownFrame();
    load(*frame, { { u"Первая строка\r\nВторая строка"_s, {} } });

    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(questionsTable(*frame));
    // cellAt() takes the row first and counts rows without the headings, so 0, 1 is the text of
    // the first question, the cell that cellText() calls 1, 1.
    const QString read = table->tableInterface()->cellAt(0, 1)->text(QAccessible::Name);

    QVERIFY2(read.contains(u"Вторая строка"_s), qPrintable(read));
}

void tst_UFrTestEdit::theFocusedTablesCurrentCellLooksDifferent()
{
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));
    clickCell(answersTable(*frame), 1, 2);
    const QRect cell = answersTable(*frame)->cellRect(1, 2);
    // Away from the text and the cell's edges: the cell's own colour.
    const QPoint inside(cell.right() - 20, cell.center().y());
    // Paints the viewport anew at each call, so the same point can be compared before and after
    // the focus moves.
    const auto colourAt = [&] { return answersTable(*frame)->viewport()->grab().toImage().pixel(inside); };

    const QRgb focused = colourAt();
    questionsTable(*frame)->setFocus();
    const QRgb unfocused = colourAt();

    // Plainly different to the eye, not one step of a colour channel.
    const int difference = qAbs(qRed(focused) - qRed(unfocused)) + qAbs(qGreen(focused) - qGreen(unfocused))
        + qAbs(qBlue(focused) - qBlue(unfocused));
    // The three channel differences are added up. A shift of 30 in each gives 90 and is not
    // enough; 31 in each gives 93 and passes.
    QVERIFY2(difference > 90, qPrintable(QColor(focused).name() + u' ' + QColor(unfocused).name()));
}

void tst_UFrTestEdit::onlyTheFocusedTablesCurrentCellReadsAsFocused_data()
{
    QTest::addColumn<bool>("answersFocused");
    QTest::newRow("answers") << true;
    QTest::newRow("questions") << false;
}

// Both tables have a current cell, but a screen reader must be told of one focus. The roles of the
// two tables are swapped by the row, so the check runs in both directions.
void tst_UFrTestEdit::onlyTheFocusedTablesCurrentCellReadsAsFocused()
{
    QFETCH(bool, answersFocused);
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));
    clickCell(answersTable(*frame), 1, 2);
    TTEZFormatStringGrid *focused = answersFocused ? answersTable(*frame) : questionsTable(*frame);
    TTEZFormatStringGrid *other = answersFocused ? questionsTable(*frame) : answersTable(*frame);
    focused->setFocus();
    QVERIFY(focused->hasFocus());
    const auto currentCellReadsFocused = [](TTEZFormatStringGrid *grid) {
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
        // The grid's own current row and column are used, so the check does not depend on which
        // cell was clicked last.
        return table->tableInterface()->cellAt(grid->currentRow(), grid->currentColumn())->state().focused;
    };

    QVERIFY(currentCellReadsFocused(focused));
    QVERIFY(!currentCellReadsFocused(other));
}

void tst_UFrTestEdit::typingOnAQuestionRowEditsItsText_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("on the text") << 1;
    QTest::newRow("on М.балл") << 2;
}

// In the questions table typing adds to the text, "Вопрос 2" and "?!" giving "Вопрос 2?!", whereas
// in the answers table it replaces the cell. Typed on the points column it goes to the text as
// well, because the maximum is computed and must stay 2.
void tst_UFrTestEdit::typingOnAQuestionRowEditsItsText()
{
    QFETCH(int, column);
    const auto frame = shownFrame();
    load(*frame, numberedQuests(3));
    clickCell(questionsTable(*frame), column, 2);

    type(u"?!"_s);
    pressKey(Qt::Key_Tab);
    frame->StoreQuest(2);

    QCOMPARE(textOf(frame->Test().GetQuest(1).Text()), u"Вопрос 2?!"_s);
    QCOMPARE(questionsTable(*frame)->cellText(2, 2), u"2"_s);
}

// The key stands for the command: A adds a variant and Q a question. The start table differs from
// the one that gets the new row in the first and the last case, so the focus has to move there.
void tst_UFrTestEdit::addCommandsLeaveTheTypingToTheNewRow_data()
{
    QTest::addColumn<bool>("fromAnswers");
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+A in the questions table") << false << int(Qt::Key_A);
    QTest::newRow("Ctrl+A in the answers table") << true << int(Qt::Key_A);
    QTest::newRow("Ctrl+Q in the answers table") << true << int(Qt::Key_Q);
}

void tst_UFrTestEdit::addCommandsLeaveTheTypingToTheNewRow()
{
    QFETCH(bool, fromAnswers);
    QFETCH(int, key);
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));
    if (fromAnswers)
        clickCell(answersTable(*frame), 2, 1);
    else
        clickCell(questionsTable(*frame), 2, 1);

    pressKey(Qt::Key(key), Qt::ControlModifier);
    type(u"Новый"_s);
    pressKey(Qt::Key_Tab);
    // Stores whichever question is on show, so the same line serves the added variant of question
    // 1 and the new question 3.
    frame->storeEdits();

    const TozmTest &test = frame->Test();
    if (key == Qt::Key_A) {
        // With Ctrl+A pressed in the questions table, the typed word could end up in the
        // question's text; the text has to be unchanged and the word has to be the third variant.
        QCOMPARE(textOf(test.GetQuest(0).Text()), u"Вопрос 1"_s);
        QCOMPARE(answerTexts(test.GetQuest(0)), (QStringList { u"Да 1"_s, u"Нет"_s, u"Новый"_s }));
    } else {
        QCOMPARE(test.QuestCount(), 3);
        QCOMPARE(textOf(test.GetQuest(2).Text()), u"Новый"_s);
    }
}

void tst_UFrTestEdit::maxPointsFollowsAnEditLeftInPlace_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier);
}

// The second variant goes from 2 to 9 and so overtakes the 5 of the first. Neither key selects
// another cell, so the edit has to be closed and counted by the command or by the loss of focus
// itself.
void tst_UFrTestEdit::maxPointsFollowsAnEditLeftInPlace()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    load(*frame, { { u"Вопрос"_s, { { u"Первый"_s, 5 }, { u"Второй"_s, 2 } } } });

    // F2 saves the test, which asks for a file name first.
    if (key == Qt::Key_F2)
        dialogs.answerFile(QString());
    clickCell(answersTable(*frame), 2, 2);
    type(u"9"_s);
    QVERIFY(answersTable(*frame)->InEdit());
    pressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QVERIFY(!answersTable(*frame)->InEdit());
    QCOMPARE(questionsTable(*frame)->cellText(2, 1), u"9"_s);
}

void tst_UFrTestEdit::spaceOnAQuestionRowOpensNoEditor_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("on the text") << 1;
    QTest::newRow("on М.балл") << 2;
}

// The space neither opens the editor nor waits to be typed: the "x" that follows gives "Вопрос
// 2x", with no space before it.
void tst_UFrTestEdit::spaceOnAQuestionRowOpensNoEditor()
{
    QFETCH(int, column);
    const auto frame = shownFrame();
    load(*frame, numberedQuests(3));
    clickCell(questionsTable(*frame), column, 2);

    pressKey(Qt::Key_Space);
    QVERIFY(!questionsTable(*frame)->InEdit());
    type(u"x"_s);
    pressKey(Qt::Key_Tab);
    frame->StoreQuest(2);

    QCOMPARE(textOf(frame->Test().GetQuest(1).Text()), u"Вопрос 2x"_s);
    QCOMPARE(questionsTable(*frame)->cellText(2, 2), u"2"_s);
}

// The edit starts in row 2. Enter confirms and stays there, Up goes on to row 1 and Down to row 3.
// Key_Return is the main key and Key_Enter the one on the keypad, so both are covered.
void tst_UFrTestEdit::enterAndArrowsConfirmAnOpenLineEditor_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("rowAfter");
    QTest::newRow("Enter on the text") << 1 << int(Qt::Key_Return) << 2;
    QTest::newRow("Enter on the points") << 2 << int(Qt::Key_Enter) << 2;
    QTest::newRow("Up on the text") << 1 << int(Qt::Key_Up) << 1;
    QTest::newRow("Down on the points") << 2 << int(Qt::Key_Down) << 3;
}

void tst_UFrTestEdit::enterAndArrowsConfirmAnOpenLineEditor()
{
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(int, rowAfter);
    const auto frame = shownFrame();
    load(*frame, { { u"Вопрос"_s, { { u"А"_s, 1 }, { u"Б"_s, 2 }, { u"В"_s, 3 } } } });
    clickCell(answersTable(*frame), column, 2);

    // A 9 is valid as a text and as points, so one keystroke and one expected value serve both
    // columns.
    type(u"9"_s);
    pressKey(Qt::Key(key));
    QVERIFY(!answersTable(*frame)->InEdit());
    QCOMPARE(QApplication::focusWidget(), answersTable(*frame));
    QCOMPARE(answersTable(*frame)->currentGridRow(), rowAfter);
    QCOMPARE(answersTable(*frame)->currentColumn(), column);
    // Esc now has no edit left to throw away.
    pressKey(Qt::Key_Escape);
    frame->StoreQuest(1);

    const TQuest &quest = frame->Test().GetQuest(0);
    // Row 2 is index 1 in the test. The edited column decides whether the answer or the points are
    // read, the points being turned into text for the comparison.
    QCOMPARE(column == 1 ? textOf(quest.GetAnswer(1)) : QString::number(quest.GetPoints(1)), u"9"_s);
}

// 40000 characters are more than the 32767 a QLineEdit holds by default, so with that limit the
// text would be cut on opening the editor.
void tst_UFrTestEdit::aLongVariantTextStaysWhole()
{
    const auto frame = shownFrame();
    const QString text(40000, u'ж');
    load(*frame, { { u"Вопрос"_s, { { text, 1 } } } });

    clickCell(answersTable(*frame), 1, 1);
    pressKey(Qt::Key_Return);
    // The editor opens with its text selected. End drops the selection and goes behind the last
    // character, so the "!" is added and does not replace the 40000 characters.
    pressKey(Qt::Key_End);
    type(u"!"_s);
    pressKey(Qt::Key_Return);
    frame->StoreQuest(1);

    QCOMPARE(textOf(frame->Test().GetQuest(0).GetAnswer(0)), text + u'!');
}

void tst_UFrTestEdit::addCommandsStopAtTheFileLimit_data()
{
    QTest::addColumn<bool>("variants");
    QTest::newRow("questions") << false;
    QTest::newRow("variants") << true;
}

// One more question or variant than 65535 must be refused with a warning that names the limit, and
// the count must stay where it is.
void tst_UFrTestEdit::addCommandsStopAtTheFileLimit()
{
    QFETCH(bool, variants);
    ScriptedDialogs dialogs;
    const auto frame = shownFrame();
    load(*frame, numberedQuests(2));
    TozmTest &test = frame->Test();
    // Fills up to exactly 65535 straight in the test, so the single command triggered below is the
    // first that would go beyond the limit.
    while (variants ? test.GetQuest(0).AnswerCount() < 65535 : test.QuestCount() < 65535) {
        if (variants)
            test.GetQuest(0).AddAnswer({}, 0);
        else
            test.AddQuest();
    }
    // The filling went past the frame, so its tables have to catch up with the test before the
    // command works on them.
    frame->refillFromTest();

    dialogs.answerMessage(Dialogs::Ok);
    (variants ? childNamed<QAction>(*frame, u"Ac_AddAnswer"_s)
              : childNamed<QAction>(*frame, u"Ac_AddQuest"_s))
        ->trigger();

    QCOMPARE(variants ? test.GetQuest(0).AnswerCount() : test.QuestCount(), 65535);
    QCOMPARE(dialogs.messages().size(), 1);
    QVERIFY(dialogs.messages().constFirst().text.contains(u"65535"_s));
    QCOMPARE(dialogs.messages().constFirst().icon, Dialogs::Icon::Warning);
}

#include "tst_ufrtestedit.moc"
