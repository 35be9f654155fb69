#include "FormatGrid.h"

#include "DropDownComboBox.h"
#include "FormatGridAccessible.h"
#include "FormatGridDelegate.h"
#include "FormatGridModel.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>

namespace {

// Where an editor of the given length goes along one axis: from the cell's start when it fits in
// the client length, else back so that its end meets the cell's end, never before 0 nor longer
// than the client length.
std::pair<int, int> placeAlong(int cellStart, int cellLength, int length, int clientLength)
{
    if (cellStart + length <= clientLength)
        return { cellStart, length };
    return { qMax(cellStart + cellLength - length, 0), qMin(length, clientLength) };
}

} // namespace

TTEZFormatStringGrid::TTEZFormatStringGrid(QWidget *parent)
    : QTableView(parent), m_model(new FormatGridModel(this))
{
    FormatGridAccessible::install();
    setModel(m_model);
    setItemDelegate(new FormatGridDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    updateEditTriggers();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            Q_EMIT cellSelected(current.column(), current.row() + 1);
    });
    // The customary string grid: 5 by 5 cells of 64 by 24 pixels, the first row and column fixed.
    horizontalHeader()->setDefaultSectionSize(64);
    setDefaultRowHeight(24);
    setColCount(5);
    setRowCount(5);
}

TTEZFormatStringGrid::~TTEZFormatStringGrid()
{
    m_inEdit = false; // nothing to take over from an open editor any more
}

void TTEZFormatStringGrid::setRowCount(int count)
{
    count = qMax(count, 1); // the header row always exists
    const int previous = RowCount();
    if (count == previous)
        return;
    // An edit of a row that goes ends first, while the row is still there to show its value.
    if (m_inEdit && m_editRow >= count)
        CancelCellEdit();
    m_model->resizeRows(count - 1, [this, count] {
        for (const std::unique_ptr<TFormatColumn> &column : m_columns)
            column->resizeRows(count);
    });
    ensureCurrentCell();
}

void TTEZFormatStringGrid::setColCount(int count)
{
    const int previous = ColCount();
    if (count == previous)
        return;
    // An edit in a column that goes ends while the column is still there to show its value.
    if (m_inEdit && m_editCol >= count)
        CancelCellEdit();
    m_model->resizeColumns(count, [this, count] {
        while (m_columns.size() > std::size_t(count))
            m_columns.pop_back();
        for (int column = int(m_columns.size()); column < count; ++column)
            m_columns.push_back(std::make_unique<TFormatColumn>(this, column));
    });
    ensureCurrentCell();
}

void TTEZFormatStringGrid::setFixedCols(int count)
{
    m_fixedCols = count;
    m_model->fixedColumnsChanged();
    ensureCurrentCell();
    viewport()->update();
}

QString TTEZFormatStringGrid::cellText(int column, int row) const
{
    return m_columns[column]->m_strings[row];
}

void TTEZFormatStringGrid::SetCellText(int column, int row, const QString &text)
{
    if (!m_inEdit)
        m_columns[column]->m_values[row] = text;
    setDisplayText(column, row, text);
}

int TTEZFormatStringGrid::bodyRowCount() const
{
    return m_model->rowCount();
}

int TTEZFormatStringGrid::columnCount() const
{
    return m_model->columnCount();
}

void TTEZFormatStringGrid::setCurrentCell(int row, int column)
{
    setCurrentIndex(m_model->index(row, column));
}

void TTEZFormatStringGrid::selectCell(int column, int row)
{
    setCurrentCell(row - 1, column);
}

QRect TTEZFormatStringGrid::cellRect(int column, int row) const
{
    if (row > 0)
        return visualRect(m_model->index(row - 1, column));
    const int headerHeight = horizontalHeader()->height();
    return QRect(columnViewportPosition(column), -headerHeight, columnWidth(column), headerHeight);
}

int TTEZFormatStringGrid::defaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TTEZFormatStringGrid::setDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
}

void TTEZFormatStringGrid::setEditingEnabled(bool on)
{
    m_editing = on;
    updateEditTriggers();
}

void TTEZFormatStringGrid::setAlwaysShowEditor(bool on)
{
    m_alwaysShowEditor = on;
    updateEditTriggers();
}

