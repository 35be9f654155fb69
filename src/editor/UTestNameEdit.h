#pragma once

#include <QByteArray>
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MinutesEdit;

// A student's name and time limit, asked before a test runs on this computer.
struct TStudNameTime
{
    QByteArray StudName; // code page 1251
    quint16 TimeLimit = 0; // seconds; 0: no limit
};

// The one-line text entry dialog. InputTestName and InputStudNameTime set it up for their use.
class TFStrEdit final : public QDialog
{
    Q_OBJECT

public:
    explicit TFStrEdit(QWidget *parent = nullptr);

    // The text of Edit1 without leading and trailing characters of codes 0 to 32.
    QString trimmedText() const;
    // The whole minutes of RxCalcEdit1 in seconds; an empty field gives 0.
    quint16 timeLimitSeconds();

    QLineEdit *const Edit1; // the text entered
    QPushButton *const BitBtn1; // OK
    QPushButton *const BitBtn2; // Отмена
    QWidget *const Panel1; // the time limit controls
    QCheckBox *const CheckBox1; // "Ограничение по времени"
    MinutesEdit *const RxCalcEdit1; // the time limit in whole minutes
    QLabel *const Label1; // "минут"
protected:
    void showEvent(QShowEvent *event) override;

private:
    void BitBtn1Click();
    void CheckBox1Click();
};

// Asks for the name of a new test or a new name for the current one. Gives the name entered, or
// currentName when the dialog is cancelled. Names are in code page 1251.
QByteArray InputTestName(const QByteArray &currentName, QWidget *parent = nullptr);

// Asks the student's name and an optional time limit; never leaves the name empty. False when the
// dialog is cancelled or closed: nameTime is then as it was.
bool InputStudNameTime(TStudNameTime &nameTime, QWidget *parent = nullptr);
