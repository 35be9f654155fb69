#pragma once

#include <QValidator>

class QWidget;

// Drops the characters that code page 1251 cannot hold as they are typed or pasted, so that text
// entered in a field is never changed later, when the test stores it. The field it belongs to (its
// parent) says in a tip what was dropped.
class Cp1251Validator final : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};

// Tells in a tip below the field which characters were dropped because code page 1251 has no
// place for them: one by itself, several by their number.
void showCp1251Refusal(QWidget *field, const QString &refused);