void TTEZFormatStringGrid::setTypingOpensEditor(bool on)
{
    m_typingOpensEditor = on;
    updateEditTriggers();
}

void TTEZFormatStringGrid::updateEditTriggers()
{
    EditTriggers triggers = NoEditTriggers;
    if (m_editing) {
        triggers = DoubleClicked | EditKeyPressed;
        if (m_typingOpensEditor)
            triggers |= AnyKeyPressed;
        if (m_alwaysShowEditor)
            triggers |= CurrentChanged;
    }
    setEditTriggers(triggers);
}

void TTEZFormatStringGrid::BeginCellEdit(int column, int row)
{
    TFormatColumn *formatColumn = m_columns[column].get();
    QWidget *editor = formatColumn->Editor();
    if (!editor)
        return;
    m_alwaysShowBeforeEdit = m_alwaysShowEditor;
    setAlwaysShowEditor(false);

    const QRect cell = cellRect(column, row);
    formatColumn->loadEditor(formatColumn->GetValue(row), cell);
    editor->show();

    // A fixed size counts in full at every edit: the editor may have been cut to a smaller grid.
    const int width = formatColumn->EditorWidth() > 0 ? formatColumn->EditorWidth() : cell.width();
    int height = editor->height();
    if (formatColumn->EditorHeight() > 0)
        height = formatColumn->EditorHeight();
    else if (formatColumn->sizesEditorToRow())
        height = cell.height();
    const auto [left, placedWidth] = placeAlong(cell.x(), cell.width(), width, viewport()->width());
    const auto [top, placedHeight] = placeAlong(cell.y(), cell.height(), height, viewport()->height());
    editor->setGeometry(left, top, placedWidth, placedHeight);

    m_inEdit = true;
    m_editCol = column;
    m_editRow = row;
    editor->setFocus(Qt::OtherFocusReason);
    if (formatColumn->Kind() == fkComboBox)
        static_cast<DropDownComboBox *>(editor)->showPopup();
}

void TTEZFormatStringGrid::EndCellEdit()
{
    if (!m_inEdit)
        return;
    TFormatColumn *column = m_columns[m_editCol].get();
    const auto leave = qScopeGuard([this] { leaveEdit(); });
    hideEditor(column->Editor());
    column->storeEditor(m_editRow);
}

void TTEZFormatStringGrid::CancelCellEdit()
{
    if (!m_inEdit)
        return;
    TFormatColumn *column = m_columns[m_editCol].get();
    const QVariant stored = column->GetValue(m_editRow);
    const auto leave = qScopeGuard([this] { leaveEdit(); });
    hideEditor(column->Editor());
    column->SetValue(m_editRow, stored);
}

void TTEZFormatStringGrid::EditorExit(QWidget *sender)
{
    exitEditor(sender, true);
}

void TTEZFormatStringGrid::exitEditor(QWidget *sender, bool moveAsTab)
{
    if (!m_inEdit || sender != m_columns[m_editCol]->Editor())
        return;
    // Tab may open the next cell's editor at once, which moves EditCol and EditRow on.
    const int editedColumn = m_editCol;
    const int editedRow = m_editRow;
    setFocus(Qt::OtherFocusReason);
    EndCellEdit();
    if (moveAsTab && currentIndex().isValid()) {
        const QPoint next = nextTabCell(currentColumn(), currentGridRow());
        selectCell(next.x(), next.y());
    }
    Q_EMIT OnExitCell(editedColumn, editedRow);
}

