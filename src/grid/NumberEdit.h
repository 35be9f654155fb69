#pragma once

#include "NumberFormat.h"

#include <QLineEdit>

class NumberValidator;

// A borderless one-line number box: it takes digits, a decimal separator and a sign, up to its
// number of decimal places, and reads as the number it shows. A number typed past a bound of its
// range becomes that bound. A key it refuses, or a number it sets to a bound, brings up a tip that
// says what it takes. An empty box holds 0.
class NumberEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit NumberEdit(int decimals, QWidget *parent = nullptr);

    double value() const;
    // Shows the value rounded to the box's decimals as the grid's cells round it.
    void setValue(double value);

    int decimals() const;
    void setRange(double minimum, double maximum);

protected:
    void changeEvent(QEvent *event) override;

private:
    QString hint() const;
    void showHint();
    void keepInRange();

    NumberValidator *m_validator;
    NumberFormat m_format; // of decimals()
};
