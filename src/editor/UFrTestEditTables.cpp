/*
 * Copies questions between the test and the two tables: ShowQuest and FillAnswers bring one into
 * the tables, StoreQuest takes it back. The answers table holds one question at a time and
 * m_shownQuest says which, so sg_qSelectCell stores that question before it shows the next. An
 * empty table keeps a placeholder row numbered 0, which counts as no data. Typed text goes from
 * the cell editor to the cell and then to the test: finishCellEdits does the first step,
 * storeEdits both.
 */
#include "UFrTestEdit.h"

#include "CellValue.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Cp1251TextGuard.h"
#include "Cp1251Validator.h"
#include "FormatGrid.h"
#include "Limits.h"
#include "NumberEdit.h"
#include "UFrTestEditShared.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>

// The binding of the two tables to the test: row N of the questions table is question N, the
// answers table holds the variants of the question on show.

using namespace Qt::StringLiterals;
using namespace EditorFrame;

namespace {

// Leaves out the characters Windows-1251 has no code for and keeps the rest, so one foreign
// character, such as a Chinese one, does not cost the whole text. After this filter toCp1251
// should find nothing it cannot convert; the empty fallback covers the case that it does.
QByteArray toStoredText(const QString &text)
{
    QString holdable;
    holdable.reserve(text.size());
    for (const QChar character : text) {
        if (cp1251CanHold(character))
            holdable += character;
    }
    return toCp1251(holdable).value_or(QByteArray());
}

std::optional<double> numberIn(const TTEZFormatStringGrid *grid, int column, int row)
{
    return CellValue::toNumber(grid->CellValues(column, row), grid->locale());
}

// The table holds only its placeholder row.
bool holdsPlaceholder(const TTEZFormatStringGrid *grid)
{
    // Real rows are numbered from 1, so a 0 in the only row below the heading marks the
    // placeholder. A cell without a number gives an empty optional, which is not equal to 0.0, so
    // such a row counts as data.
    return grid->RowCount() == 2 && numberIn(grid, NumberColumn, 1) == 0.0;
}

int dataRows(const TTEZFormatStringGrid *grid)
{
    return holdsPlaceholder(grid) ? 0 : grid->RowCount() - 1;
}

// Gives 0 for "no row": on the placeholder, on the heading and when the grid reports a negative
// row. Callers test for 0 before they subtract one to get a test index.
int selectedDataRow(const TTEZFormatStringGrid *grid)
{
    return holdsPlaceholder(grid) ? 0 : qMax(grid->currentGridRow(), 0);
}

// A cell without a number counts as 0 points. Halves round to the even neighbour in the default
// rounding mode, so 2.5 gives 2 and 3.5 gives 4. The clamp is done on doubles before the cast,
// because converting a double outside the range of qint32 is undefined.
qint32 pointsIn(const TTEZFormatStringGrid *grid, int row)
{
    const std::optional<double> number = numberIn(grid, PointsColumn, row);
    if (!number)
        return 0;
    return qint32(std::clamp(std::nearbyint(*number), double(std::numeric_limits<qint32>::min()),
        double(std::numeric_limits<qint32>::max())));
}

} // namespace

