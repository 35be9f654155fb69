/*
 * Holds one grid column's kind and cell values, and one editor widget that serves its cells in
 * turn. SetKind replaces the editor and empties the cells. For an edit, loadEditor fills the
 * widget and remembers the value together with what the widget then shows; storeEditor compares
 * the widget with that memory and passes a value to SetValue, which keeps it and hands the grid
 * the text to show. The event filter on the editor reports Escape, Tab and the loss of focus to
 * the grid, which ends or leaves the edit.
 */
#include "FormatColumn.h"

#include "CellFormat.h"
#include "CellValue.h"
#include "CheckListBox.h"
#include "DropDownComboBox.h"
#include "FormatGrid.h"
#include "NumberEdit.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QString defaultDateFormat()
{
    return u"dd.MM.yy"_s;
}

QString glyphResource(TFormatColumnKind kind)
{
    switch (kind) {
    case fkDate:
        return u":/DATEBMP"_s;
    case fkComboBox:
        return u":/COMBOBOXBMP"_s;
    case fkCheckList:
        return u":/CHECKLISTBOXBMP"_s;
    case fkMemo:
        return u":/MEMOBMP"_s;
    default:
        return {};
    }
}

// The bitmap with its bottom-left pixel's colour made transparent.
QPixmap transparentGlyph(const QImage &bitmap)
{
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, which clears this pixel as well. A null image has no such pixel, hence
    // the check in loadGlyph.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return QPixmap::fromImage(image);
}

// The memo joins its lines with CR LF, as the texts of the test files do.
QString memoText(const QPlainTextEdit *memo)
{
    // The memo gives lone line feeds, so "a\nb" becomes "a\r\nb"; fillEditor does the reverse.
    return memo->toPlainText().replace(u'\n', u"\r\n"_s);
}

} // namespace

// Members are built in the order of their declaration, so the class has to declare m_dateFormat
// ahead of m_dateTimeFormat and m_currencyFormat ahead of m_currencyNumberFormat, which are made
// from them.
TFormatColumn::TFormatColumn(TTEZFormatStringGrid *grid, int column)
    : m_grid(grid),
      m_column(column),
      m_strings(grid->RowCount()),
      m_values(grid->RowCount()),
      m_dateFormat(defaultDateFormat()),
      m_dateTimeFormat(m_dateFormat),
      m_currencyFormat(u",0.00р'.';-,0.00р'.'"_s),
      m_currencyNumberFormat(m_currencyFormat),
      m_checkedFormat(u"# Checked"_s)
{
}

TFormatColumn::~TFormatColumn()
{
    // The editor is a child of the grid's viewport, not of the column, so it would outlive the
    // column.
    destroyEditor();
}

bool TFormatColumn::showsGlyph() const
{
    // m_glyph is not cleared when the column changes to a kind without a picture, so the kind has
    // to be asked too.
    const bool specialEditor
        = m_kind == fkDate || m_kind == fkComboBox || m_kind == fkCheckList || m_kind == fkMemo;
    return specialEditor && !m_glyph.isNull();
}

void TFormatColumn::SetKind(TFormatColumnKind kind)
{
    // Setting the same kind again must not reach clearCells, which would empty the column.
    if (kind == m_kind)
        return;
    // Comes before m_kind changes, so a running edit is cancelled while m_kind still names the
    // widget being edited.
    destroyEditor();
    const TFormatColumnKind previous = m_kind;
    m_kind = kind;
    try {
        m_editor = makeEditor(kind);
        loadGlyph(kind);
    } catch (const std::exception &) {
        m_editor = nullptr;
        m_kind = previous;
        Q_EMIT OnKindError(this);
    }
    clearCells();
}

