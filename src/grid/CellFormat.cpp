#include "CellFormat.h"

#include "CellValue.h"

#include <QList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace CellFormat {

namespace {

// One section of a number format, split into its literal texts and placeholders.
struct NumberPattern
{
    enum class Part { Literal, Digit, Point, Fraction };
    struct Token
    {
        Part part;
        QString literal;
        bool required = false; // "0" rather than "#"
    };
    QList<Token> tokens;
    bool grouping = false;
    int integerDigits = 0;        // placeholders before the point
    int requiredIntegerDigits = 0; // from the first "0" before the point on
    int fractionDigits = 0;
    int requiredFractionDigits = 0; // up to the last "0" after the point
};

QList<QStringView> splitSections(QStringView format)
{
    QList<QStringView> sections;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.append(format.sliced(start, i - start));
            start = i + 1;
        }
    }
    sections.append(format.sliced(start));
    return sections;
}

NumberPattern parseSection(QStringView section)
{
    NumberPattern pattern;
    bool afterPoint = false;
    auto appendLiteral = [&](QStringView text) {
        if (!pattern.tokens.isEmpty() && pattern.tokens.last().part == NumberPattern::Part::Literal)
            pattern.tokens.last().literal += text;
        else
            pattern.tokens.append({NumberPattern::Part::Literal, text.toString()});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            appendLiteral(section.sliced(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'0' || c == u'#') {
            const bool required = c == u'0';
            if (afterPoint) {
                pattern.tokens.append({NumberPattern::Part::Fraction, {}, required});
                ++pattern.fractionDigits;
                if (required)
                    pattern.requiredFractionDigits = pattern.fractionDigits;
            } else {
                pattern.tokens.append({NumberPattern::Part::Digit, {}, required});
                ++pattern.integerDigits;
                if (required || pattern.requiredIntegerDigits > 0)
                    ++pattern.requiredIntegerDigits;
            }
        } else if (c == u'.') {
            if (!afterPoint)
                pattern.tokens.append({NumberPattern::Part::Point, {}});
            afterPoint = true;
        } else if (c == u',') {
            pattern.grouping = pattern.grouping || !afterPoint;
        } else {
            appendLiteral(section.sliced(i, 1));
        }
    }
    return pattern;
}

// The decimal digits of a non-negative value rounded half away from zero to `decimals` places,
// taken from its 15 significant digits so that 2.675 rounds as written, to 2.68.
struct Digits
{
    QString integer; // no leading zeros; empty for zero
    QString fraction; // exactly `decimals` digits
};

Digits roundedDigits(double value, int decimals)
{
    const QString scientific = QString::number(value, 'e', 14); // d.dddddddddddddde±xx
    const QString mantissa = scientific.left(1) + scientific.mid(2, 14);
    const int exponent = scientific.mid(scientific.indexOf(u'e') + 1).toInt();

    const int integerLength = qMax(exponent, 0) + 1;
    QString digits(integerLength + decimals, u'0');
    for (int i = 0; i < digits.size(); ++i) {
        const int source = exponent - (integerLength - 1 - i);
        if (source >= 0 && source < mantissa.size())
            digits[i] = mantissa[source];
    }
    const int roundingDigit = exponent + decimals + 1;
    if (roundingDigit >= 0 && roundingDigit < mantissa.size() && mantissa[roundingDigit] >= u'5') {
        int i = digits.size() - 1;
        for (; i >= 0 && digits[i] == u'9'; --i)
            digits[i] = u'0';
        if (i >= 0)
            digits[i] = QChar(digits[i].unicode() + 1);
        else
            digits.prepend(u'1');
    }

    Digits result;
    result.fraction = digits.right(decimals);
    result.integer = digits.left(digits.size() - decimals);
    qsizetype leadingZeros = 0;
    while (leadingZeros < result.integer.size() && result.integer[leadingZeros] == u'0')
        ++leadingZeros;
    result.integer.remove(0, leadingZeros);
    return result;
}

} // namespace

std::optional<QString> wholeNumber(double value)
{
    const double rounded = std::nearbyint(value); // the default rounding mode: half to even
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18)
        return std::nullopt;
    return QString::number(qint64(rounded));
}

std::optional<QString> formatNumber(double value, QStringView format, const QLocale &locale)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const QList<QStringView> sections = splitSections(format);
    QStringView section = sections.first();
    bool minus = value < 0;
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        minus = false; // the negative section writes its own sign
    } else if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    const NumberPattern pattern = parseSection(section);
    const Digits digits = roundedDigits(std::fabs(value), pattern.fractionDigits);

    QString integer = digits.integer;
    if (integer.size() < pattern.requiredIntegerDigits)
        integer.prepend(QString(pattern.requiredIntegerDigits - integer.size(), u'0'));
    QString fraction = digits.fraction;
    while (fraction.size() > pattern.requiredFractionDigits && fraction.endsWith(u'0'))
        fraction.chop(1);
    minus = minus && (!digits.integer.isEmpty() || digits.fraction.count(u'0') != digits.fraction.size());

    QString text;
    if (minus)
        text += u'-';
    const qsizetype length = integer.size();
    // The digit that stands `position` places left of the decimal point, with its group separator.
    auto appendDigit = [&](qsizetype position) {
        text += integer[length - 1 - position];
        if (pattern.grouping && position > 0 && position % 3 == 0)
            text += locale.groupSeparator();
    };
    auto appendAllDigits = [&] {
        for (qsizetype position = length - 1; position >= 0; --position)
            appendDigit(position);
    };
    int digitToken = 0;
    int fractionToken = 0;
    for (const NumberPattern::Token &token : pattern.tokens) {
        switch (token.part) {
        case NumberPattern::Part::Literal:
            text += token.literal;
            break;
        case NumberPattern::Part::Digit: {
            // The first placeholder takes every digit that has no placeholder of its own.
            const qsizetype position = pattern.integerDigits - 1 - digitToken;
            if (digitToken == 0) {
                for (qsizetype p = length - 1; p >= position; --p)
                    appendDigit(p);
            } else if (position < length) {
                appendDigit(position);
            }
            ++digitToken;
            break;
        }
        case NumberPattern::Part::Point:
            if (pattern.integerDigits == 0)
                appendAllDigits();
            if (!fraction.isEmpty())
                text += locale.decimalPoint();
            break;
        case NumberPattern::Part::Fraction:
            if (fractionToken < fraction.size())
                text += fraction[fractionToken];
            ++fractionToken;
            break;
        }
    }
    return text;
}

std::optional<QString> dateText(double dateTime, QStringView format, const QLocale &locale)
{
    const std::optional<QDateTime> moment = CellValue::dateTimeFromNumber(dateTime);
    if (!moment)
        return std::nullopt;
    return locale.toString(*moment, format);
}

QString firstLine(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n')
            return text.left(i);
    }
    return text;
}

QString checkedCount(const QString &format, int checked)
{
    QString text = format;
    const qsizetype mark = text.indexOf(u'#');
    if (mark >= 0)
        text.replace(mark, 1, QString::number(checked));
    return text;
}

} // namespace CellFormat
