/*
 * Forwards each font request to the dialog provider; the parent must not be null.
 */
#include "FontChooser.h"

#include "Dialogs.h"

#include <QWidget>

FontChooser::FontChooser(QWidget *parent) : QObject(parent), m_parent(parent) { }

std::optional<QFont> FontChooser::choose(const QFont &initial) const
{
    return Dialogs::provider().font(m_parent->window(), initial);
}
