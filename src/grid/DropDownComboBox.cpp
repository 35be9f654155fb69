/*
 * Builds on the rule that no current item means "keep the typed text". setText drops the current
 * item when none matches, showPopup then unmarks the view too, and the event filter closes the
 * list on Enter without a choice when nothing is marked. The filter sits on the view, where the
 * keys arrive while the list is open.
 */
#include "DropDownComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>

DropDownComboBox::DropDownComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(NoInsert); // Enter takes the typed text as the box's text, not as a new item
    view()->installEventFilter(this);
}

void DropDownComboBox::setText(const QString &text)
{
    // Changing the index rewrites the edit text, so the text has to be set after it.
    setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    setEditText(text);
}

void DropDownComboBox::showPopup()
{
    QComboBox::showPopup();
    if (currentIndex() < 0) // the view would mark its first item on taking the focus
        view()->selectionModel()->clearCurrentIndex();
    if (m_dropDownHeight <= 0)
        return;
    QWidget *popup = view()->window();
    // With 160 asked and a box 24 high the list gets 136; it never gets less than 1.
    popup->resize(popup->width(), qMax(m_dropDownHeight - height(), 1));
}

bool DropDownComboBox::eventFilter(QObject *watched, QEvent *event)
{
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (watched == view() && keyEvent) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && !view()->currentIndex().isValid()) { // nothing chosen: the text stays
            hidePopup();
            return true;
        }
        // ShortcutOverride comes ahead of the key press for the same key; acting on both would
        // move the focus twice.
        if (event->type() == QEvent::KeyPress && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
            if (view()->currentIndex().isValid())
                setCurrentIndex(view()->currentIndex().row());
            hidePopup();
            focusNextPrevChild(key == Qt::Key_Tab);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
