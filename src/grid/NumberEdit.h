#pragma once

#include "NumberFormat.h"

#include <QLineEdit>

class NumberValidator;

// A borderless one-line number box: it takes digits, a decimal separator and a sign, up to its
// number of decimal places and within its range, and reads as the number it shows. A key it
// refuses brings up a tip that says what it takes. An empty box holds 0.
class NumberEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit NumberEdit(int decimals, QWidget *parent = nullptr);

    double value() const;
    // Shows the value rounded to the box's decimals as the grid's cells round it.
    void setValue(double value);

    int decimals() const;
    // Digits that would take the number outside the range are refused.
    void setRange(double minimum, double maximum);

protected:
    void changeEvent(QEvent *event) override;

private:
    QString hint() const;

    NumberValidator *m_validator;
    NumberFormat m_format; // of decimals()
};
