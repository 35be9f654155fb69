#pragma once

#include <QObject>

// Keeps Alt combinations out of text fields: an Alt combination that is no mnemonic and no shortcut
// types nothing (Qt would type the letter of Alt+T into a line edit on the Latin layout, as if Alt
// were not held). Mnemonics and shortcuts are untouched: they take the key before the field does.
// Installed once on the application object, so that every window of the program has it.
class AltLetterFilter final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
