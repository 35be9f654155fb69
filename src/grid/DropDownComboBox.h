#pragma once

#include <QComboBox>

// An editable combo box whose open list reaches a given height below the box's top, whatever
// the number of its items. Its items are its owner's: typing never adds one. Tab in the open list
// takes the item it marks and leaves the box, as Tab in the box itself does.
class DropDownComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DropDownComboBox(QWidget *parent = nullptr);

    // The height of the box and its open list together; 0 leaves the list to Qt.
    int dropDownHeight() const { return m_dropDownHeight; }
    void setDropDownHeight(int height) { m_dropDownHeight = height; }

    // The text with the item that reads the same current, or no current item when none does, so
    // that the list opens on the text and Enter in it keeps the text.
    void setText(const QString &text);

    void showPopup() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_dropDownHeight = 0;
};
