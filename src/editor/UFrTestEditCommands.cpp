/*
 * Builds the editor's actions, menus and choosers and carries out each command on three things
 * that have to agree: the test in m_test, the questions table sg_q and the answers table sg_a.
 * Table rows count from 1 and test indexes from 0, so calls into the test subtract one. Commands
 * that edit rows first end the open cell edits, then change the tables and the test, and set
 * m_modified, which decides whether leaving the test asks about saving. Where the select handler
 * would disturb a change, a SelectHandlerDetached holds it off. createCommands has to run before
 * createMenus, which lists its actions.
 */
#include "UFrTestEdit.h"

#include "CellValue.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "FileChooser.h"
#include "FileOutcome.h"
#include "FontChooser.h"
#include "FormatGrid.h"
#include "Limits.h"
#include "PictureIntake.h"
#include "TestLayout.h"
#include "TextEditCommands.h"
#include "UFrTestEditShared.h"
#include "UTestNameEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>

// The frame's commands: their actions, the menus that list them, and what each one does.

using namespace Qt::StringLiterals;
using namespace EditorFrame;

namespace {

// The category is kept as a property of the action. DisableEditing compares it with GlobCategory
// alone: opening a test, starting a new one and choosing the font stay available, while the other
// three categories are switched off alike.
const QString GlobCategory = u"Glob"_s;
const QString ControlCategory = u"Control_Cat"_s;
const QString GenTestCategory = u"GenTest_Cat"_s;
const QString EditCategory = u"Edit"_s;

// Image indexes in the strip "bmapsGeneral".
enum StripImage { AddImage, DeleteImage, CopyImage, CutImage, PasteImage, UndoImage };

// Exchanges two cells of one column as variants, without turning them into text here. The callers
// leave the number column out, since a row's number is its position and must not travel with the
// content.
void swapValues(TTEZFormatStringGrid *grid, int column, int first, int second)
{
    const QVariant value = grid->CellValues(column, first);
    grid->setCellValues(column, first, grid->CellValues(column, second));
    grid->setCellValues(column, second, value);
}

} // namespace

// Registers the action in two places: as a child of AcList1, which puts it into the group that
// EnableEditing and DisableEditing go through, and on the frame itself, which makes its shortcut
// work there. Without a hint the status tip stays empty and the tool tip falls back to the
// caption, as for Ac_EditTestName.
QAction *TFrTestEdit::addCommand(const QString &name, const QString &category, const QString &caption,
    const QString &hint, const QKeySequence &shortcut, int image)
{
    auto *command = new QAction(caption, AcList1);
    command->setObjectName(name);
    command->setProperty("category", category);
    command->setToolTip(hint.isEmpty() ? caption : hint);
    command->setStatusTip(hint);
    command->setShortcut(shortcut);
    // An index outside the strip leaves the action without an icon, so a strip that is too short
    // or empty does not stop the command from being created.
    if (image >= 0 && image < ImgList.size())
        command->setIcon(ImgList.at(image));
    addAction(command);
    return command;
}

