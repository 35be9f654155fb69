/*
 * Serves the grid's columns to Qt as a flat table. Row 0 of a column holds its header text, so
 * body data is read at row + 1, and a change given in grid rows is announced at row - 1. The
 * change methods store nothing and only emit signals, so the new content must be in the columns
 * before they are called.
 */
#include "FormatGridModel.h"

#include "CellValue.h"
#include "FormatGrid.h"

FormatGridModel::FormatGridModel(TTEZFormatStringGrid *grid) : QAbstractTableModel(grid), m_grid(grid) { }

int FormatGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int FormatGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant FormatGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TFormatColumn *column = m_grid->Columns(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return column->Strings()[index.row() + 1];
    case Qt::EditRole:
        return column->GetValue(index.row() + 1);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column->textAlignment());
    case Qt::AccessibleTextRole:
        // A multi-line cell shows its first line; a screen reader reads all of it.
        if (column->Kind() == fkMemo)
            return CellValue::toText(column->GetValue(index.row() + 1), m_grid->locale());
        return column->Strings()[index.row() + 1];
    default:
        return {};
    }
}

QVariant FormatGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // For rows the base class gives section + 1 as the text, so the first body row is headed 1.
    if (orientation == Qt::Vertical || section < 0 || section >= m_columns)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return m_grid->cellText(section, 0);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_grid->Columns(section)->textAlignment());
    default:
        return {};
    }
}

Qt::ItemFlags FormatGridModel::flags(const QModelIndex &index) const
{
    // With one fixed column, the cells of column 0 get no flags at all: they can be neither
    // selected nor edited, and offer a screen reader no toggle action.
    if (!index.isValid() || index.column() < m_grid->fixedCols())
        return Qt::NoItemFlags;
    // A grid with editing off edits no cell, and says so to a screen reader.
    const Qt::ItemFlags editable = m_grid->isEditingEnabled() ? Qt::ItemIsEditable : Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | editable;
}

void FormatGridModel::cellChanged(int column, int row)
{
    if (row == 0) {
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    } else {
        // Grid row 3 is model row 2.
        const QModelIndex changed = index(row - 1, column);
        Q_EMIT dataChanged(changed, changed, { Qt::DisplayRole, Qt::EditRole });
    }
}

void FormatGridModel::columnChanged(int column)
{
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    // Without rows the last index would be at row -1 and invalid. Leaving out the roles means that
    // any of them may have changed.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, column), index(m_rows - 1, column));
}

void FormatGridModel::fixedColumnsChanged()
{
    // Flags have no change signal of their own, so all cells are announced as changed.
    if (m_rows > 0 && m_columns > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
}
