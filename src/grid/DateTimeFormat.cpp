/*
 * Cuts a format string into tokens once, in the constructor, then walks that list for each number
 * it writes. The result of parse() decides the route: true lets format() write the digits itself,
 * false sends the untouched format string to QLocale. Both routes start from the QDateTime of
 * CellValue::dateTimeFromNumber, so a number it refuses gives no text on either.
 */
#include "DateTimeFormat.h"

#include "CellValue.h"

namespace {

// The division yields the last digit first, so the digits wait in a buffer and go out backwards.
// The width is a minimum: 7 at width 2 gives "07", 123 gives "123". Zero still writes one digit.
// The number must not be negative, since its remainders would fall below '0'.
void appendNumber(QString &text, int number, int width)
{
    char digits[12];
    int length = 0;
    do {
        digits[length++] = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    for (int pad = length; pad < width; ++pad)
        text += u'0';
    while (length > 0)
        text += QLatin1Char(digits[--length]);
}

} // namespace

DateTimeFormat::DateTimeFormat(const QString &format) : m_format(format)
{
    m_direct = parse();
}

// Splits the format into numeric fields and literal text; false when it holds anything else.
bool DateTimeFormat::parse()
{
    auto appendLiteral = [this](QChar c) {
        // Neighbouring literal characters share one token: "dd.MM" becomes Day, ".", Month.
        if (m_tokens.isEmpty() || m_tokens.last().field != Field::Literal)
            m_tokens.append({ Field::Literal, 0, {} });
        m_tokens.last().literal += c;
    };
    const qsizetype size = m_format.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = m_format[i];
        if (c == u'\'') {
            if (i + 1 < size && m_format[i + 1] == u'\'') {
                appendLiteral(c);
                i += 2;
                continue;
            }
            // Quoted text, where '' stands for one quote.
            for (++i; i < size; ++i) {
                if (m_format[i] != u'\'')
                    appendLiteral(m_format[i]);
                else if (i + 1 < size && m_format[i + 1] == u'\'')
                    appendLiteral(m_format[++i]);
                else
                    break;
            }
            // Steps over the closing quote; without one, the quoted text ran to the end of the
            // format and the outer loop ends too.
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < size && m_format[i + run] == c)
            ++run;
        Field field = Field::Literal;
        int maximum = 2;
        switch (c.unicode()) {
        case 'd':
            field = Field::Day;
            break;
        case 'M':
            field = Field::Month;
            break;
        case 'y':
            field = Field::Year;
            maximum = 4;
            break;
        case 'h':
        case 'H':
            field = Field::Hour;
            break;
        case 'm':
            field = Field::Minute;
            break;
        case 's':
            field = Field::Second;
            break;
        case 'z':
            field = Field::Millisecond;
            maximum = 3;
            break;
        // An AM/PM mark would also turn h into a 12-hour clock, so one such letter hands over the
        // whole format; the tokens gathered so far stay unread.
        case 'a':
        case 'A':
        case 't':
            return false;
        default:
            break;
        }
        if (field == Field::Literal) {
            appendLiteral(c);
            ++i;
            continue;
        }
        // "MM" is a number, but "MMM" is a month's name and a lone "z" is not three padded digits;
        // such runs go to QLocale.
        const bool numeric = field == Field::Year ? run == 2 || run == 4
            : field == Field::Millisecond         ? run == 3
                                                  : run <= 2;
        if (!numeric || run > maximum)
            return false;
        m_tokens.append({ field, int(run), {} });
        i += run;
    }
    return true;
}

std::optional<QString> DateTimeFormat::format(double dateTime, const QLocale &locale) const
{
    const std::optional<QDateTime> moment = CellValue::dateTimeFromNumber(dateTime);
    if (!moment)
        return std::nullopt;
    if (!m_direct)
        return locale.toString(*moment, m_format);

    const QDate date = moment->date();
    const QTime time = moment->time();
    QString text;
    text.reserve(m_format.size() + 8);
    for (const Token &token : m_tokens) {
        switch (token.field) {
        case Field::Literal:
            text += token.literal;
            break;
        case Field::Day:
            appendNumber(text, date.day(), token.width);
            break;
        case Field::Month:
            appendNumber(text, date.month(), token.width);
            break;
        case Field::Year:
            // 2005 at width 2 leaves 5, which the padding turns into "05".
            appendNumber(text, token.width == 2 ? date.year() % 100 : date.year(), token.width);
            break;
        case Field::Hour:
            appendNumber(text, time.hour(), token.width);
            break;
        case Field::Minute:
            appendNumber(text, time.minute(), token.width);
            break;
        case Field::Second:
            appendNumber(text, time.second(), token.width);
            break;
        case Field::Millisecond:
            appendNumber(text, time.msec(), token.width);
            break;
        }
    }
    return text;
}
