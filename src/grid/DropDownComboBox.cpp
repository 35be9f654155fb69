#include "DropDownComboBox.h"

#include <QAbstractItemView>

DropDownComboBox::DropDownComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(NoInsert); // Enter takes the typed text as the box's text, not as a new item
}

void DropDownComboBox::showPopup()
{
    QComboBox::showPopup();
    if (m_dropDownHeight <= 0)
        return;
    QWidget *popup = view()->window();
    popup->resize(popup->width(), qMax(m_dropDownHeight - height(), 1));
}
