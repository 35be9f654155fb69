#pragma once

#include <QSpinBox>

// A whole number of minutes from 0 to a maximum, typed without arrows. A number typed above the
// maximum stays as typed until the field is left or Enter is pressed, and then becomes the maximum:
// it is never cut to a shorter limit on the way. An emptied field means 0.
class MinutesEdit : public QSpinBox
{
    Q_OBJECT

public:
    MinutesEdit(int maximum, QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
