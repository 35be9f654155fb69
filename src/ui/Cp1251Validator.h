#pragma once

#include <QValidator>

// Drops the characters that code page 1251 cannot hold as they are typed or pasted, so that text
// entered in a field is never changed later, when the test stores it.
class Cp1251Validator final : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};
