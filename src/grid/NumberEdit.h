#pragma once

#include "NumberFormat.h"

#include <QLineEdit>

class QDoubleValidator;

// A borderless one-line number box: it takes digits, the locale's decimal point and a sign, up
// to its number of decimal places. An empty box holds 0.
class NumberEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit NumberEdit(int decimals, QWidget *parent = nullptr);

    double value() const;
    void setValue(double value);

    int decimals() const;
    // Values typed outside the range are taken as the nearest bound.
    void setRange(double minimum, double maximum);

protected:
    void changeEvent(QEvent *event) override;

private:
    QDoubleValidator *m_validator;
    NumberFormat m_format; // of decimals()
};
