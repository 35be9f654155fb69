#pragma once

#include <QComboBox>

// An editable combo box whose open list reaches a given height below the box's top, whatever
// the number of its items. Its items are its owner's: typing never adds one.
class DropDownComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DropDownComboBox(QWidget *parent = nullptr);

    // The height of the box and its open list together; 0 leaves the list to Qt.
    int dropDownHeight() const { return m_dropDownHeight; }
    void setDropDownHeight(int height) { m_dropDownHeight = height; }

    void showPopup() override;

private:
    int m_dropDownHeight = 0;
};
