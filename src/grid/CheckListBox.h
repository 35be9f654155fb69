#pragma once

#include <QListWidget>
#include <QString>

// A list of items with check boxes that also take the grey third state. Its states read and
// write as a code string, one character per item: "0" unchecked, "1" grey, "2" checked.
class CheckListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit CheckListBox(QWidget *parent = nullptr);

    QString stateCodes() const;
    // Sets the states of the first items from the codes ("0" unchecked, "1" grey, any other
    // character checked); items beyond the codes keep their states, codes beyond the items are
    // not used.
    void setStateCodes(QStringView codes);
    void uncheckAll();
    int checkedCount() const;

private:
    void makeCheckable(int first, int last);
};