void TTEZFormatStringGrid::editorFocusLost(QWidget *editor, Qt::FocusReason reason)
{
    // The editor's own popup (its list, calendar or context menu) or another window taking the
    // focus for a while does not end the edit.
    if (m_hidingEditor || reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    for (const QWidget *owner = QApplication::focusWidget(); owner; owner = owner->parentWidget()) {
        if (owner == editor)
            return;
    }
    // A click on the grid itself makes the clicked cell current; moving on as Tab first would open
    // the next cell's editor (with the always-show option) under the click.
    exitEditor(editor, reason != Qt::MouseFocusReason || QApplication::focusWidget() != this);
}

void TTEZFormatStringGrid::hideEditor(QWidget *editor)
{
    const QScopedValueRollback hiding(m_hidingEditor, true);
    if (editor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    editor->hide();
}

void TTEZFormatStringGrid::leaveEdit()
{
    m_inEdit = false;
    if (m_alwaysShowBeforeEdit)
        setAlwaysShowEditor(true);
}

bool TTEZFormatStringGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (m_inEdit)
        return false;
    if (!index.isValid() || m_columns[index.column()]->Kind() == fkText)
        return QTableView::edit(index, trigger, event);
    // A typed column never opens the line editor: its own editor goes over the cell.
    const bool triggered = trigger == AllEditTriggers || (editTriggers() & trigger);
    if (!triggered || !(index.flags() & Qt::ItemIsEditable) || state() == EditingState)
        return false;
    BeginCellEdit(index.column(), index.row() + 1);
    return true;
}

QModelIndex TTEZFormatStringGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    if ((cursorAction == MoveNext || cursorAction == MovePrevious) && currentIndex().isValid()) {
        const QPoint cell = cursorAction == MoveNext ? nextTabCell(currentColumn(), currentGridRow())
                                                     : previousTabCell(currentColumn(), currentGridRow());
        return m_model->index(cell.y() - 1, cell.x());
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

bool TTEZFormatStringGrid::focusNextPrevChild(bool next)
{
    // Tab in a column editor, or the focused editor being hidden, asks its parents for the next
    // control; with Tab moving between cells the view would move the current cell and leave the
    // editor open. The grid takes the focus instead, which ends the edit as leaving it does.
    if (m_inEdit) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

void TTEZFormatStringGrid::keyPressEvent(QKeyEvent *event)
{
    // With Tab moving between cells, Ctrl+Tab and Ctrl+Shift+Tab leave the table, as they leave a
    // text box that takes Tab; otherwise the keyboard could never get out of it.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier) && tabKeyNavigation()) {
        const bool next = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        if (m_inEdit)
            EndCellEdit();
        // Past the item view, whose own version moves between the cells.
        QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
        event->accept();
        return;
    }
    // A key that an open column editor passes on (Up at the top of its list, Page Down in a
    // one-line box) must not move the current cell away from the cell being edited.
    if (m_inEdit) {
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && state() != EditingState && (editTriggers() & EditKeyPressed)
        && edit(currentIndex(), EditKeyPressed, event))
        return;
    QTableView::keyPressEvent(event);
}

void TTEZFormatStringGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Qt tells of the table's own focus after this handler, and a screen reader reads the last
    // object that took it: the current cell comes after the table.
    QMetaObject::invokeMethod(this, &TTEZFormatStringGrid::announceCurrentCell, Qt::QueuedConnection);
}

void TTEZFormatStringGrid::announceCurrentCell()
{
    if (!QAccessible::isActive() || !hasFocus() || !currentIndex().isValid())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface *cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface *cell = cells ? cells->cellAt(currentRow(), currentColumn()) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(table->indexOfChild(cell));
    QAccessible::updateAccessibility(&focus);
}

QPoint TTEZFormatStringGrid::nextTabCell(int column, int row) const
{
    if (column + 1 < ColCount())
        return { column + 1, row };
    return { m_fixedCols, row + 1 < RowCount() ? row + 1 : 1 };
}

QPoint TTEZFormatStringGrid::previousTabCell(int column, int row) const
{
    if (column - 1 >= m_fixedCols)
        return { column - 1, row };
    return { ColCount() - 1, row - 1 >= 1 ? row - 1 : RowCount() - 1 };
}

void TTEZFormatStringGrid::setDisplayText(int column, int row, const QString &text)
{
    m_columns[column]->m_strings[row] = text;
    m_model->cellChanged(column, row);
}

void TTEZFormatStringGrid::columnChanged(int column)
{
    m_model->columnChanged(column);
}

void TTEZFormatStringGrid::ensureCurrentCell()
{
    if (bodyRowCount() == 0 || ColCount() <= m_fixedCols)
        return;
    if (!currentIndex().isValid() || currentColumn() < m_fixedCols)
        setCurrentCell(qMax(currentRow(), 0), m_fixedCols);
}
