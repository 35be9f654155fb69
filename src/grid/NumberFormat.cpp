/*
 * Parses a format string once into sections of tokens, then writes numbers through them. The
 * constructor cuts the string at its semicolons and turns each piece into tokens and digit counts;
 * format() picks a section by the value's sign and hands write() the magnitude. Rounding works on
 * decimal digits held as text, so write() only pads, trims, groups and places the digits it gets.
 */
#include "NumberFormat.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// A semicolon inside quotes does not split. The result has at least one section, even for an empty
// format, and format() relies on that when it falls back to the first one.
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
    // An unclosed quote lasts to the end, so the rest of the format, semicolons included, lands in
    // this last section.
    sections.append(format.sliced(start));
    return sections;
}

// The decimal digits of a non-negative value rounded half away from zero to `decimals` places,
// taken from its 15 significant digits so that 2.675 rounds as written, to 2.68. The integer
// digits come without leading zeros (none for zero), the fraction with exactly `decimals` digits.
struct Digits
{
    std::string integer;
    std::string fraction;
};

Digits roundedDigits(double value, int decimals)
{
    char scientific[32]; // d.dddddddddddddde±xxx
    // Precision 14 gives one digit, the point and 14 more digits, so the "e" stands at index 16
    // and the exponent's sign at 17.
    const auto end
        = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific, 14)
              .ptr;
    char mantissa[15];
    mantissa[0] = scientific[0];
    std::copy(scientific + 2, scientific + 16, mantissa + 1);
    int exponent = 0;
    const char *exponentStart = scientific + 17;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over.
    std::from_chars(*exponentStart == '+' ? exponentStart + 1 : exponentStart, end, exponent);

    const int integerLength = std::max(exponent, 0) + 1;
    std::string digits(std::size_t(integerLength + decimals), '0');
    for (int i = 0; i < int(digits.size()); ++i) {
        // Index in the mantissa of the digit for place i; outside 0 to 14 the place keeps its "0".
        // For 0.05 with one decimal the exponent is -2, both places fall before the mantissa and
        // the digits stay "00".
        const int source = exponent - (integerLength - 1 - i);
        if (source >= 0 && source < 15)
            digits[std::size_t(i)] = mantissa[source];
    }
    const int roundingDigit = exponent + decimals + 1;
    // The first dropped digit decides. For 0.05 with one decimal it is mantissa[0], a "5", and
    // "00" becomes "01". A negative index means the value is less than a tenth of the last place,
    // so nothing is rounded up.
    if (roundingDigit >= 0 && roundingDigit < 15 && mantissa[roundingDigit] >= '5') {
        int i = int(digits.size()) - 1;
        for (; i >= 0 && digits[std::size_t(i)] == '9'; --i)
            digits[std::size_t(i)] = '0';
        if (i >= 0)
            ++digits[std::size_t(i)];
        else
            digits.insert(digits.begin(), '1');
    }

    // Measured after the carry, so that a new leading 1 goes to the integer part: 9.99 with one
    // decimal runs "99", "00", "100" and splits into "10" and "0".
    const std::size_t integerEnd = digits.size() - std::size_t(decimals);
    const std::size_t firstSignificant = std::min(digits.find_first_not_of('0'), integerEnd);
    return { digits.substr(firstSignificant, integerEnd - firstSignificant), digits.substr(integerEnd) };
}

} // namespace

NumberFormat::NumberFormat(QStringView format)
{
    for (QStringView section : splitSections(format))
        m_sections.append(parseSection(section));
}

