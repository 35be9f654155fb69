#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TozmTest;

// The results summary: a result's test and student, its counts, score, coefficient and grade, and
// the file it is stored in.
class TFTestResults final : public QDialog
{
    Q_OBJECT

public:
    explicit TFTestResults(QWidget *parent = nullptr);

    // Fills the values from the result; the result is not changed.
    void showResult(const TozmTest &test);

    QLabel *const Label7; // test name
    QLabel *const Label8; // student's name
    QLabel *const Label9; // questions
    QLabel *const Label10; // correct answers
    QLabel *const Label11; // wrong answers
    QLabel *const Label14; // score
    QLabel *const Label16; // maximum score
    QLabel *const Label18; // knowledge coefficient
    QLabel *const Label12; // five-point grade
    QLabel *const Label19; // the file line
    QPushButton *const BitBtn1;
};

// Shows the summary of a result modally over `parent`.
void ShowTestResults(const TozmTest &test, QWidget *parent = nullptr);
