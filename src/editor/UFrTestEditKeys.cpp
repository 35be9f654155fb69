#include "UFrTestEdit.h"

#include "CommandGuard.h"
#include "FormatGrid.h"
#include "UFrTestEditShared.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

// What the frame does with the keys, clicks and focus changes of its parts and of the cell editors.

using namespace EditorFrame;

bool TFrTestEdit::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == Panel3 || watched == sg_q->viewport())
            Panel3Resize();
        else if (watched == Panel1 || watched == sg_a->viewport())
            Panel1Resize();
        break;
    case QEvent::KeyPress:
        if (watched == sg_q || watched == sg_a) {
            bool handled = false;
            guarded(this, [&] {
                handled = startEditWithKey(
                    static_cast<TTEZFormatStringGrid *>(watched), static_cast<QKeyEvent *>(event));
            });
            return handled;
        }
        if (auto *grid = gridEditedBy(watched); grid && qobject_cast<QLineEdit *>(watched)) {
            bool handled = false;
            guarded(this, [&] { handled = confirmLineEdit(grid, static_cast<QKeyEvent *>(event)); });
            if (handled)
                return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == LabelTN && m_editingEnabled)
            guarded(this, [this] { Ac_EditTestNameExecute(); });
        else if (watched == Panel3 || watched == Image1)
            guarded(this, [this] { Ac_LoadPictureExecute(); });
        break;
    case QEvent::ShortcutOverride:
        // Ctrl+A adds a variant also while a text is being typed; the editors would select all.
        if (gridEditedBy(watched)
            && static_cast<QKeyEvent *>(event)->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_A))
            return true;
        break;
    case QEvent::FocusOut:
        if (auto *grid = gridEditedBy(watched))
            editorLostFocus(grid, static_cast<QFocusEvent *>(event)->reason());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

TTEZFormatStringGrid *TFrTestEdit::gridEditedBy(QObject *editor) const
{
    for (TTEZFormatStringGrid *grid : { sg_q, sg_a }) {
        if (grid->InEdit() && grid->Columns(grid->EditCol())->Editor() == editor)
            return grid;
    }
    return nullptr;
}

void TFrTestEdit::editorLostFocus(TTEZFormatStringGrid *grid, Qt::FocusReason reason)
{
    // The grid ends an edit whose editor loses the focus by taking the focus itself; when the
    // teacher clicked or tabbed into another control, that control gets it back, so what is typed
    // next goes where the teacher looks.
    QWidget *next = QApplication::focusWidget();
    const bool toAnotherControl = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
        || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (!toAnotherControl || !next || next == grid || grid->isAncestorOf(next))
        return;
    grid->EditorExit(grid->Columns(grid->EditCol())->Editor());
    next->setFocus(reason);
}

bool TFrTestEdit::confirmLineEdit(TTEZFormatStringGrid *grid, QKeyEvent *key)
{
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break;
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return false;
    }
    const int column = grid->EditCol();
    const int row = grid->EditRow() + step;
    // Hiding the editor gives the focus to the table, as leaving the edit by Tab does.
    grid->EndCellEdit();
    if (row >= 1 && row < grid->RowCount())
        grid->selectCell(column, row);
    return true;
}

bool TFrTestEdit::startEditWithKey(TTEZFormatStringGrid *grid, QKeyEvent *key)
{
    if (!grid->isEditingEnabled() || grid->InEdit())
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return false;
    int column = grid->currentColumn();
    const int row = grid->currentGridRow();
    if (column < grid->fixedCols() || row < 1)
        return false;
    // "М.балл" is never typed in: typing on a question row edits the question's text.
    if (grid == sg_q && column == PointsColumn) {
        column = TextColumn;
        sg_q->selectCell(column, row);
    }
    QWidget *editor = grid->Columns(column)->Editor();
    const auto *line = qobject_cast<QLineEdit *>(editor);
    if (!editor || (line && line->isReadOnly()))
        return false;
    grid->BeginCellEdit(column, row);
    if (!grid->InEdit())
        return false;
    // A question's text is kept: the character goes after it.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        memo->moveCursor(QTextCursor::End);
    QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(editor, &typed);
    return true;
}
