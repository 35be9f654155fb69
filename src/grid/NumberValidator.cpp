/*
 * Checks what is typed into a number box and converts it to a double. validate() first goes
 * through the characters, rewriting the separator in place, then has number() parse the result and
 * compares it with the range.
 */
#include "NumberValidator.h"

#include <charconv>
#include <limits>

namespace {

constexpr int maxSignificantDigits = 15;

} // namespace

NumberValidator::NumberValidator(int decimals, QObject *parent)
    : QValidator(parent),
      m_decimals(decimals),
      m_bottom(-std::numeric_limits<double>::max()),
      m_top(std::numeric_limits<double>::max())
{
}

void NumberValidator::setRange(double bottom, double top)
{
    m_bottom = bottom;
    m_top = top;
    Q_EMIT changed();
}

QChar NumberValidator::decimalSeparator() const
{
    // A decimal point of more than one character falls back to a full stop, since validate()
    // replaces one character with one and so leaves the cursor position valid.
    const QString point = locale().decimalPoint();
    return point.size() == 1 ? point[0] : QChar(u'.');
}

QValidator::State NumberValidator::validate(QString &input, int &) const
{
    const QChar separator = decimalSeparator();
    bool afterPoint = false;
    int digits = 0;
    int fractionDigits = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c >= u'0' && c <= u'9') {
            // Zeros after the separator do count: "007" has one digit, "0.05" two.
            if (digits > 0 || c != u'0' || afterPoint)
                ++digits; // leading zeros are not kept
            if (afterPoint)
                ++fractionDigits;
        } else if (c == u'-' && i == 0 && m_bottom < 0) {
            continue;
        } else if ((c == u'.' || c == u',' || c == separator) && !afterPoint && m_decimals > 0) {
            afterPoint = true;
            input[i] = separator;
        } else {
            return Invalid;
        }
    }
    if (fractionDigits > m_decimals || digits > maxSignificantDigits)
        return Invalid;
    const std::optional<double> value = number(input);
    // An empty text, a lone sign and a number out of range must stay Intermediate: Invalid would
    // make the line edit refuse the key, and NumberEdit could not move the number to its bound.
    return value && *value >= m_bottom && *value <= m_top ? Acceptable : Intermediate;
}

std::optional<double> NumberValidator::number(const QString &text) const
{
    QString plain = text;
    plain.replace(decimalSeparator(), u'.');
    const QByteArray latin = plain.toLatin1();
    double value = 0;
    // from_chars ignores the locale, hence the full stop put in above. Text left over after the
    // number counts as a failure.
    const auto [end, error] = std::from_chars(latin.constBegin(), latin.constEnd(), value);
    if (error != std::errc() || end != latin.constEnd())
        return std::nullopt;
    return value;
}