QWidget *TFormatColumn::makeEditor(TFormatColumnKind kind)
{
    QWidget *editor = nullptr;
    switch (kind) {
    // Plain text has no widget here; returning at once keeps it clear of the null check below,
    // which throws.
    case fkText:
        return nullptr;
    case fkInteger:
        editor = new NumberEdit(0);
        break;
    case fkCurrency:
        editor = new NumberEdit(2);
        break;
    case fkMask: {
        auto *mask = new QLineEdit;
        mask->setFrame(false);
        mask->setInputMask(m_editMask);
        editor = mask;
        break;
    }
    case fkDate: {
        auto *date = new QDateEdit;
        date->setCalendarPopup(true);
        date->setDisplayFormat(u"dd.MM.yyyy"_s); // four digits: two would not tell the century
        date->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31)); // all that QDateEdit can show
        editor = date;
        break;
    }
    case fkComboBox:
        editor = new DropDownComboBox;
        break;
    case fkCheckList:
        editor = new CheckListBox;
        break;
    case fkMemo: {
        auto *memo = new QPlainTextEdit;
        memo->setTabChangesFocus(true);
        editor = memo;
        break;
    }
    }
    if (!editor) // a byte that names no kind
        throw std::invalid_argument("no editor for this column kind");
    // Hidden explicitly, because a child that is not would appear along with the viewport when the
    // grid is first shown.
    editor->hide();
    editor->setParent(m_grid->viewport());
    editor->resize(editor->sizeHint());
    editor->installEventFilter(this);
    return editor;
}

void TFormatColumn::loadGlyph(TFormatColumnKind kind)
{
    const QString resource = glyphResource(kind);
    if (resource.isEmpty())
        return;
    const QImage bitmap(resource);
    if (!bitmap.isNull())
        m_glyph = transparentGlyph(bitmap);
}

void TFormatColumn::destroyEditor()
{
    if (!m_editor)
        return;
    // Only an edit in this column uses the widget about to go; an edit in another column carries
    // on.
    if (m_grid->InEdit() && m_grid->EditCol() == m_column)
        m_grid->CancelCellEdit();
    // The filter would otherwise see the focus leave a half-destroyed editor.
    m_editor->removeEventFilter(this);
    delete m_editor;
    m_editor = nullptr;
}

void TFormatColumn::clearCells()
{
    m_strings.fill(QString());
    m_values.fill(QVariant());
    m_grid->columnChanged(m_column);
}

void TFormatColumn::resizeRows(int rows)
{
    m_strings.resize(rows);
    m_values.resize(rows);
}

void TFormatColumn::setAlignment(quint8 alignment)
{
    m_alignment = alignment;
    m_grid->columnChanged(m_column);
}

