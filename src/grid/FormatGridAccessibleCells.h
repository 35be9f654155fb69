#pragma once

#include <QAccessible>
#include <QPointer>

#include <functional>

class TTEZFormatStringGrid;

// What the cells and the header cells of the grid share: a place in its table, with no children
// and no object of its own.
class FormatGridAccessiblePlace : public QAccessibleInterface
{
public:
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

protected:
    explicit FormatGridAccessiblePlace(TTEZFormatStringGrid *grid) : m_grid(grid) { }

    // Null once the grid is gone.
    TTEZFormatStringGrid *grid() const { return m_grid; }
    // The name is what the data gives for Qt::AccessibleTextRole, else its display text; the
    // description what it gives for Qt::AccessibleDescriptionRole.
    static QString textOf(QAccessible::Text kind, const std::function<QVariant(Qt::ItemDataRole)> &data);

private:
    QPointer<TTEZFormatStringGrid> m_grid;
};

// A cell of the formatted grid as a screen reader sees it: a place in the table (row and column of
// the grid's model), read from the model as Qt reads the cells of any table view. It reads as
// focused only while it is the current cell and the grid itself has the keyboard focus, so that
// of two grids side by side only the one the keys go to has a focused cell.
class FormatGridAccessibleCell final : public FormatGridAccessiblePlace,
                                       public QAccessibleTableCellInterface,
                                       public QAccessibleActionInterface
{
public:
    FormatGridAccessibleCell(TTEZFormatStringGrid *grid, int row, int column);

    bool isValid() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override;

    // The toggle action selects the cell, or takes it out of the selection.
    QStringList actionNames() const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QModelIndex index() const;

    int m_row;
    int m_column;
};

// A section of the grid's horizontal header: the name of its column.
class FormatGridAccessibleHeaderCell final : public FormatGridAccessiblePlace
{
public:
    FormatGridAccessibleHeaderCell(TTEZFormatStringGrid *grid, int column);

    bool isValid() const override;
    QString text(QAccessible::Text kind) const override;
    // The name is the grid's header text, which a reader does not change.
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override;

    int column() const { return m_column; }

private:
    int m_column;
};
