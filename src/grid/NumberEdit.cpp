#include "NumberEdit.h"

#include "CellFormat.h"
#include "NumberValidator.h"

#include <QEvent>
#include <QToolTip>

#include <limits>

using namespace Qt::StringLiterals;

NumberEdit::NumberEdit(int decimals, QWidget *parent)
    : QLineEdit(parent),
      m_validator(new NumberValidator(decimals, this)),
      m_format(u"0."_s + QString(decimals, u'0'))
{
    m_validator->setLocale(locale());
    setValidator(m_validator);
    setFrame(false);
    connect(this, &QLineEdit::inputRejected, this, &NumberEdit::showHint);
    connect(this, &QLineEdit::textEdited, this, &NumberEdit::keepInRange);
}

void NumberEdit::showHint()
{
    QToolTip::showText(mapToGlobal(QPoint(0, height())), hint(), this);
}

void NumberEdit::keepInRange()
{
    // A number past a bound becomes the bound, which the box shows: cutting off the digit typed
    // last would leave a number far from the one meant.
    const std::optional<double> number = m_validator->number(text());
    if (!number)
        return;
    if (*number > m_validator->top() && *number >= 0)
        setValue(m_validator->top());
    else if (*number < m_validator->bottom() && *number <= 0)
        setValue(m_validator->bottom());
    else
        return;
    showHint();
}

double NumberEdit::value() const
{
    const std::optional<double> number = m_validator->number(text());
    return number ? qBound(m_validator->bottom(), *number, m_validator->top()) : 0;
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
    m_validator->setRange(minimum, maximum);
}

QString NumberEdit::hint() const
{
    QString text = decimals() == 0 ? u"Целое число"_s : u"Число"_s;
    const double bottom = m_validator->bottom();
    const double top = m_validator->top();
    if (bottom > -std::numeric_limits<double>::max() && top < std::numeric_limits<double>::max()) {
        const QLocale plain = QLocale::c();
        text += u" от %1 до %2"_s.arg(plain.toString(bottom, 'g', 15), plain.toString(top, 'g', 15));
    }
    if (decimals() > 0)
        text += u", не больше %1 знаков после запятой"_s.arg(decimals());
    return text;
}

void NumberEdit::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        m_validator->setLocale(locale());
    QLineEdit::changeEvent(event);
}
