/*
 * Paints a cell in layers, background, text, glyph and then focus frame, and moves text between
 * the grid and its line editor. Model rows start below the header, so model row 0 is row 1 in the
 * column's strings and in the grid's own calls, and each access adds 1. Both painting and editing
 * go to the grid and its columns directly, not through the model.
 */
#include "FormatGridDelegate.h"

#include "FormatGrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

namespace {

// Text starts this far right of and below the cell's top-left corner, and ends this far left of
// its right edge when aligned right.
constexpr int textMargin = 2;

void drawHeaderSection(QPainter *painter, const QRect &rect, const QWidget *widget)
{
    QStyleOptionHeader header;
    header.initFrom(widget);
    header.rect = rect;
    header.state |= QStyle::State_Raised;
    header.orientation = Qt::Vertical;
    widget->style()->drawControl(QStyle::CE_HeaderSection, &header, painter, widget);
}

QColor blended(const QColor &colour, const QColor &base, double share)
{
    // Each channel is mixed by itself and truncated: 0 over 255 with a share of 0.3 gives
    // int(178.5) = 178.
    const auto mix = [share](int first, int second) { return int(first * share + second * (1 - share)); };
    return QColor(
        mix(colour.red(), base.red()), mix(colour.green(), base.green()), mix(colour.blue(), base.blue()));
}

} // namespace

FormatGridDelegate::FormatGridDelegate(TTEZFormatStringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid)
{
}

void FormatGridDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TFormatColumn *column = m_grid->Columns(index.column());
    const QString &text = column->Strings()[index.row() + 1];
    const QRect cell = option.rect;
    const bool fixed = index.column() < m_grid->fixedCols();
    const bool marked = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    const QPalette::ColorGroup group
        = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;

    QColor textColor = option.palette.color(group, QPalette::Text);
    QBrush background = option.palette.brush(group, QPalette::Base);
    if (fixed) {
        // The background brush needs no change for a fixed cell, since fillBackground() draws a
        // header section there and does not use it.
        textColor = option.palette.color(group, QPalette::ButtonText);
    } else if (option.state & QStyle::State_Selected) {
        if (tableHasFocus()) {
            textColor = option.palette.color(group, QPalette::HighlightedText);
            background = option.palette.brush(group, QPalette::Highlight);
        } else {
            // A table the keys do not go to shows its selection pale, so the one they go to stands out.
            background = blended(option.palette.color(group, QPalette::Highlight),
                option.palette.color(group, QPalette::Base), 0.3);
        }
    }
    auto fillBackground = [&](const QRect &rect) {
        if (fixed)
            drawHeaderSection(painter, rect, m_grid);
        else
            painter->fillRect(rect, background);
    };

    painter->save();
    painter->setFont(option.font);
    painter->setPen(textColor);
    fillBackground(cell);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    painter->drawText(cell.adjusted(textMargin, textMargin, 0, 0), flags, text);

    const int glyphWidth = marked && column->showsGlyph() ? column->Glyph().width() : 0;
    const QRect textArea = cell.adjusted(0, 0, -glyphWidth, 0);
    // QRect::right() is one less than x + width, so the edge is computed. For a cell at 100, 80
    // wide, with a glyph of 16, it is 164; a text 30 wide then starts at 164 - 30 - 2 = 132
    // aligned right and at (100 + 164 - 30) / 2 = 117 centred.
    const int textAreaRight = textArea.x() + textArea.width();
    if (column->Alignment() != TFormatColumn::AlignLeft) {
        const int textWidth = option.fontMetrics.horizontalAdvance(text);
        const int left = column->Alignment() == TFormatColumn::AlignRight
            ? textAreaRight - textWidth - textMargin
            : (textArea.x() + textAreaRight - textWidth) / 2;
        // The left-aligned text drawn above is painted over and the text drawn again where it
        // belongs. A text wider than the area starts left of it, and the clip keeps it out of the
        // neighbouring cell and the glyph's strip. The clip has to go off again before the glyph,
        // which lies outside it.
        painter->setClipRect(textArea);
        fillBackground(textArea);
        painter->drawText(
            QRect(left, textArea.y() + textMargin, textWidth + textMargin, textArea.height()), flags, text);
        painter->setClipping(false);
    }

    if (glyphWidth > 0) {
        const QPixmap &glyph = column->Glyph();
        const int cellRight = cell.x() + cell.width();
        // A glyph lower than the cell keeps its size in the top right corner; any other is scaled
        // to the cell's height with its width unchanged.
        if (glyph.height() < cell.height())
            painter->drawPixmap(cellRight - glyph.width(), cell.y(), glyph);
        else
            painter->drawPixmap(
                QRect(cellRight - glyph.width(), cell.y(), glyph.width(), cell.height()), glyph);
    }

    if (option.state & QStyle::State_HasFocus) {
        // The cell that takes the keys carries a frame that reads on the selection's colour too.
        painter->setPen(QPen(option.palette.color(group, QPalette::Text), 2));
        painter->setBrush(Qt::NoBrush);
        // A pen 2 wide covers 1 on each side of its line, so the inset of 1 keeps the frame inside
        // the cell: for a cell from 100 to 180 the line runs from 101 to 179.
        painter->drawRect(QRectF(cell).adjusted(1, 1, -1, -1));
    }
    painter->restore();
}

bool FormatGridDelegate::tableHasFocus() const
{
    // There is no focus widget while the application lacks the focus, so the selection is drawn
    // pale then too.
    const QWidget *focused = QApplication::focusWidget();
    return focused && (focused == m_grid || m_grid->isAncestorOf(focused));
}

QWidget *FormatGridDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *line = new QLineEdit(parent);
    line->setFrame(false);
    return line;
}

void FormatGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The cast relies on createEditor() making nothing but a QLineEdit; another editor type needs
    // changes here and in setModelData().
    static_cast<QLineEdit *>(editor)->setText(m_grid->cellText(index.column(), index.row() + 1));
}

void FormatGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const QString text = static_cast<QLineEdit *>(editor)->text();
    m_grid->setDisplayText(index.column(), index.row() + 1, text);
    Q_EMIT m_grid->cellTextEdited(index.column(), index.row() + 1, text);
}