void TFrTestEdit::createCommands()
{
    // addCommand reads ImgList and hangs every action on AcList1, so both have to be ready before
    // the first command.
    ImgList = loadIconStrip(u":/bmapsGeneral"_s, 16);
    AcList1 = new QActionGroup(this);
    AcList1->setObjectName(u"AcList1"_s);
    AcList1->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);

    Ac_LoadTest = addCommand(u"Ac_LoadTest"_s, GlobCategory, u"Открыть тест"_s, u"Загрузить тест из файла"_s,
        QKeySequence(Qt::Key_F3));
    Ac_NewTest = addCommand(u"Ac_NewTest"_s, GlobCategory, u"Новый тест"_s, u"Создать новый тест"_s, {});
    Ac_FontTune = addCommand(u"Ac_FontTune"_s, GlobCategory, u"Выбор шрифта"_s, u"Выбор шрифта"_s, {});
    Ac_AddQuest = addCommand(u"Ac_AddQuest"_s, ControlCategory, u"Добавить вопрос"_s,
        u"Добавить новый вопрос в тест"_s, QKeySequence(Qt::CTRL | Qt::Key_Q), AddImage);
    Ac_DelQuest = addCommand(u"Ac_DelQuest"_s, ControlCategory, u"Удалить вопрос"_s,
        u"Удалить вопрос из теста"_s, QKeySequence(Qt::ALT | Qt::Key_Q), DeleteImage);
    // The four moving commands have no caption, only a hint, so their tool tip has to say what
    // they do. They are not listed in PMenuQuest.
    Ac_q_up = addCommand(u"Ac_q_up"_s, ControlCategory, {}, u"Передвинуть вопрос вверх"_s, {});
    Ac_q_down = addCommand(u"Ac_q_down"_s, ControlCategory, {}, u"Передвинуть вопрос вниз"_s, {});
    Ac_AddAnswer = addCommand(u"Ac_AddAnswer"_s, ControlCategory, u"Добавить вариант ответа"_s,
        u"Добавить новый вариант ответа"_s, QKeySequence(Qt::CTRL | Qt::Key_A), AddImage);
    Ac_DelAnswer = addCommand(u"Ac_DelAnswer"_s, ControlCategory, u"Удалить вариант ответа"_s,
        u"Удалить вариант ответа"_s, QKeySequence(Qt::ALT | Qt::Key_A), DeleteImage);
    Ac_a_up = addCommand(u"Ac_a_up"_s, ControlCategory, {}, u"Передвинуть ответ вверх"_s, {});
    Ac_a_down = addCommand(u"Ac_a_down"_s, ControlCategory, {}, u"Передвинуть ответ вниз"_s, {});
    Ac_SaveTest = addCommand(u"Ac_SaveTest"_s, GenTestCategory, u"Сохранить тест"_s,
        u"Сохранить тест в файле"_s, QKeySequence(Qt::Key_F2));
    Ac_SaveAs = addCommand(
        u"Ac_SaveAs"_s, GenTestCategory, u"Сохранить как"_s, u"Сохранить тест в другом файле"_s, {});
    Ac_EditTestName = addCommand(u"Ac_EditTestName"_s, GenTestCategory, u"Изменить наименование теста"_s, {},
        QKeySequence(Qt::CTRL | Qt::Key_N));
    Ac_Rollback = addCommand(u"Ac_Rollback"_s, GenTestCategory, u"Отменить изменения"_s,
        u"Отменить все лперации редактирования теста"_s, {});
    Ac_LoadPicture = addCommand(u"Ac_LoadPicture"_s, GenTestCategory, u"Выбрать изображение"_s,
        u"Выбрать изображение"_s, QKeySequence(Qt::CTRL | Qt::Key_P));
    Ac_DeletePicture = addCommand(u"Ac_DeletePicture"_s, GenTestCategory, u"Удалить изображение"_s,
        u"Удалить картинку из вопроса"_s, QKeySequence(Qt::ALT | Qt::Key_P));
    EditUndo1 = addCommand(u"EditUndo1"_s, EditCategory, u"Отменить"_s, {},
        QKeySequence(Qt::ALT | Qt::Key_Backspace), UndoImage);
    EditCut1 = addCommand(u"EditCut1"_s, EditCategory, u"Вырезать"_s, u"Cut"_s,
        QKeySequence(Qt::SHIFT | Qt::Key_Delete), CutImage);
    EditCopy1 = addCommand(u"EditCopy1"_s, EditCategory, u"Копировать"_s, u"Copy"_s,
        QKeySequence(Qt::CTRL | Qt::Key_Insert), CopyImage);
    EditPaste1 = addCommand(u"EditPaste1"_s, EditCategory, u"Вставить"_s, u"Paste"_s,
        QKeySequence(Qt::SHIFT | Qt::Key_Insert), PasteImage);
    EditDelete1 = addCommand(u"EditDelete1"_s, EditCategory, u"Удалить"_s, {}, {});
    EditSelectAll1 = addCommand(u"EditSelectAll1"_s, EditCategory, u"Выделить всё"_s, {}, {});
    // The six text commands are handed to TextEditCommands, which is why the handler table below
    // does not name them.
    m_textCommands = new TextEditCommands(
        { EditUndo1, EditCut1, EditCopy1, EditPaste1, EditDelete1, EditSelectAll1 }, this);

    // Every handler is a member without arguments, so one loop can connect them all. A new frame
    // command needs an entry here besides its addCommand call, or triggering it does nothing.
    const std::pair<QAction *, void (TFrTestEdit::*)()> handlers[] = {
        { Ac_AddQuest, &TFrTestEdit::Ac_AddQuestExecute },
        { Ac_DelQuest, &TFrTestEdit::Ac_DelQuestExecute },
        { Ac_q_up, &TFrTestEdit::Ac_q_upExecute },
        { Ac_q_down, &TFrTestEdit::Ac_q_downExecute },
        { Ac_AddAnswer, &TFrTestEdit::Ac_AddAnswerExecute },
        { Ac_DelAnswer, &TFrTestEdit::Ac_DelAnswerExecute },
        { Ac_a_up, &TFrTestEdit::Ac_a_upExecute },
        { Ac_a_down, &TFrTestEdit::Ac_a_downExecute },
        { Ac_NewTest, &TFrTestEdit::Ac_NewTestExecute },
        { Ac_LoadTest, &TFrTestEdit::Ac_LoadTestExecute },
        { Ac_SaveTest, &TFrTestEdit::Ac_SaveTestExecute },
        { Ac_SaveAs, &TFrTestEdit::Ac_SaveAsExecute },
        { Ac_EditTestName, &TFrTestEdit::Ac_EditTestNameExecute },
        { Ac_Rollback, &TFrTestEdit::Ac_RollbackExecute },
        { Ac_LoadPicture, &TFrTestEdit::Ac_LoadPictureExecute },
        { Ac_DeletePicture, &TFrTestEdit::Ac_DeletePictureExecute },
        { Ac_FontTune, &TFrTestEdit::Ac_FontTuneExecute },
    };
    // The lambda keeps its own copy of the member pointer in `run`, because the handlers array is
    // gone once createCommands returns.
    for (const auto &[command, handler] : handlers)
        connectGuarded(command, &QAction::triggered, this, [this, run = handler](bool) { (this->*run)(); });
}

