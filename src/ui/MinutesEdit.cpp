/*
 * Refuses anything but digits during typing and leaves an empty or too large entry pending until
 * fixup() replaces it.
 */
#include "MinutesEdit.h"

MinutesEdit::MinutesEdit(int maximum, QWidget *parent) : QSpinBox(parent)
{
    setRange(0, maximum);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setAlignment(Qt::AlignRight);
}

QValidator::State MinutesEdit::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return QValidator::Intermediate;
    for (const QChar character : std::as_const(input)) {
        if (character < u'0' || character > u'9')
            return QValidator::Invalid;
    }
    bool ok = false;
    const qlonglong minutes = input.toLongLong(&ok);
    // Intermediate keeps the keystroke where Invalid would reject it: with a maximum of 90, a
    // typed 100 stays until fixup() makes it 90.
    return ok && minutes <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

void MinutesEdit::fixup(QString &input) const
{
    bool ok = false;
    const qlonglong minutes = input.toLongLong(&ok);
    // Digits too long for 64 bits fail to convert and count as above the maximum.
    input = QString::number(input.isEmpty() ? 0 : !ok || minutes > maximum() ? maximum() : minutes);
}
