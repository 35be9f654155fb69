#pragma once

#include <QDialog>
#include <QList>

#include <utility>

class QLabel;
class QPushButton;
class TozmTest;

// The results summary: a result's test and student, its counts, score, coefficient and grade, and
// the file it is stored in. Tab reaches every figure, which a screen reader reads with its caption
// ("Набрано баллов: 7"); all of them are told as the window opens.
class TFTestResults final : public QDialog
{
    Q_OBJECT

public:
    explicit TFTestResults(QWidget *parent = nullptr);

    // Fills the values from the result; the result is not changed.
    void showResult(const TozmTest &test);
    // The figures with their captions, as a screen reader is told them when the window opens.
    QString spokenSummary() const;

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

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<std::pair<QLabel *, QLabel *>> m_figures; // caption and value, top to bottom
};

// Shows the summary of a result modally over `parent`.
void ShowTestResults(const TozmTest &test, QWidget *parent = nullptr);