// Needs the actions of createCommands and the widgets that get PMenuQuest. PMstand is not attached
// to anything here: setUpTables gives it to the text editors, so this has to run before that.
void TFrTestEdit::createMenus()
{
    PMenuQuest = new QMenu(this);
    PMenuQuest->setObjectName(u"PMenuQuest"_s);
    PMenuQuest->addActions({ Ac_AddQuest, Ac_DelQuest });
    PMenuQuest->addSeparator();
    PMenuQuest->addActions({ Ac_AddAnswer, Ac_DelAnswer });
    PMenuQuest->addSeparator();
    PMenuQuest->addActions({ Ac_LoadPicture, Ac_DeletePicture });
    PMenuQuest->addSeparator();
    PMenuQuest->addActions({ Ac_SaveTest, Ac_SaveAs });
    PMenuQuest->addSeparator();
    PMenuQuest->addAction(Ac_LoadTest);
    PMenuQuest->addSeparator();
    PMenuQuest->addAction(Ac_NewTest);
    PMenuQuest->addSeparator();
    PMenuQuest->addAction(Ac_FontTune);
    // The casts give the braced list a single element type, as the members are not all pointers to
    // the same class.
    for (QWidget *owner : { static_cast<QWidget *>(LabelTN), static_cast<QWidget *>(sg_q),
             static_cast<QWidget *>(Panel3), static_cast<QWidget *>(Image1) })
        giveContextMenu(owner, PMenuQuest);

    PMstand = new QMenu(this);
    PMstand->setObjectName(u"PMstand"_s);
    PMstand->addAction(EditUndo1);
    PMstand->addSeparator();
    PMstand->addActions({ EditCut1, EditCopy1, EditPaste1, EditDelete1 });
    PMstand->addSeparator();
    PMstand->addAction(EditSelectAll1);

    ODialog = new FileChooser(FileChooser::Kind::OpenFile, { u"Открытие теста"_s, {}, {}, u"ozt"_s }, this);
    ODialog->setObjectName(u"ODialog"_s);
    SDialog = new FileChooser(
        FileChooser::Kind::SaveFile, { u"Сохранение теста"_s, {}, u"файлы теста (*.ozt)"_s, u"ozt"_s }, this);
    SDialog->setObjectName(u"SDialog"_s);
    OPD = new FileChooser(FileChooser::Kind::OpenPicture,
        { u"Выбор изображения"_s, {}, u"Bitmaps (*.bmp);;Все изображения (*.bmp *.png *.jpg *.jpeg *.gif)"_s,
            {} },
        this);
    OPD->setObjectName(u"OPD"_s);
    FontDialog1 = new FontChooser(this);
    FontDialog1->setObjectName(u"FontDialog1"_s);
}

