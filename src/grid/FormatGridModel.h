#pragma once

#include <QAbstractTableModel>

class TTEZFormatStringGrid;

// The table model of the formatted grid, read from the grid's columns, so that the view, a screen
// reader and anything else that reads the model see the texts the grid draws. Model row r is
// grid row r + 1; grid row 0 is the horizontal header. Each cell gives its text for display and
// its value for editing; the cells of the fixed columns can be neither selected nor edited.
class FormatGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FormatGridModel(TTEZFormatStringGrid *grid);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The grid changes its columns' rows and column list inside these, so that the model's
    // counts follow its own and the views hear of them in the order they expect.
    template<typename Resize> void resizeRows(int rows, Resize resize)
    {
        if (rows > m_rows) {
            resize();
            beginInsertRows({}, m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        } else if (rows < m_rows) {
            beginRemoveRows({}, rows, m_rows - 1);
            resize();
            m_rows = rows;
            endRemoveRows();
        }
    }
    template<typename Resize> void resizeColumns(int columns, Resize resize)
    {
        if (columns > m_columns) {
            resize();
            beginInsertColumns({}, m_columns, columns - 1);
            m_columns = columns;
            endInsertColumns();
        } else if (columns < m_columns) {
            beginRemoveColumns({}, columns, m_columns - 1);
            resize();
            m_columns = columns;
            endRemoveColumns();
        }
    }

    // The grid's cell (column, row) changed its text or value.
    void cellChanged(int column, int row);
    void columnChanged(int column);
    void fixedColumnsChanged();

private:
    TTEZFormatStringGrid *m_grid;
    int m_rows = 0;
    int m_columns = 0;
};
