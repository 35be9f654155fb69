/*
 * Presents the grid to a screen reader as one table whose children are built on demand and then
 * kept. Clients reach a cell or header cell by index, by row and column, by screen point or by
 * focus, and all these ways end in childAtPlace(), which caches one registered interface per place
 * in m_children. Selection queries and changes go to the grid's selection model. modelChange() has
 * to hear of removed rows and columns, since it drops the children whose place has left the table.
 */
#include "FormatGridAccessible.h"

#include "FormatGrid.h"
#include "FormatGridAccessibleCells.h"

#include <QApplication>
#include <QHeaderView>

namespace {

// Qt offers a factory the object's class name and then those of its base classes, so a subclass of
// the grid is matched as well. Null leaves the object to the other factories.
QAccessibleInterface *accessibleGrid(const QString &className, QObject *object)
{
    if (className == QLatin1String(TTEZFormatStringGrid::staticMetaObject.className())
        && object->isWidgetType())
        return new FormatGridAccessible(static_cast<TTEZFormatStringGrid *>(object));
    return nullptr;
}

} // namespace

FormatGridAccessible::FormatGridAccessible(TTEZFormatStringGrid *grid)
    : QAccessibleWidget(grid, QAccessible::Table)
{
}

FormatGridAccessible::~FormatGridAccessible()
{
    // The children were registered with Qt's accessibility cache, which owns them, so they are
    // freed by id and not with delete.
    for (const QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
}

void FormatGridAccessible::install()
{
    // installFactory() returns nothing, so the comma expression supplies a value; the one-time
    // initialisation of the static keeps repeated calls from adding the factory twice.
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleGrid), true);
    Q_UNUSED(factoryInstalled);
}

TTEZFormatStringGrid *FormatGridAccessible::grid() const
{
    return static_cast<TTEZFormatStringGrid *>(widget());
}

int FormatGridAccessible::headerRows() const
{
    // isHidden() asks about the header itself. isVisible() would also be false while the grid's
    // window is not shown, and the cell indexes would shift by a row.
    return grid()->horizontalHeader()->isHidden() ? 0 : 1;
}

void *FormatGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

int FormatGridAccessible::placeCount() const
{
    // With 10 body rows, 4 columns and the header shown this is (10 + 1) * 4 = 44, which is also
    // the index of an editor that has the focus.
    return (rowCount() + headerRows()) * columnCount();
}

QWidget *FormatGridAccessible::focusedEditor() const
{
    QWidget *focused = QApplication::focusWidget();
    return focused && focused != grid() && grid()->isAncestorOf(focused) ? focused : nullptr;
}

int FormatGridAccessible::childCount() const
{
    return placeCount() + (focusedEditor() ? 1 : 0);
}

QAccessibleInterface *FormatGridAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (index == placeCount())
        return QAccessible::queryAccessibleInterface(focusedEditor());
    // Index 13 with 4 columns and a header gives row 13 / 4 - 1 = 2 and column 13 % 4 = 1; indexes
    // 0 to 3 give row -1, the header. Without columns placeCount() is 0, so the checks above
    // return before the division.
    return childAtPlace(index / columnCount() - headerRows(), index % columnCount());
}

int FormatGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    // The editor is matched by its object, ahead of the parent test, because its interface is not
    // one made here. Cells have a null object and cannot match it.
    if (QWidget *editor = focusedEditor(); editor && child->object() == editor)
        return placeCount();
    if (child->parent() != this)
        return -1;
    // The inverse of child(), so the two must change together: row 2, column 1 gives (2 + 1) * 4 +
    // 1 = 13.
    if (const auto *cell = dynamic_cast<const FormatGridAccessibleCell *>(child))
        return (cell->rowIndex() + headerRows()) * columnCount() + cell->columnIndex();
    const auto *header = dynamic_cast<const FormatGridAccessibleHeaderCell *>(child);
    return header && headerRows() > 0 ? header->column() : -1;
}

QAccessibleInterface *FormatGridAccessible::childAt(int x, int y) const
{
    const QPoint point(x, y);
    const QWidget *viewport = grid()->viewport();
    const QPoint inViewport = viewport->mapFromGlobal(point);
    if (viewport->rect().contains(inViewport)) {
        const QModelIndex index = grid()->indexAt(inViewport);
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    const QHeaderView *header = grid()->horizontalHeader();
    const QPoint inHeader = header->viewport()->mapFromGlobal(point);
    if (headerRows() > 0 && header->viewport()->rect().contains(inHeader)) {
        const int column = header->logicalIndexAt(inHeader);
        return column >= 0 ? childAtPlace(-1, column) : nullptr;
    }
    return nullptr;
}

QAccessibleInterface *FormatGridAccessible::focusChild() const
{
    if (QApplication::focusWidget() == grid()) {
        const QModelIndex current = grid()->currentIndex();
        return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }
    QWidget *editor = focusedEditor();
    return editor ? QAccessible::queryAccessibleInterface(editor) : nullptr;
}

QAccessibleInterface *FormatGridAccessible::childAtPlace(int row, int column) const
{
    const std::pair place(row, column);
    if (const auto known = m_children.constFind(place); known != m_children.cend())
        return QAccessible::accessibleInterface(*known);
    QAccessibleInterface *child = row < 0
        ? static_cast<QAccessibleInterface *>(new FormatGridAccessibleHeaderCell(grid(), column))
        : new FormatGridAccessibleCell(grid(), row, column);
    m_children.insert(place, QAccessible::registerAccessibleInterface(child));
    return child;
}

QAccessibleInterface *FormatGridAccessible::cellAt(int row, int column) const
{
    // The range test also keeps row -1 away from childAtPlace(), where it would mean a header
    // cell.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return childAtPlace(row, column);
}

int FormatGridAccessible::selectedCellCount() const
{
    return int(grid()->selectionModel()->selectedIndexes().size());
}

QList<QAccessibleInterface *> FormatGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    for (const QModelIndex &index : grid()->selectionModel()->selectedIndexes())
        cells << cellAt(index.row(), index.column());
    return cells;
}