// Sets up columns, editors and signal connections of both tables. The menus have to exist already.
// In each column SetKind comes before Editor(), since the casts below rely on the editor that
// belongs to that kind.
void TFrTestEdit::setUpTables()
{
    sg_q->setColCount(3);
    sg_q->setFixedCols(1);
    sg_q->setRowCount(2);
    sg_q->Columns(NumberColumn)->SetKind(fkInteger);
    sg_q->Columns(NumberColumn)->setAlignment(TFormatColumn::AlignCenter);
    sg_q->setColumnWidth(NumberColumn, 30);
    TFormatColumn *questText = sg_q->Columns(TextColumn);
    questText->SetKind(fkMemo);
    questText->setAlignment(TFormatColumn::AlignLeft);
    questText->setEditorColor(palette().color(QPalette::ToolTipBase));
    questText->setEditorWidth(1000);
    questText->setEditorHeight(500);
    auto *memo = static_cast<QPlainTextEdit *>(questText->Editor());
    memo->setObjectName(u"QuestTextEditor"_s);
    memo->setFont(QFont(u"Courier New"_s, 9));
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    keepCp1251Only(memo);
    giveContextMenu(memo, PMstand);
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { MarkModified(); });
    TFormatColumn *maxPoints = sg_q->Columns(PointsColumn);
    maxPoints->SetKind(fkInteger);
    maxPoints->setAlignment(TFormatColumn::AlignRight);
    // The maximum is worked out by showMaxPoints from the variants, so it cannot be typed in.
    static_cast<QLineEdit *>(maxPoints->Editor())->setReadOnly(true);
    sg_q->setColumnWidth(PointsColumn, 50);
    sg_q->SetCellText(NumberColumn, 0, u"№"_s);
    sg_q->SetCellText(TextColumn, 0, u"Вопрос"_s);
    sg_q->SetCellText(PointsColumn, 0, u"М.балл"_s);
    // This 0 makes the row the placeholder, so the table counts as empty from the start.
    sg_q->SetCellText(NumberColumn, 1, u"0"_s);
    giveContextMenu(sg_q, PMenuQuest);
    connect(sg_q, &TTEZFormatStringGrid::cellSelected, this,
        [this](int column, int row) { guarded(this, [&] { sg_qSelectCell(column, row); }); });
    connect(sg_q, &TTEZFormatStringGrid::cellTextEdited, this, [this] { sg_qSetEditText(); });

    sg_a->setColCount(3);
    sg_a->setFixedCols(1);
    sg_a->setRowCount(2);
    sg_a->Columns(NumberColumn)->SetKind(fkInteger);
    sg_a->Columns(NumberColumn)->setAlignment(TFormatColumn::AlignCenter);
    sg_a->setColumnWidth(NumberColumn, 30);
    TFormatColumn *answerText = sg_a->Columns(TextColumn);
    answerText->setEditMask(QString());
    answerText->SetKind(fkMask);
    answerText->setAlignment(TFormatColumn::AlignLeft);
    auto *answerEditor = static_cast<QLineEdit *>(answerText->Editor());
    answerEditor->setObjectName(u"AnswerTextEditor"_s);
    // The file keeps texts of any length; the line editor would cut them at 32767 characters.
    answerEditor->setMaxLength(std::numeric_limits<int>::max());
    answerEditor->setValidator(new Cp1251Validator(answerEditor));
    giveContextMenu(answerEditor, PMstand);
    connect(answerEditor, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    TFormatColumn *points = sg_a->Columns(PointsColumn);
    points->SetKind(fkInteger);
    points->setAlignment(TFormatColumn::AlignRight);
    auto *pointsEditor = static_cast<NumberEdit *>(points->Editor());
    pointsEditor->setObjectName(u"PointsEditor"_s);
    pointsEditor->setRange(0, MaxVariantPoints);
    connect(pointsEditor, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    sg_a->setColumnWidth(PointsColumn, 42);
    sg_a->SetCellText(NumberColumn, 0, u"№"_s);
    sg_a->SetCellText(TextColumn, 0, u"Ответ"_s);
    sg_a->SetCellText(PointsColumn, 0, u"балл"_s);
    sg_a->setCellValues(NumberColumn, 1, 0);
    connect(sg_a, &TTEZFormatStringGrid::cellSelected, this,
        [this](int column, int row) { guarded(this, [&] { sg_aSelectCell(column, row); }); });
    // "М.балл" follows every points value the answers table takes, however its edit was left.
    connect(sg_a->model(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            // The signal reports a block of columns, so the test is whether the points column lies
            // inside it: a change of columns 0 to 2 passes, a change of the text column alone does
            // not.
            if (!m_fillingAnswers && topLeft.column() <= PointsColumn && PointsColumn <= bottomRight.column())
                showMaxPoints();
        });

    for (TTEZFormatStringGrid *grid : { sg_q, sg_a }) {
        // Typing reaches the cells through startEditWithKey alone, which knows where each key goes.
        grid->setTypingOpensEditor(false);
        // Starts after the fixed number column. The filter is installed once all kinds are set, so
        // it watches the editors that are really used.
        for (int column = grid->fixedCols(); column < grid->ColCount(); ++column)
            grid->Columns(column)->Editor()->installEventFilter(this);
    }

    // What a screen reader says when the focus reaches a table or one of its editors.
    const std::pair<QWidget *, QString> spoken[] = { { sg_q, u"Вопросы теста"_s },
        { sg_a, u"Варианты ответа"_s }, { memo, u"Текст вопроса"_s },
        { maxPoints->Editor(), u"Наибольший балл вопроса"_s }, { answerEditor, u"Текст варианта ответа"_s },
        { pointsEditor, u"Балл варианта ответа"_s }, { Image1, u"Изображение вопроса"_s } };
    for (const auto &[widget, name] : spoken)
        widget->setAccessibleName(name);
}

int TFrTestEdit::QuestRowCount() const
{
    return dataRows(sg_q);
}

int TFrTestEdit::AnswerRowCount() const
{
    return dataRows(sg_a);
}

int TFrTestEdit::CurrentQuest() const
{
    return selectedDataRow(sg_q);
}

int TFrTestEdit::CurrentAnswer() const
{
    return selectedDataRow(sg_a);
}

// Shows question `number`, limited to the questions there are; 0 puts both tables on their
// placeholders and a negative number is ignored.
void TFrTestEdit::ShowQuest(int number)
{
    if (number < 0)
        return;
    number = qMin(number, m_test->QuestCount());
    if (number > 0) {
        // Moving the selection runs the select handler first, which stores the question shown so far.
        sg_q->selectCell(selectionColumn(sg_q), number);
        FillAnswers(number);
        showPicture(m_test->GetQuest(number - 1).Picture());
        sg_q->setEditingEnabled(true);
    } else {
        setQuestPlaceholder();
        FillAnswers(0);
        showPicture(BmpPicture());
    }
    // Set only now, because the select handler run by selectCell above still needs the old number
    // to store the old question.
    m_shownQuest = number;
    UpdateStatus();
    update();
}

// Fills the question's own row as well as the answers table. That row has to be selected already,
// as ShowQuest sees to: a recount started from here writes the maximum into the selected
// question's row.
void TFrTestEdit::FillAnswers(int number)
{
    if (number <= 0) {
        setQuestPlaceholder();
        setAnswerPlaceholder();
        return;
    }
    const TQuest &quest = m_test->GetQuest(number - 1);
    sg_q->setCellValues(NumberColumn, number, number);
    sg_q->setCellValues(TextColumn, number, fromCp1251(quest.Text()));
    sg_q->setCellValues(PointsColumn, number, quest.MaxPoints());
    const int count = quest.AnswerCount();
    if (count == 0) {
        setAnswerPlaceholder();
    } else {
        // The question's maximum is shown already; recounting it at every row would take long.
        const QScopedValueRollback filling(m_fillingAnswers, true);
        sg_a->setRowCount(count + 1);
        for (int row = 1; row <= count; ++row) {
            sg_a->setCellValues(NumberColumn, row, row);
            sg_a->SetCellText(TextColumn, row, fromCp1251(quest.GetAnswer(row - 1)));
            sg_a->setCellValues(PointsColumn, row, quest.GetPoints(row - 1));
        }
        sg_a->setEditingEnabled(true);
    }
    // Comes after the filling block, so the recount that selecting a cell brings is no longer held
    // off.
    sg_a->selectCell(selectionColumn(sg_a), 1);
    Panel1Resize();
}

// Takes the text from row `number` but the variants from whatever sg_a shows, so sg_a must still
// hold the variants of this very question. Open cell edits are not seen here; finishCellEdits has
// to bring them into the cells first.
void TFrTestEdit::StoreQuest(int number)
{
    // A row left over from a test that has since been cleared or reloaded names no question.
    if (number < 1 || number > m_test->QuestCount() || number >= sg_q->RowCount())
        return;
    int count = sg_a->RowCount() - 1;
    if (numberIn(sg_a, NumberColumn, count) == 0.0)
        count = 0;
    TQuest &quest = m_test->GetQuest(number - 1);
    quest.SetText(toStoredText(CellValue::toText(sg_q->CellValues(TextColumn, number), sg_q->locale())));
    // Existing variants are overwritten, none are added or removed. With 4 rows and 3 variants in
    // the test, only 3 are written.
    count = qMin(count, quest.AnswerCount());
    for (int row = 1; row <= count; ++row) {
        quest.SetAnswer(row - 1, toStoredText(sg_a->cellText(TextColumn, row)));
        quest.SetPoints(row - 1, pointsIn(sg_a, row));
    }
}

void TFrTestEdit::SelectAnswerRow(int row)
{
    if (row > 0 && row < sg_a->RowCount())
        sg_a->selectCell(selectionColumn(sg_a), row);
}

// The select handler is off because changing the row count can move the selection. The maximum is
// null rather than 0, so no points value is given for a question that does not exist.
void TFrTestEdit::setQuestPlaceholder()
{
    const SelectHandlerDetached detached(this);
    sg_q->setRowCount(2);
    sg_q->setCellValues(NumberColumn, 1, 0);
    sg_q->setCellValues(TextColumn, 1, QString());
    sg_q->setCellValues(PointsColumn, 1, CellValue::null());
    sg_q->setEditingEnabled(false);
}

// Points are 0 and not null here: showMaxPoints gives up on an empty first cell, but with 0 it
// brings the maximum of a question without variants down to 0.
void TFrTestEdit::setAnswerPlaceholder()
{
    sg_a->setRowCount(2);
    sg_a->setCellValues(NumberColumn, 1, 0);
    sg_a->SetCellText(TextColumn, 1, QString());
    sg_a->setCellValues(PointsColumn, 1, 0);
    sg_a->setEditingEnabled(false);
}

// Rebuilds both tables from the test and stores nothing, so edits not yet in the test are lost.
// All question rows are filled here, since ShowQuest fills only the one it shows.
void TFrTestEdit::refillFromTest()
{
    {
        const SelectHandlerDetached detached(this);
        // What the editors hold belongs to the test the tables showed before.
        sg_q->CancelCellEdit();
        sg_a->CancelCellEdit();
        m_shownQuest = 0;
        const int count = m_test->QuestCount();
        if (count == 0) {
            ShowQuest(0);
        } else {
            sg_q->setRowCount(count + 1);
            for (int row = 1; row <= count; ++row) {
                const TQuest &quest = m_test->GetQuest(row - 1);
                sg_q->setCellValues(NumberColumn, row, row);
                sg_q->setCellValues(TextColumn, row, fromCp1251(quest.Text()));
                sg_q->setCellValues(PointsColumn, row, quest.MaxPoints());
            }
            ShowQuest(1);
        }
    }
    LabelTN->setText(fromCp1251(m_test->TestName()));
    Panel3Resize();
}

// Ends the edits and keeps what was typed, unlike CancelCellEdit. The text gets as far as the
// cells; storeEdits takes it on into the test.
void TFrTestEdit::finishCellEdits()
{
    sg_q->EndCellEdit();
    sg_a->EndCellEdit();
}

void TFrTestEdit::storeEdits()
{
    finishCellEdits();
    if (CurrentQuest() > 0)
        StoreQuest(CurrentQuest());
}

void TFrTestEdit::sg_qSelectCell(int, int row)
{
    if (!m_selectHandlerAttached)
        return;
    // ShowQuest selects a cell itself, which would call this handler again. The store below has to
    // come before ShowQuest, which overwrites the answers table.
    const SelectHandlerDetached detached(this);
    if (m_shownQuest > 0)
        StoreQuest(m_shownQuest);
    if (m_test->QuestCount() > 0) {
        ShowQuest(row);
        m_shownQuest = row;
    }
}

// The position does not matter, so Ac_DelAnswerExecute can call this directly to get a recount.
void TFrTestEdit::sg_aSelectCell(int, int)
{
    showMaxPoints();
}

// Writes the highest points of the shown variants into the selected question's row: 3, 5 and 1
// give 5. The count starts from 0, so the result is never negative.
void TFrTestEdit::showMaxPoints()
{
    const int quest = CurrentQuest();
    if (quest == 0 || sg_a->cellText(PointsColumn, 1).isEmpty())
        return;
    qint32 best = 0;
    for (int row = 1; row < sg_a->RowCount(); ++row)
        best = qMax(best, pointsIn(sg_a, row));
    sg_q->setCellValues(PointsColumn, quest, best);
}

// Marks the change while the text is still being edited; leaveCurrentTest looks only at this flag
// and does not compare texts.
void TFrTestEdit::sg_qSetEditText()
{
    m_modified = true;
}
