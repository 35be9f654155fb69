#pragma once

#include <QDialog>

class MinutesEdit;

// Asks how many minutes to add to the time limit of the selected students.
class ExtraTimeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExtraTimeDialog(QWidget *parent = nullptr);

    int minutes() const;
    MinutesEdit *minutesEdit() const { return m_minutes; }

private:
    MinutesEdit *m_minutes;
};