// Switches on every command, also those DisableEditing leaves alone, so the result does not depend
// on the state before. m_editingEnabled is what lets a double click on the test's name open the
// name dialog.
void TFrTestEdit::EnableEditing()
{
    for (QAction *command : AcList1->actions())
        command->setEnabled(true);
    m_textCommands->setAllowed(true);
    m_editingEnabled = true;
}

// Ac_NewTest and Ac_LoadTest have to stay usable here, because running them is what leads to
// EnableEditing again.
void TFrTestEdit::DisableEditing()
{
    for (QAction *command : AcList1->actions()) {
        if (command->property("category").toString() != GlobCategory)
            command->setEnabled(false);
    }
    m_textCommands->setAllowed(false);
    m_editingEnabled = false;
}

// Appends an empty question and shows it. The table grows only if it already holds questions;
// otherwise the placeholder becomes row 1. With three questions RowCount goes from 4 to 5,
// AddQuest gives index 3 and the new row is 4.
void TFrTestEdit::Ac_AddQuestExecute()
{
    // Has to come first: the selection moves below with the select handler off, so nothing else
    // would store the question shown so far.
    storeEdits();
    // One question more and no save would work any more.
    if (m_test->QuestCount() >= MaxQuestions) {
        Dialogs::warning(this,
            u"В тесте уже %1 вопросов: больше файл теста не вмещает.\rНовый вопрос не добавлен."_s.arg(
                MaxQuestions));
        return;
    }
    int added = 0;
    {
        const SelectHandlerDetached detached(this);
        if (QuestRowCount() > 0)
            sg_q->setRowCount(sg_q->RowCount() + 1);
        showPicture(BmpPicture());
        added = m_test->AddQuest() + 1;
        ShowQuest(added);
        // The new question's text is what comes next; "М.балл" would swallow what is typed.
        sg_q->selectCell(TextColumn, added);
    }
    m_shownQuest = added;
    UpdateStatus();
    m_modified = true;
    Panel3Resize();
    sg_q->setFocus(Qt::OtherFocusReason);
}