Qt::Alignment TFormatColumn::textAlignment() const
{
    switch (m_alignment) {
    case AlignRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    case AlignCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

void TFormatColumn::setEditorColor(const QColor &color)
{
    m_editorColor = color;
    if (!m_editor)
        return;
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    m_editor->setPalette(palette);
}

void TFormatColumn::setEditorWidth(int width)
{
    m_editorWidth = width;
    if (width > 0 && m_editor)
        m_editor->resize(width, m_editor->height());
}

void TFormatColumn::setEditorHeight(int height)
{
    m_editorHeight = height;
    if (height > 0 && m_editor)
        m_editor->resize(m_editor->width(), height);
}

void TFormatColumn::setDateFormat(const QString &format)
{
    m_dateFormat = format;
    // An empty format stays empty in m_dateFormat, while the cells are written with the default
    // one.
    m_dateTimeFormat = DateTimeFormat(format.isEmpty() ? defaultDateFormat() : format);
}

void TFormatColumn::setCurrencyFormat(const QString &format)
{
    m_currencyFormat = format;
    m_currencyNumberFormat = NumberFormat(format);
}

void TFormatColumn::SetValue(int row, const QVariant &value)
{
    // m_inEdit is true during the call and then takes back its earlier value, so a call from
    // within an edit does not end that edit. The row must exist: m_values is indexed without a
    // check.
    const QScopedValueRollback editing(m_grid->m_inEdit, true);
    m_values[row] = value;
    m_grid->setDisplayText(m_column, row, displayText(value));
}

QString TFormatColumn::displayText(const QVariant &value) const
{
    if (CellValue::isEmpty(value) || CellValue::isNull(value))
        return {};
    const QLocale locale = m_grid->locale();
    // Stays unset when the value does not convert, and the plain text is used at the end. In an
    // fkInteger column 2.5 shows as "2", while the string "abc" shows as it is.
    std::optional<QString> text;
    switch (m_kind) {
    case fkInteger:
        if (const std::optional<double> number = CellValue::toNumber(value, locale))
            text = CellFormat::wholeNumber(*number);
        break;
    case fkCurrency:
        if (const std::optional<double> number = CellValue::toNumber(value, locale)) {
            // An empty format means the locale's own currency symbol and two decimals.
            text = m_currencyFormat.isEmpty() ? locale.toCurrencyString(*number, QString(), 2)
                                              : m_currencyNumberFormat.format(*number, locale);
        }
        break;
    case fkDate:
        if (const std::optional<double> number = CellValue::toNumber(value, locale))
            text = m_dateTimeFormat.format(*number, locale);
        break;
    case fkMemo:
        text = CellFormat::firstLine(CellValue::toText(value, locale));
        break;
    // A check list shows its raw codes, such as "02", at this point; storeEditor puts the count
    // over them after an edit.
    case fkText:
    case fkMask:
    case fkComboBox:
    case fkCheckList:
        break;
    }
    return text ? *text : CellValue::toText(value, locale);
}

void TFormatColumn::loadEditor(const QVariant &value, const QRect &cell)
{
    fillEditor(value, cell);
    m_loadedValue = value;
    // Read back from the widget after filling, since the widget may show less than the value
    // holds. The date-time number 45000.75 shows only its date, and reading it as a value would
    // give 45000; with the remembered content storeEditor sees that nothing was changed and keeps
    // the .75.
    m_loadedContent = editorContent();
}

void TFormatColumn::fillEditor(const QVariant &value, const QRect &cell)
{
    const bool empty = CellValue::isEmpty(value) || CellValue::isNull(value);
    const QLocale locale = m_grid->locale();
    // The casts below are unchecked: m_kind alone says which widget m_editor is.
    switch (m_kind) {
    case fkText:
        break;
    case fkInteger:
    case fkCurrency: {
        auto *edit = static_cast<NumberEdit *>(m_editor);
        edit->setAlignment(textAlignment());
        // A string that is no number opens as an empty field, yet the cell keeps it if the field
        // is left untouched.
        const std::optional<double> number = empty ? std::nullopt : CellValue::toNumber(value, locale);
        if (number)
            edit->setValue(*number);
        else
            edit->clear();
        edit->selectAll(); // a key typed first replaces the number
        break;
    }
    case fkMask: {
        auto *edit = static_cast<QLineEdit *>(m_editor);
        edit->setAlignment(textAlignment());
        edit->setText(empty ? QString() : CellValue::toText(value, locale));
        edit->selectAll();
        break;
    }
    case fkDate: {
        auto *date = static_cast<QDateEdit *>(m_editor);
        // Without a usable number the widget keeps the date it had. That date reaches the cell
        // only if the user changes it, as storeEditor otherwise returns the loaded value.
        if (const std::optional<double> number = empty ? std::nullopt : CellValue::toNumber(value, locale)) {
            if (const std::optional<QDateTime> moment = CellValue::dateTimeFromNumber(*number))
                date->setDate(moment->date());
        }
        date->resize(date->width(), cell.height() + 1);
        break;
    }
    case fkComboBox: {
        auto *combo = static_cast<DropDownComboBox *>(m_editor);
        // Box and list together: rows 20 high give 160, from which the combo box takes off its own
        // height.
        combo->setDropDownHeight(8 * cell.height());
        combo->setText(empty ? QString() : CellValue::toText(value, locale));
        break;
    }
    case fkCheckList: {
        auto *list = static_cast<CheckListBox *>(m_editor);
        if (empty)
            list->uncheckAll();
        else
            list->setStateCodes(CellValue::toText(value, locale));
        break;
    }
    case fkMemo: {
        auto *memo = static_cast<QPlainTextEdit *>(m_editor);
        if (empty)
            memo->clear();
        else
            memo->setPlainText(CellValue::toText(value, locale).replace(u"\r\n"_s, u"\n"_s));
        break;
    }
    }
}

void TFormatColumn::storeEditor(int row)
{
    if (m_kind == fkText)
        return;
    // Opening and leaving a cell must not alter it: an empty cell stays empty and a rounded number
    // keeps its hidden decimals.
    SetValue(row, editorContent() == m_loadedContent ? m_loadedValue : editorValue());
    // These texts have to follow SetValue, which writes a display text of its own. Two checked
    // items under the format "# Checked" read "2 Checked".
    if (m_kind == fkCheckList) {
        const int checked = static_cast<CheckListBox *>(m_editor)->checkedCount();
        m_grid->SetCellText(m_column, row, CellFormat::checkedCount(m_checkedFormat, checked));
    } else if (m_kind == fkMemo) {
        const auto *memo = static_cast<QPlainTextEdit *>(m_editor);
        m_grid->SetCellText(m_column, row, memo->document()->firstBlock().text());
    }
}

QVariant TFormatColumn::editorValue() const
{
    switch (m_kind) {
    case fkText:
        break;
    case fkInteger:
    case fkCurrency:
        return static_cast<NumberEdit *>(m_editor)->value();
    case fkMask:
        return static_cast<QLineEdit *>(m_editor)->text();
    case fkComboBox:
        return static_cast<DropDownComboBox *>(m_editor)->currentText();
    case fkDate:
        return CellValue::numberFromDate(static_cast<QDateEdit *>(m_editor)->date());
    case fkCheckList:
        return static_cast<CheckListBox *>(m_editor)->stateCodes();
    case fkMemo:
        return memoText(static_cast<QPlainTextEdit *>(m_editor));
    }
    return {};
}

QVariant TFormatColumn::editorContent() const
{
    // Serves only to tell whether the user changed something, so it takes what the widget shows
    // where that differs from the value to be stored.
    switch (m_kind) {
    case fkDate:
        return static_cast<QDateEdit *>(m_editor)->date();
    case fkInteger:
    case fkCurrency:
        return static_cast<QLineEdit *>(m_editor)->text(); // as shown: the number is rounded
    default:
        return editorValue();
    }
}

bool TFormatColumn::sizesEditorToRow() const
{
    // True for fkText as well, which has no editor, so the answer does not promise a widget.
    return m_kind != fkComboBox && m_kind != fkCheckList && m_kind != fkMemo;
}

bool TFormatColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        // Key 0 stands for every event but a key press and matches none of the keys below.
        const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event)->key() : 0;
        if (key == Qt::Key_Escape) {
            m_grid->CancelCellEdit(); // the key goes on to the editor
        } else if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Tab leaves the editor at once, also one that would walk its own fields with it;
            // Ctrl+Tab is the grid's own key.
            if (static_cast<QKeyEvent *>(event)->modifiers() & Qt::ControlModifier)
                QCoreApplication::sendEvent(m_grid, event);
            else
                m_grid->focusNextPrevChild(key == Qt::Key_Tab);
            // Stops the event here; passed on, Tab would also act inside the editor, such as
            // moving between the parts of a date.
            return true;
        } else if (event->type() == QEvent::FocusOut) {
            m_grid->editorFocusLost(m_editor, static_cast<QFocusEvent *>(event)->reason());
        }
    }
    return QObject::eventFilter(watched, event);
}
