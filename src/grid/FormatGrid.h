#pragma once

#include "FormatColumn.h"

#include <QTableView>

#include <memory>
#include <vector>

class FormatGridModel;

// A string grid whose columns carry a kind (TFormatColumn): each cell holds a value beside the
// text it shows, and a typed column is edited with its own editor control laid over the cell.
//
// Its own interface counts rows and columns with the fixed ones: row 0 is the header row (the
// table's horizontal header), rows 1 to RowCount() - 1 are the table's rows 0 to bodyRowCount() - 1;
// the first fixedCols() columns are real columns drawn as fixed, neither selectable nor editable.
// setRowCount and setColCount keep one column object per column and one text and one value per
// row and column.
//
// The texts and values live in the columns, a string and a variant a cell; the grid's own table
// model (model()) reads them from there, the text for display and the value for editing. Read
// and write texts with cellText and SetCellText.
class TTEZFormatStringGrid : public QTableView
{
    Q_OBJECT

public:
    explicit TTEZFormatStringGrid(QWidget *parent = nullptr);
    ~TTEZFormatStringGrid() override;

    int RowCount() const { return bodyRowCount() + 1; }
    // Counts the header row, as RowCount does; at least 1.
    void setRowCount(int count);
    int ColCount() const { return columnCount(); }
    void setColCount(int count);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int count);

    TFormatColumn *Columns(int column) const { return m_columns[column].get(); }
    QVariant CellValues(int column, int row) const { return m_columns[column]->GetValue(row); }
    void setCellValues(int column, int row, const QVariant &value)
    {
        m_columns[column]->SetValue(row, value);
    }
    QString cellText(int column, int row) const;
    // Sets the text the cell shows and, outside an edit, its value to that text, unformatted.
    void SetCellText(int column, int row, const QString &text);

    // The table's counts and current cell, without the header row; no current cell reads as
    // column and row -1.
    int bodyRowCount() const;
    int columnCount() const;
    int currentRow() const { return currentIndex().row(); }
    int currentColumn() const { return currentIndex().column(); }
    void setCurrentCell(int row, int column);
    // The current cell's row counted with the header row.
    int currentGridRow() const { return currentRow() < 0 ? -1 : currentRow() + 1; }
    void selectCell(int column, int row);
    // In the viewport's coordinates.
    QRect cellRect(int column, int row) const;

    int defaultRowHeight() const;
    void setDefaultRowHeight(int height);

    // Editing on: F2, Enter, a double click or typing opens the cell's editor: the column's own
    // editor on a typed column, the grid's line editor on a text column. Tab moves between the
    // cells (rather than to the next control) once setTabKeyNavigation(true) is set.
    bool isEditingEnabled() const { return m_editing; }
    void setEditingEnabled(bool on);
    // A printable key opens the cell's editor with that key (with editing on); on by default. An
    // owner that places typed keys itself switches it off.
    bool typingOpensEditor() const { return m_typingOpensEditor; }
    void setTypingOpensEditor(bool on);
    // The cell's editor opens as soon as a cell becomes current (with editing on).
    bool alwaysShowEditor() const { return m_alwaysShowEditor; }
    void setAlwaysShowEditor(bool on);

    // A column editor is shown; also raised while a value is being formatted into a cell.
    bool InEdit() const { return m_inEdit; }
    // The cell of the current or last column edit.
    int EditCol() const { return m_editCol; }
    int EditRow() const { return m_editRow; }

    void BeginCellEdit(int column, int row);
    void EndCellEdit();
    void CancelCellEdit();
    // The column editor has lost the focus: take its content and move on as Tab would.
    void EditorExit(QWidget *sender);

Q_SIGNALS:
    // An edit left through its editor; names the edited cell.
    void OnExitCell(int column, int row);
    // The current cell changed, also when only its column did.
    void cellSelected(int column, int row);
    // The line editor of a text column changed the cell's text (its value stays).
    void cellTextEdited(int column, int row, const QString &text);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    friend class TFormatColumn;
    friend class FormatGridDelegate;

    void setDisplayText(int column, int row, const QString &text);
    // Every text of the column, or its alignment, changed.
    void columnChanged(int column);
    void updateEditTriggers();
    void editorFocusLost(QWidget *editor, Qt::FocusReason reason);
    void exitEditor(QWidget *sender, bool moveAsTab);
    void hideEditor(QWidget *editor);
    void leaveEdit();
    void ensureCurrentCell();
    // Tells a screen reader that the current cell has the focus, not just the table.
    void announceCurrentCell();
    // Tab goes to the next column, after the last to the first non-fixed column of the next row,
    // after the last row to the first one; Shift+Tab goes back the same way.
    QPoint nextTabCell(int column, int row) const;
    QPoint previousTabCell(int column, int row) const;

    FormatGridModel *m_model;
    int m_fixedCols = 1;
    bool m_editing = false;
    bool m_alwaysShowEditor = false;
    bool m_typingOpensEditor = true;
    bool m_alwaysShowBeforeEdit = false;
    bool m_inEdit = false;
    bool m_hidingEditor = false;
    int m_editCol = 0;
    int m_editRow = 0;
    // Last, so that the columns and their editors go first, while the grid they ask whether an
    // edit is open is still whole.
    std::vector<std::unique_ptr<TFormatColumn>> m_columns;
};