QString FormatGridAccessible::columnDescription(int column) const
{
    return grid()->model()->headerData(column, Qt::Horizontal).toString();
}

QString FormatGridAccessible::rowDescription(int row) const
{
    return grid()->model()->headerData(row, Qt::Vertical).toString();
}

int FormatGridAccessible::selectedColumnCount() const
{
    // The selection model lists only columns selected in every row, so one with just a few
    // selected cells does not count. The same goes for rows below.
    return int(grid()->selectionModel()->selectedColumns().size());
}

int FormatGridAccessible::selectedRowCount() const
{
    return int(grid()->selectionModel()->selectedRows().size());
}

int FormatGridAccessible::columnCount() const
{
    return grid()->columnCount();
}

int FormatGridAccessible::rowCount() const
{
    return grid()->bodyRowCount();
}

QList<int> FormatGridAccessible::selectedColumns() const
{
    QList<int> columns;
    for (const QModelIndex &index : grid()->selectionModel()->selectedColumns())
        columns << index.column();
    return columns;
}

QList<int> FormatGridAccessible::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : grid()->selectionModel()->selectedRows())
        rows << index.row();
    return rows;
}

bool FormatGridAccessible::isColumnSelected(int column) const
{
    return grid()->selectionModel()->isColumnSelected(column);
}

bool FormatGridAccessible::isRowSelected(int row) const
{
    return grid()->selectionModel()->isRowSelected(row);
}

bool FormatGridAccessible::selectRow(int row)
{
    return setLineSelected(Qt::Horizontal, row, true);
}

bool FormatGridAccessible::selectColumn(int column)
{
    return setLineSelected(Qt::Vertical, column, true);
}

bool FormatGridAccessible::unselectRow(int row)
{
    return setLineSelected(Qt::Horizontal, row, false);
}

bool FormatGridAccessible::unselectColumn(int column)
{
    return setLineSelected(Qt::Vertical, column, false);
}

bool FormatGridAccessible::setLineSelected(Qt::Orientation orientation, int line, bool selected)
{
    const bool row = orientation == Qt::Horizontal;
    const QAbstractItemModel *model = grid()->model();
    const QModelIndex first = row ? model->index(line, 0) : model->index(0, line);
    const QAbstractItemView::SelectionMode mode = grid()->selectionMode();
    // One cell at most cannot be a whole line of a grid.
    if (!first.isValid() || mode == QAbstractItemView::NoSelection
        || mode == QAbstractItemView::SingleSelection)
        return false;
    // One index is enough to name the line: Rows or Columns widens it to the full row or column.
    QItemSelectionModel::SelectionFlags flags
        = row ? QItemSelectionModel::Rows : QItemSelectionModel::Columns;
    QItemSelection lines(first, first);
    // With rows 2 to 6 selected, taking out row 4 deselects from 4 to the last row and leaves 2
    // and 3; taking out row 4 alone would split the block.
    if (mode == QAbstractItemView::ContiguousSelection) {
        // The selection stays one block: a new line replaces it, and a line taken out takes the
        // lines after it along.
        if (selected)
            flags |= QItemSelectionModel::Clear;
        else
            lines.select(first, row ? model->index(rowCount() - 1, 0) : model->index(0, columnCount() - 1));
    }
    flags |= selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect;
    grid()->selectionModel()->select(lines, flags);
    return true;
}

void FormatGridAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // Changed data moves no place, and the cells read the model when asked, so no child is out of
    // date.
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged)
        return;
    const bool reset = event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset;
    // A place still in the table keeps its child even if rows were inserted above it; the child
    // then reads the data now found there. Header cells have row -1, so only a lost column or a
    // reset drops them.
    for (auto child = m_children.begin(); child != m_children.end();) {
        const auto [row, column] = child.key();
        if (reset || row >= rowCount() || column >= columnCount()) {
            QAccessible::deleteAccessibleInterface(*child);
            child = m_children.erase(child);
        } else {
            ++child;
        }
    }
}