// Asks before deleting only if the question has a text. The cell edits are ended first, so a text
// still being typed counts as well.
void TFrTestEdit::Ac_DelQuestExecute()
{
    finishCellEdits();
    if (QuestRowCount() == 0)
        return;
    const int deleted = sg_q->currentGridRow();
    const QString text = CellValue::toText(sg_q->CellValues(TextColumn, deleted), sg_q->locale());
    if (!text.isEmpty()) {
        const Dialogs::Message question { u"Подтверждение"_s,
            u"Вы действительно хотите удалить вопрос №"_s + QString::number(deleted) + u'?',
            Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No };
        if (Dialogs::ask(this, question) != Dialogs::Yes)
            return;
    }
    // Two rows are the heading and a single question. The row is not removed then: ShowQuest(0)
    // turns it into the placeholder.
    if (sg_q->RowCount() == 2) {
        m_test->DeleteQuest(0);
        ShowQuest(0);
    } else {
        // The rows below move up by one, text and maximum only, as the numbers already fit the
        // positions. Deleting question 2 of 4 copies row 3 to row 2 and row 4 to row 3, which
        // leaves row 4 to be cut off.
        for (int row = deleted; row < sg_q->RowCount() - 1; ++row) {
            sg_q->setCellValues(TextColumn, row, sg_q->CellValues(TextColumn, row + 1));
            sg_q->setCellValues(PointsColumn, row, sg_q->CellValues(PointsColumn, row + 1));
        }
        m_test->DeleteQuest(deleted - 1);
        m_shownQuest = 0; // nothing is stored from the deleted question
        // ShowQuest limits the number to the questions left, so after deleting question 4 of 4 it
        // selects row 3. The last row is cut off only afterwards, when the selection is no longer
        // on it.
        ShowQuest(deleted);
        const SelectHandlerDetached detached(this);
        sg_q->setRowCount(sg_q->RowCount() - 1);
    }
    UpdateStatus();
    m_modified = true;
    Panel3Resize();
}

// Exchanges two questions in the table and in the test. Both numbers have to be existing rows,
// which the callers check, and the cell edits have to be ended, so that the cells hold the latest
// text. The test may still have an older text of the shown question; that question moves as a
// whole and gets its edits at the next StoreQuest, under its new number. Moving question 3 up
// swaps rows 3 and 2 and test indexes 2 and 1.
void TFrTestEdit::moveQuestRow(int from, int to)
{
    swapValues(sg_q, TextColumn, from, to);
    swapValues(sg_q, PointsColumn, from, to);
    m_test->ExchangeQuests(from - 1, to - 1);
    // The answers table and the picture go on showing the moved question, now numbered `to`.
    const SelectHandlerDetached detached(this);
    // The select handler stores the answers table into the question named here; with the old
    // number the variants would end up in the neighbouring question.
    m_shownQuest = to;
    sg_q->selectCell(selectionColumn(sg_q), to);
}

void TFrTestEdit::Ac_q_upExecute()
{
    finishCellEdits();
    const int quest = CurrentQuest();
    // CurrentQuest gives 0 on the placeholder row, so this one test stops both the first question
    // and an empty table.
    if (quest > 1)
        moveQuestRow(quest, quest - 1);
    UpdateStatus();
    m_modified = true;
}

void TFrTestEdit::Ac_q_downExecute()
{
    finishCellEdits();
    const int quest = CurrentQuest();
    if (quest > 0 && quest < QuestRowCount())
        moveQuestRow(quest, quest + 1);
    UpdateStatus();
    m_modified = true;
}

