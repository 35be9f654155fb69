#include "Cp1251Validator.h"

#include "Cp1251.h"

QValidator::State Cp1251Validator::validate(QString &input, int &position) const
{
    QString kept;
    kept.reserve(input.size());
    int keptPosition = position;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (cp1251CanHold(input.at(i)))
            kept += input.at(i);
        else if (i < position)
            --keptPosition;
    }
    input = kept;
    position = keptPosition;
    return Acceptable;
}
