#include "NumberEdit.h"

#include <QDoubleValidator>
#include <QEvent>

NumberEdit::NumberEdit(int decimals, QWidget *parent)
    : QLineEdit(parent), m_validator(new QDoubleValidator(this))
{
    m_validator->setDecimals(decimals);
    m_validator->setNotation(QDoubleValidator::StandardNotation);
    m_validator->setLocale(locale());
    setValidator(m_validator);
    setFrame(false);
}

double NumberEdit::value() const
{
    bool ok = false;
    const double number = locale().toDouble(text(), &ok);
    if (!ok)
        return 0;
    return qBound(m_validator->bottom(), number, m_validator->top());
}

void NumberEdit::setValue(double value)
{
    QLocale plain = locale();
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    setText(plain.toString(value, 'f', decimals()));
}

int NumberEdit::decimals() const
{
    return m_validator->decimals();
}

void NumberEdit::setRange(double minimum, double maximum)
{
    m_validator->setRange(minimum, maximum, decimals());
}

void NumberEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        m_validator->setLocale(locale());
    QLineEdit::changeEvent(event);
}