// Appends an empty variant worth 0 points to the table and to the test. Both have to grow
// together, because StoreQuest copies no more rows than the test has variants, and a row without
// its counterpart there would never be stored.
void TFrTestEdit::Ac_AddAnswerExecute()
{
    finishCellEdits();
    const int quest = CurrentQuest();
    if (quest == 0) {
        Dialogs::warning(this, u"Не выбран вопрос, на который \rВы хотите добавить вариант ответа"_s);
        return;
    }
    if (m_test->GetQuest(quest - 1).AnswerCount() >= MaxVariants) {
        Dialogs::warning(this,
            u"У вопроса уже %1 вариантов ответа: больше файл теста не вмещает.\rНовый вариант не добавлен."_s
                .arg(MaxVariants));
        return;
    }
    // The placeholder row, if there is one, becomes variant 1. Otherwise the table grows: with two
    // variants RowCount goes from 3 to 4 and the new row is 3. Writing a number other than 0 into
    // the row is what ends the placeholder state.
    int row = 1;
    if (AnswerRowCount() > 0) {
        sg_a->setRowCount(sg_a->RowCount() + 1);
        row = sg_a->RowCount() - 1;
    }
    sg_a->setCellValues(NumberColumn, row, row);
    sg_a->SetCellText(TextColumn, row, QString());
    sg_a->setCellValues(PointsColumn, row, 0);
    m_test->GetQuest(quest - 1).AddAnswer(QByteArray(), 0);
    // Needed for a question's first variant, since setAnswerPlaceholder has switched editing off.
    sg_a->setEditingEnabled(true);
    // What the teacher types next is the new variant's text.
    sg_a->selectCell(TextColumn, row);
    UpdateStatus();
    Panel1Resize();
    m_modified = true;
    sg_a->setFocus(Qt::OtherFocusReason);
}

// Removes the variant from the test by its index and closes the gap in the table by hand. Edits of
// the other variants that are not stored yet survive, because the table rows keep them and
// StoreQuest writes them back by position later.
void TFrTestEdit::Ac_DelAnswerExecute()
{
    finishCellEdits();
    const int quest = CurrentQuest();
    if (AnswerRowCount() == 0 || quest == 0)
        return;
    const int deleted = sg_a->currentGridRow();
    if (!sg_a->cellText(TextColumn, deleted).isEmpty()) {
        const Dialogs::Message question { u"Подтверждение"_s,
            u"Вы действительно хотите удалить вариант ответа №"_s + QString::number(deleted) + u'?',
            Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No };
        if (Dialogs::ask(this, question) != Dialogs::Yes)
            return;
    }
    TQuest &shown = m_test->GetQuest(quest - 1);
    shown.DeleteAnswer(deleted - 1);
    if (shown.AnswerCount() == 0)
        sg_a->setEditingEnabled(false);
    {
        // Each points value written while the rows move up would start a recount of the maximum,
        // so m_fillingAnswers holds that off. The sg_aSelectCell call below makes up for it with
        // one recount: if the variant with 5 points goes and one with 3 is left, "М.балл" drops
        // from 5 to 3.
        const QScopedValueRollback filling(m_fillingAnswers, true);
        for (int row = deleted; row < sg_a->RowCount() - 1; ++row) {
            sg_a->SetCellText(TextColumn, row, sg_a->cellText(TextColumn, row + 1));
            sg_a->setCellValues(PointsColumn, row, sg_a->CellValues(PointsColumn, row + 1));
        }
    }
    if (sg_a->RowCount() > 2)
        sg_a->setRowCount(sg_a->RowCount() - 1);
    else
        setAnswerPlaceholder();
    // The best points may have gone with the variant.
    sg_aSelectCell(sg_a->currentColumn(), sg_a->currentGridRow());
    UpdateStatus();
    m_modified = true;
    Panel1Resize();
}

// Exchanges two variants in the table alone. Unlike moveQuestRow it leaves m_test as it is: the
// new order gets there when StoreQuest copies the rows by position. The selection follows the
// moved variant, so repeating the command carries the same one further.
void TFrTestEdit::moveAnswerRow(int from, int to)
{
    const QString text = sg_a->cellText(TextColumn, from);
    sg_a->SetCellText(TextColumn, from, sg_a->cellText(TextColumn, to));
    sg_a->SetCellText(TextColumn, to, text);
    swapValues(sg_a, PointsColumn, from, to);
    SelectAnswerRow(to);
}

void TFrTestEdit::Ac_a_upExecute()
{
    finishCellEdits();
    const int answer = CurrentAnswer();
    if (answer > 1)
        moveAnswerRow(answer, answer - 1);
    m_modified = true;
}

