#pragma once

#include <QStyledItemDelegate>

class TTEZFormatStringGrid;

// Draws the cells of the formatted grid: fixed cells with the header's look, the text placed by
// the column's alignment, and the column's glyph on the current cell. Reports the text that the
// line editor of a text column gives back.
class FormatGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit FormatGridDelegate(TTEZFormatStringGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TTEZFormatStringGrid *m_grid;
};
