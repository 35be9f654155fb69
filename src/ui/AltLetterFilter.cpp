/*
 * Swallows a key press that holds Alt without Ctrl and carries a printable character when the
 * widget receiving it takes text, and passes other events on to the base class.
 */
#include "AltLetterFilter.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// A read-only field or a combo box that cannot be edited gives false, so its keys pass through.
bool typesText(const QObject *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox *>(widget) != nullptr;
}

} // namespace

bool AltLetterFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Ctrl+Alt is AltGr on Windows, which types the third letter of a key on many layouts.
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    const bool altAlone = (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier);
    // The test for empty text must precede front(), as keys such as the arrows carry none. Control
    // characters, such as that of Alt+Backspace, are not printable and pass.
    if (!altAlone || key->text().isEmpty() || !key->text().front().isPrint())
        return QObject::eventFilter(watched, event);
    return typesText(watched);
}