void TFrTestEdit::Ac_a_downExecute()
{
    finishCellEdits();
    const int answer = CurrentAnswer();
    // The last variant's number equals AnswerRowCount, and the placeholder gives 0, so neither is
    // moved.
    if (answer > 0 && answer < AnswerRowCount())
        moveAnswerRow(answer, answer + 1);
    m_modified = true;
}

Dialogs::Button TFrTestEdit::AskSaveChanges()
{
    return Dialogs::ask(this,
        { u"Подтверждение"_s, u"Тест был изменён!\rСохранить изменения?"_s, Dialogs::Icon::Question,
            Dialogs::Yes | Dialogs::No | Dialogs::Cancel, Dialogs::Yes });
}

// Returns true only when the file has been written, and only then clears m_modified. After a
// cancelled chooser or a failure the changed mark stays, and leaveCurrentTest keeps the test open.
bool TFrTestEdit::SaveTest(CreateFailure createFailure)
{
    storeEdits();
    QString path = m_test->FileName();
    if (path.isEmpty()) {
        path = SDialog->choose();
        if (path.isEmpty())
            return false;
    }
    // A failure comes in one of three forms: an error text in the outcome, shown only if
    // createFailure says so; a write error, for which the test supplies the reason; or another
    // code, which reportResult turns into a message.
    const FileOutcome outcome = saveTestFile(*m_test, path);
    if (!outcome.error.isEmpty()) {
        if (createFailure == CreateFailure::Shown)
            showFileError(this, outcome);
        return false;
    }
    if (outcome.code == rcWriteError) {
        Dialogs::error(this, fileFailureMessage(FileAction::WriteTest, path, m_test->saveFailureReason()));
        return false;
    }
    if (outcome.code != rcOk) {
        reportResult(outcome.code);
        return false;
    }
    m_modified = false;
    return true;
}

// The message is looked up by the code itself, so every code passed here needs its entry in
// ResultMessages.
void TFrTestEdit::reportResult(TResultCode code)
{
    Dialogs::error(this, ResultMessages[code].toString());
}

// True means the current test may be replaced. Yes counts only if the save succeeds. No leaves
// m_modified set, so the mark is still right if the file chooser that follows is cancelled.
bool TFrTestEdit::leaveCurrentTest()
{
    storeEdits();
    if (!m_modified)
        return true;
    switch (AskSaveChanges()) {
    case Dialogs::Yes:
        return SaveTest();
    case Dialogs::No:
        return true;
    default:
        return false;
    }
}

// Empties the test without asking, so the caller has to have settled unsaved changes. Open edits
// are cancelled rather than ended, as their text belongs to the test being dropped, and
// m_shownQuest becomes 0 so that no later selection stores the old rows.
void TFrTestEdit::ClearEditor()
{
    const SelectHandlerDetached detached(this);
    sg_q->CancelCellEdit();
    sg_a->CancelCellEdit();
    m_shownQuest = 0;
    m_test->Clear();
    ShowQuest(0);
}

// The test keeps its name as Windows-1251 bytes, and only the label gets decoded text. The dialog
// starts from the name already in the test, which is why Ac_NewTestExecute puts a default there
// first.
void TFrTestEdit::EditTestName()
{
    finishCellEdits();
    const QByteArray name = InputTestName(m_test->TestName(), this);
    m_test->setTestName(name);
    LabelTN->setText(fromCp1251(name));
    m_modified = true;
}

void TFrTestEdit::Ac_NewTestExecute()
{
    if (!leaveCurrentTest())
        return;
    ClearEditor();
    EnableEditing();
    // Taking value() without a check works because every letter of this literal exists in
    // Windows-1251.
    m_test->setTestName(toCp1251(u"Новый тест"_s).value());
    EditTestName();
    UpdateStatus();
}

void TFrTestEdit::Ac_LoadTestExecute()
{
    storeEdits();
    // The first row is the selected one when the loaded test is shown, so nothing of this test
    // is stored into that one.
    if (CurrentQuest() > 0)
        ShowQuest(1);
    if (!leaveCurrentTest())
        return;
    const QString path = ODialog->choose();
    if (path.isEmpty()) {
        // The test stays as it was, and so does its changed mark: closing still asks about it.
        Panel3Resize();
        return;
    }
    loadTestFile(path);
}

