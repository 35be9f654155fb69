/*
 * Lets a cell or header cell answer for its place in the table, reading the grid and its model
 * when asked and storing nothing it read. A client may hold an interface longer than the grid or
 * the place lasts, so answers that need the grid first test for it, directly or through isValid(),
 * and fall back to empty ones. Positions from the view leave here as screen coordinates.
 */
#include "FormatGridAccessibleCells.h"

#include "FormatGrid.h"

#include <QHeaderView>

namespace {

QRect globalRect(const QWidget *widget, const QRect &rect)
{
    return rect.translated(widget->mapToGlobal(QPoint(0, 0)));
}

} // namespace

QWindow *FormatGridAccessiblePlace::window() const
{
    return grid() ? grid()->window()->windowHandle() : nullptr;
}

QAccessibleInterface *FormatGridAccessiblePlace::parent() const
{
    return grid() ? QAccessible::queryAccessibleInterface(grid()) : nullptr;
}

QString FormatGridAccessiblePlace::textOf(
    QAccessible::Text kind, const std::function<QVariant(Qt::ItemDataRole)> &data)
{
    switch (kind) {
    case QAccessible::Name: {
        // Header sections take the fallback, since the model gives no accessible text for them. A
        // memo cell has one, so it is read in full and not just by its first line.
        const QString read = data(Qt::AccessibleTextRole).toString();
        return read.isEmpty() ? data(Qt::DisplayRole).toString() : read;
    }
    case QAccessible::Description:
        return data(Qt::AccessibleDescriptionRole).toString();
    default:
        return {};
    }
}

FormatGridAccessibleCell::FormatGridAccessibleCell(TTEZFormatStringGrid *grid, int row, int column)
    : FormatGridAccessiblePlace(grid), m_row(row), m_column(column)
{
}

QModelIndex FormatGridAccessibleCell::index() const
{
    // Looked up afresh each time, so the cell stays with its place when rows move. A row or column
    // beyond the table gives an invalid index, which is how isValid() notices.
    return grid() ? grid()->model()->index(m_row, m_column) : QModelIndex();
}

bool FormatGridAccessibleCell::isValid() const
{
    return index().isValid();
}

QAccessibleInterface *FormatGridAccessibleCell::table() const
{
    return parent();
}

QString FormatGridAccessibleCell::text(QAccessible::Text kind) const
{
    const QModelIndex cell = index();
    return textOf(kind, [&cell](Qt::ItemDataRole role) { return cell.data(role); });
}

void FormatGridAccessibleCell::setText(QAccessible::Text kind, const QString &text)
{
    if (kind == QAccessible::Name && isValid())
        grid()->model()->setData(index(), text);
}

QRect FormatGridAccessibleCell::rect() const
{
    if (!isValid())
        return {};
    return globalRect(grid()->viewport(), grid()->visualRect(index()));
}

// While a cell editor has the focus, no cell reads as focused, because the grid's own hasFocus()
// is false; the table's focusChild() then names the editor.
QAccessible::State FormatGridAccessibleCell::state() const
{
    QAccessible::State state;
    if (!isValid())
        return state;
    const QModelIndex cell = index();
    // The rectangle lies outside the viewport for a cell scrolled away and is empty for a hidden
    // one; neither intersects.
    state.invisible = !grid()->viewport()->rect().intersects(grid()->visualRect(cell));
    state.selected = isSelected();
    // Qt's own cells call the current one focused whether or not the keys go to its table.
    state.focused = grid()->hasFocus() && grid()->currentIndex() == cell;
    const Qt::ItemFlags flags = cell.flags();
    // Fixed columns have no flags in the model, so their cells read as neither selectable nor
    // focusable.
    if (flags & Qt::ItemIsSelectable) {
        state.selectable = true;
        state.focusable = true;
        state.multiSelectable = grid()->selectionMode() == QAbstractItemView::MultiSelection;
        state.extSelectable = grid()->selectionMode() == QAbstractItemView::ExtendedSelection;
    }
    state.editable = bool(flags & Qt::ItemIsEditable);
    return state;
}

void *FormatGridAccessibleCell::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

bool FormatGridAccessibleCell::isSelected() const
{
    return isValid() && grid()->selectionModel()->isSelected(index());
}

QList<QAccessibleInterface *> FormatGridAccessibleCell::columnHeaderCells() const
{
    // The header row comes first among the table's children, one header cell a column.
    if (!isValid() || grid()->horizontalHeader()->isHidden())
        return {};
    // With 4 columns, child 2 of the table is header cell 2, but only while the header row is
    // counted. With the header hidden it would be a cell of the first body row, hence the test
    // above.
    return { table()->child(m_column) };
}

QStringList FormatGridAccessibleCell::actionNames() const
{
    if (!isValid() || !(index().flags() & Qt::ItemIsSelectable))
        return {};
    return { toggleAction() };
}

void FormatGridAccessibleCell::doAction(const QString &name)
{
    // actionNames() is empty for a cell that is gone or cannot be selected, so those stop here
    // too.
    if (!actionNames().contains(name) || grid()->selectionMode() == QAbstractItemView::NoSelection)
        return;
    QItemSelectionModel *selection = grid()->selectionModel();
    if (isSelected()) {
        selection->select(index(), QItemSelectionModel::Deselect);
        return;
    }
    // Select adds to the selection, so in single mode the old cell has to go first or two would
    // stay selected.
    if (grid()->selectionMode() == QAbstractItemView::SingleSelection)
        grid()->clearSelection();
    selection->select(index(), QItemSelectionModel::Select);
}

FormatGridAccessibleHeaderCell::FormatGridAccessibleHeaderCell(TTEZFormatStringGrid *grid, int column)
    : FormatGridAccessiblePlace(grid), m_column(column)
{
}

bool FormatGridAccessibleHeaderCell::isValid() const
{
    return grid() && m_column < grid()->columnCount();
}

QString FormatGridAccessibleHeaderCell::text(QAccessible::Text kind) const
{
    if (!isValid())
        return {};
    const QAbstractItemModel *model = grid()->model();
    return textOf(kind,
        [model, this](Qt::ItemDataRole role) { return model->headerData(m_column, Qt::Horizontal, role); });
}

QRect FormatGridAccessibleHeaderCell::rect() const
{
    if (!isValid())
        return {};
    const QHeaderView *header = grid()->horizontalHeader();
    // The position follows horizontal scrolling. A section at 120, 80 wide, in a header 24 high
    // whose viewport starts at (300, 200) on screen, ends up at (420, 200) with size 80 by 24.
    const QRect section(
        header->sectionViewportPosition(m_column), 0, header->sectionSize(m_column), header->height());
    return globalRect(header->viewport(), section);
}

QAccessible::State FormatGridAccessibleHeaderCell::state() const
{
    QAccessible::State state;
    if (isValid()) {
        const QHeaderView *header = grid()->horizontalHeader();
        state.invisible = !header->isVisible() || header->isSectionHidden(m_column);
        state.disabled = !header->isEnabled();
    }
    return state;
}
