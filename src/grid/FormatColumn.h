#pragma once

#include "DateTimeFormat.h"
#include "NumberFormat.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QRect;
class TTEZFormatStringGrid;

// What a column holds and which control edits it. Stored in one byte.
enum TFormatColumnKind : quint8 {
    fkText,
    fkInteger,
    fkCurrency,
    fkMask,
    fkDate,
    fkComboBox,
    fkCheckList,
    fkMemo,
};

// One column of the formatted grid: its kind with the editor control and glyph that go with it,
// a value per row beside the text the cell shows, and how values become texts. Its grid owns it.
class TFormatColumn : public QObject
{
    Q_OBJECT

public:
    enum : quint8 { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };

    TFormatColumn(TTEZFormatStringGrid *grid, int column);
    ~TFormatColumn() override;

    TTEZFormatStringGrid *Grid() const { return m_grid; }
    int index() const { return m_column; }

    TFormatColumnKind Kind() const { return m_kind; }
    // Makes the kind's editor anew and empties every text (the header's too) and every value.
    void SetKind(TFormatColumnKind kind);

    // The kind's editor, a hidden child of the grid's viewport; none for fkText.
    QWidget *Editor() const { return m_editor; }
    // The picture drawn on the current cell of the kinds with a special editor.
    const QPixmap &Glyph() const { return m_glyph; }
    bool showsGlyph() const;

    quint8 Alignment() const { return m_alignment; }
    void setAlignment(quint8 alignment);
    // The alignment as Qt gives it to the header and the one-line editors.
    Qt::Alignment textAlignment() const;

    QString EditMask() const { return m_editMask; }
    void setEditMask(const QString &mask) { m_editMask = mask; }
    QColor EditorColor() const { return m_editorColor; }
    void setEditorColor(const QColor &color);
    // The editor's size at every edit, as far as the grid's client area allows; 0 or less: the
    // editor takes the cell's width (and the one-line editors its height) when an edit begins.
    int EditorWidth() const { return m_editorWidth; }
    void setEditorWidth(int width);
    int EditorHeight() const { return m_editorHeight; }
    void setEditorHeight(int height);

    // An empty format writes dates as "dd.MM.yy".
    QString DateFormat() const { return m_dateFormat; }
    void setDateFormat(const QString &format);
    QString CurrencyFormat() const { return m_currencyFormat; }
    void setCurrencyFormat(const QString &format);
    QString CheckedFormat() const { return m_checkedFormat; }
    void setCheckedFormat(const QString &format) { m_checkedFormat = format; }

    // The texts the column's cells show, one per row; row 0 is the header's.
    const QStringList &Strings() const { return m_strings; }
    const QList<QVariant> &Values() const { return m_values; }
    QVariant GetValue(int row) const { return m_values[row]; }
    // Stores the value and shows it formatted by the kind.
    void SetValue(int row, const QVariant &value);
    // The text a value shows in this column.
    QString displayText(const QVariant &value) const;

Q_SIGNALS:
    // The editor of a new kind could not be made; the kind stayed as it was.
    void OnKindError(TFormatColumn *sender);

private:
    friend class TTEZFormatStringGrid;

    QWidget *makeEditor(TFormatColumnKind kind);
    void loadGlyph(TFormatColumnKind kind);
    void destroyEditor();
    void clearCells();
    void resizeRows(int rows);

    // The edit cycle's work by kind, run by the grid.
    // An editor left as it was loaded gives back the value it was loaded from, exactly, rather
    // than the value as the editor holds it (rounded, or cut to the dates it can show).
    void loadEditor(const QVariant &value, const QRect &cell);
    void fillEditor(const QVariant &value, const QRect &cell);
    void storeEditor(int row);
    QVariant editorValue() const;
    // What the editor shows, to tell whether the user changed it.
    QVariant editorContent() const;
    bool sizesEditorToRow() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    TTEZFormatStringGrid *m_grid;
    int m_column;
    QPixmap m_glyph;
    TFormatColumnKind m_kind = fkText;
    QWidget *m_editor = nullptr;
    QStringList m_strings;
    QList<QVariant> m_values;
    quint8 m_alignment = AlignLeft;
    QString m_editMask;
    QColor m_editorColor = QColor(Qt::black);
    int m_editorWidth = 0;
    int m_editorHeight = 0;
    QString m_dateFormat;
    DateTimeFormat m_dateTimeFormat;
    QString m_currencyFormat;
    NumberFormat m_currencyNumberFormat;
    QString m_checkedFormat;
    QVariant m_loadedValue;
    QVariant m_loadedContent;
};
