#include "NumberEdit.h"

#include "CellFormat.h"

#include <QDoubleValidator>
#include <QEvent>

using namespace Qt::StringLiterals;

NumberEdit::NumberEdit(int decimals, QWidget *parent)
    : QLineEdit(parent), m_validator(new QDoubleValidator(this)), m_format(u"0."_s + QString(decimals, u'0'))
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
    // Rounded as the grid's cells round: whole numbers a half to the even one, decimals a half
    // away from zero, so the box opens on the number the cell shows.
    std::optional<QString> text
        = decimals() == 0 ? CellFormat::wholeNumber(value) : m_format.format(value, locale());
    setText(text ? *text : QString());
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