NumberFormat::Section NumberFormat::parseSection(QStringView text)
{
    Section section;
    section.empty = text.isEmpty();
    bool afterPoint = false;
    auto appendLiteral = [&](QStringView literal) {
        if (!section.tokens.isEmpty() && section.tokens.last().part == Token::Part::Literal)
            section.tokens.last().literal += literal;
        else
            section.tokens.append({ Token::Part::Literal, literal.toString() });
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            // An unclosed quote takes the rest of the section as literal text.
            const qsizetype close = text.indexOf(c, i + 1);
            const qsizetype stop = close < 0 ? text.size() : close;
            appendLiteral(text.sliced(i + 1, stop - i - 1));
            i = stop;
        } else if (c == u'0' || c == u'#') {
            const bool required = c == u'0';
            if (afterPoint) {
                section.tokens.append({ Token::Part::Fraction, {} });
                ++section.fractionDigits;
                if (required)
                    section.requiredFractionDigits = section.fractionDigits;
            } else {
                section.tokens.append({ Token::Part::Digit, {} });
                ++section.integerDigits;
                // After the first "0" a "#" is required as well: "0##" pads to three digits, "##0"
                // to one.
                if (required || section.requiredIntegerDigits > 0)
                    ++section.requiredIntegerDigits;
            }
        } else if (c == u'.') {
            if (!afterPoint)
                section.tokens.append({ Token::Part::Point, {} });
            afterPoint = true;
        } else if (c == u',') {
            section.grouping = section.grouping || !afterPoint;
        } else {
            appendLiteral(text.sliced(i, 1));
        }
    }
    return section;
}

std::optional<QString> NumberFormat::format(double value, const QLocale &locale) const
{
    if (!std::isfinite(value))
        return std::nullopt;
    // The section is chosen before rounding, so -0.001 under "0.00;(0.00)" gives "(0.00)". An
    // empty negative section falls back to the first one, with a minus sign.
    if (value < 0 && m_sections.size() > 1 && !m_sections[1].empty)
        return write(m_sections[1], false, -value, locale); // the negative section writes its own sign
    if (value == 0 && m_sections.size() > 2 && !m_sections[2].empty)
        return write(m_sections[2], false, 0, locale);
    return write(m_sections.first(), value < 0, std::fabs(value), locale);
}

QString NumberFormat::write(const Section &section, bool minus, double magnitude, const QLocale &locale)
{
    const Digits digits = roundedDigits(magnitude, section.fractionDigits);
    std::string integer = digits.integer;
    if (int(integer.size()) < section.requiredIntegerDigits)
        integer.insert(0, std::size_t(section.requiredIntegerDigits) - integer.size(), '0');
    std::string_view fraction = digits.fraction;
    // Only zeros past the last required place go: under "0.0##" 2.5 keeps "5", and 2 keeps "0".
    while (int(fraction.size()) > section.requiredFractionDigits && fraction.back() == '0')
        fraction.remove_suffix(1);
    // Tested on the rounded digits before padding, so that -0.001 under "0.00" reads "0.00" and
    // not "-0.00".
    const bool zero = digits.integer.empty() && digits.fraction.find_first_not_of('0') == std::string::npos;
    const QString groupSeparator = section.grouping ? locale.groupSeparator() : QString();

    QString text;
    text.reserve(qsizetype(integer.size() + fraction.size()) * 2 + 16);
    if (minus && !zero)
        text += u'-';
    const int length = int(integer.size());
    // The digit that stands `position` places left of the decimal point, with its group separator.
    auto appendDigit = [&](int position) {
        text += QLatin1Char(integer[std::size_t(length - 1 - position)]);
        // The separator follows the digits at positions 3, 6 and so on, and no separator follows
        // the last digit.
        if (section.grouping && position > 0 && position % 3 == 0)
            text += groupSeparator;
    };
    int digitToken = 0;
    std::size_t fractionToken = 0;
    for (const Token &token : section.tokens) {
        switch (token.part) {
        case Token::Part::Literal:
            text += token.literal;
            break;
        case Token::Part::Digit: {
            // The first placeholder takes every digit that has no placeholder of its own.
            const int position = section.integerDigits - 1 - digitToken;
            if (digitToken == 0) {
                // With 12345 under "00-00" the first placeholder writes "123", the others "4" and
                // "5", giving "123-45". With fewer digits than placeholders the loop writes
                // nothing here.
                for (int p = length - 1; p >= position; --p)
                    appendDigit(p);
            } else if (position < length) {
                appendDigit(position);
            }
            ++digitToken;
            break;
        }
        case Token::Part::Point:
            // A format such as ".00" has no placeholder for the integer digits, so they are
            // written here: 12.5 gives "12.50".
            if (section.integerDigits == 0) {
                for (int p = length - 1; p >= 0; --p)
                    appendDigit(p);
            }
            if (!fraction.empty())
                text += locale.decimalPoint();
            break;
        case Token::Part::Fraction:
            if (fractionToken < fraction.size())
                text += QLatin1Char(fraction[fractionToken]);
            ++fractionToken;
            break;
        }
    }
    return text;
}