// The free function of the same name needs the :: below, as this member hides it. A failure that
// showFileError does not take is reported, but the editor goes on with what the test now holds:
// editing is enabled and the test counts as unchanged.
void TFrTestEdit::loadTestFile(const QString &path)
{
    const FileOutcome outcome = ::loadTestFile(*m_test, path);
    // Whatever the load leaves in the test, also when it fails, is what the tables show.
    refillFromTest();
    // A file that cannot be opened leaves the test and its changed mark as they were.
    if (showFileError(this, outcome))
        return;
    if (!outcome.succeeded())
        reportResult(outcome.code);
    EnableEditing();
    m_modified = false;
}

void TFrTestEdit::Ac_SaveTestExecute()
{
    SaveTest();
}

// SaveTest takes its path from the test, so the chosen one is set there first; as it is not empty,
// SaveTest does not open the chooser again.
void TFrTestEdit::Ac_SaveAsExecute()
{
    const QString path = SDialog->choose();
    if (path.isEmpty())
        return;
    // A save that does not happen leaves the test with the file it came from.
    const QString previous = m_test->FileName();
    // Runs on every way out until it is dismissed, also when an exception leaves SaveTest.
    auto keepPrevious = qScopeGuard([this, previous] { m_test->setFileName(previous); });
    m_test->setFileName(path);
    if (SaveTest())
        keepPrevious.dismiss();
}

void TFrTestEdit::Ac_EditTestNameExecute()
{
    EditTestName();
}

// Returns to the saved state by reading the file again; a test without a file name becomes empty.
// Nothing is stored first, and refillFromTest cancels the open cell edits, so text still in an
// editor is dropped too. When showFileError reports a problem, m_modified keeps its value.
void TFrTestEdit::Ac_RollbackExecute()
{
    FileOutcome outcome;
    const QString path = m_test->FileName().trimmed();
    if (path.isEmpty())
        m_test->Clear();
    else
        outcome = ::loadTestFile(*m_test, path);
    refillFromTest();
    if (showFileError(this, outcome))
        return;
    if (!outcome.succeeded())
        reportResult(outcome.code);
    m_modified = false;
}

void TFrTestEdit::Ac_LoadPictureExecute()
{
    const int quest = CurrentQuest();
    if (quest == 0)
        return;
    const QString path = OPD->choose();
    if (!path.isEmpty()) {
        // An empty result means the file could not be read; the return below then leaves the
        // picture in the test as it was.
        const std::optional<BmpPicture> picture = PictureIntake::readPicture(path, this);
        if (!picture) {
            Dialogs::error(
                this, u"Не могу прочитать изображение из файла\r%1"_s.arg(QDir::toNativeSeparators(path)));
            return;
        }
        showPicture(*picture);
        m_modified = true;
    }
    // StoreQuest carries over texts and points but no picture, so the picture has to be put into
    // the test here. A cancelled chooser also gets this far, without setting m_modified.
    m_test->GetQuest(quest - 1).Picture() = m_picture;
    FitPicture();
}

void TFrTestEdit::Ac_DeletePictureExecute()
{
    const int quest = CurrentQuest();
    if (quest == 0)
        return;
    m_test->GetQuest(quest - 1).Picture().clear();
    showPicture(BmpPicture());
    m_modified = true;
}

// The font belongs to the tables and not to the test, so m_modified is left alone. Row heights and
// panels are adjusted after the font is applied, because they depend on it.
void TFrTestEdit::Ac_FontTuneExecute()
{
    const std::optional<QFont> chosen = FontDialog1->choose(sg_q->font());
    if (!chosen)
        return;
    applyTablesFont(*chosen);
    AdjustRowHeights();
    Panel1Resize();
    Panel3Resize();
}
