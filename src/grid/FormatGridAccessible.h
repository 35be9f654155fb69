#pragma once

#include <QAccessibleWidget>
#include <QHash>

class TTEZFormatStringGrid;

// What a screen reader reads of the formatted grid: a table of its model's cells under a row of
// header cells, as Qt shows any table view, with cells that read as focused only in the grid the
// keys go to (FormatGridAccessibleCell).
//
// The children are numbered as the table view numbers them in the focus and selection events it
// sends: the header row first while the header is shown, then row by row, a child a column (the
// grid never shows its vertical header). A cell stands for its place in the table, as the grid's
// own rows and columns do; a place that leaves the table is forgotten. An open cell editor with the
// focus is the last child, after the cells.
class FormatGridAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit FormatGridAccessible(TTEZFormatStringGrid *grid);
    ~FormatGridAccessible() override;

    // Makes every grid that is asked for its interface from now on answer with this one.
    static void install();

    void *interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    // The current cell while the grid has the focus, the cell editor while it has the focus, else none.
    QAccessibleInterface *focusChild() const override;

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    TTEZFormatStringGrid *grid() const;
    int headerRows() const;
    // The header cells and the cells.
    int placeCount() const;
    // The cell editor (or a widget of it) that has the focus, if any.
    QWidget *focusedEditor() const;
    // The header cell of the column for row -1.
    QAccessibleInterface *childAtPlace(int row, int column) const;
    // Selects a whole row (Qt::Horizontal) or column, or takes it out of the selection, where the
    // grid's selection mode lets a whole line be one selection.
    bool setLineSelected(Qt::Orientation orientation, int line, bool selected);

    mutable QHash<std::pair<int, int>, QAccessible::Id> m_children;
};
