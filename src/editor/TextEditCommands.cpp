/*
 * Tracks which text box has the focus and routes the edit commands to it. A focus change leads to
 * follow, which remembers the box as a one-line or a multi-line editor and listens to its changes;
 * those changes, the clipboard and setAllowed lead to update, which works out the enabled states
 * from scratch. At most one of the two box pointers is set, and each turns null by itself when its
 * box is destroyed.
 */
#include "TextEditCommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

TextEditCommands::TextEditCommands(const Actions &actions, QObject *parent)
    : QObject(parent), m_actions(actions)
{
    connect(m_actions.undo, &QAction::triggered, this,
        [this] { run([](QLineEdit *edit) { edit->undo(); }, [](QPlainTextEdit *edit) { edit->undo(); }); });
    connect(m_actions.cut, &QAction::triggered, this,
        [this] { run([](QLineEdit *edit) { edit->cut(); }, [](QPlainTextEdit *edit) { edit->cut(); }); });
    connect(m_actions.copy, &QAction::triggered, this,
        [this] { run([](QLineEdit *edit) { edit->copy(); }, [](QPlainTextEdit *edit) { edit->copy(); }); });
    connect(m_actions.paste, &QAction::triggered, this,
        [this] { run([](QLineEdit *edit) { edit->paste(); }, [](QPlainTextEdit *edit) { edit->paste(); }); });
    connect(m_actions.deleteSelection, &QAction::triggered, this, [this] { deleteSelection(); });
    connect(m_actions.selectAll, &QAction::triggered, this, [this] {
        run([](QLineEdit *edit) { edit->selectAll(); }, [](QPlainTextEdit *edit) { edit->selectAll(); });
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { update(); });
    // Picks up a box that had the focus before the signal was connected, and sets the first
    // enabled states even when there is none.
    follow(QApplication::focusWidget());
}

void TextEditCommands::setAllowed(bool allowed)
{
    m_allowed = allowed;
    update();
}

void TextEditCommands::follow(QWidget *focused)
{
    // A context menu takes the focus while it is open; the commands keep acting on the box below it.
    if (focused && focused->inherits("QMenu"))
        return;
    // Connections to the box left behind are dropped first, so coming back to a box does not make
    // each of its changes refresh twice.
    for (const QMetaObject::Connection &connection : std::as_const(m_followed))
        disconnect(connection);
    m_followed.clear();
    // A null widget, or one of another kind, makes both casts null, and update then disables all
    // the commands.
    m_lineEdit = qobject_cast<QLineEdit *>(focused);
    m_plainText = qobject_cast<QPlainTextEdit *>(focused);
    const auto refresh = [this] { update(); };
    if (m_lineEdit) {
        m_followed << connect(m_lineEdit, &QLineEdit::textChanged, this, refresh)
                   << connect(m_lineEdit, &QLineEdit::selectionChanged, this, refresh);
    } else if (m_plainText) {
        m_followed << connect(m_plainText, &QPlainTextEdit::textChanged, this, refresh)
                   << connect(m_plainText, &QPlainTextEdit::selectionChanged, this, refresh)
                   << connect(m_plainText, &QPlainTextEdit::undoAvailable, this, refresh);
    }
    update();
}

void TextEditCommands::update()
{
    bool canUndo = false;
    bool hasSelection = false;
    bool writable = false;
    bool hasText = false;
    if (m_lineEdit) {
        canUndo = m_lineEdit->isUndoAvailable();
        hasSelection = m_lineEdit->hasSelectedText();
        writable = !m_lineEdit->isReadOnly();
        hasText = !m_lineEdit->text().isEmpty();
    } else if (m_plainText) {
        canUndo = m_plainText->document()->isUndoAvailable();
        hasSelection = m_plainText->textCursor().hasSelection();
        writable = !m_plainText->isReadOnly();
        hasText = !m_plainText->document()->isEmpty();
    }
    // Only text on the clipboard counts: with nothing but a picture there, paste stays disabled.
    const bool canPaste = writable && !QApplication::clipboard()->text().isEmpty();
    m_actions.undo->setEnabled(m_allowed && writable && canUndo);
    m_actions.cut->setEnabled(m_allowed && writable && hasSelection);
    // Copying does not alter the text, so it is offered in a read-only box too, unlike cut and
    // delete.
    m_actions.copy->setEnabled(m_allowed && hasSelection);
    m_actions.paste->setEnabled(m_allowed && canPaste);
    m_actions.deleteSelection->setEnabled(m_allowed && writable && hasSelection);
    m_actions.selectAll->setEnabled(m_allowed && hasText);
}

void TextEditCommands::deleteSelection()
{
    if (m_lineEdit && !m_lineEdit->isReadOnly() && m_lineEdit->hasSelectedText()) {
        // del() removes the selection, but without one it would delete the character after the
        // cursor, hence the check for selected text.
        m_lineEdit->del();
    } else if (m_plainText && !m_plainText->isReadOnly()) {
        QTextCursor cursor = m_plainText->textCursor();
        cursor.removeSelectedText();
        // textCursor() gave a copy; handing it back puts the box's own cursor where the text was
        // removed.
        m_plainText->setTextCursor(cursor);
    }
    update();
}
