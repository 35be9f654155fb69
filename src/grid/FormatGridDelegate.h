#pragma once

#include <QStyledItemDelegate>

class TTEZFormatStringGrid;

// Draws the cells of the formatted grid from the texts its columns keep: fixed cells with the
// header's look, the text placed by the column's alignment, and the column's glyph on the
// current cell. Gives the line editor of a text column the cell's text and takes its text back.
class FormatGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FormatGridDelegate(TTEZFormatStringGrid *grid);

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(
        QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    // The keys go to the table or to one of its cell editors.
    bool tableHasFocus() const;

    TTEZFormatStringGrid *m_grid;
};
