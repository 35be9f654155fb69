#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// A number format, parsed once and written many times: "0" a digit, "#" a digit shown only when
// it counts, "," anywhere before the decimal point groups thousands, "." the decimal point, ';'
// between the sections for positive, negative and zero values, text in quotes and any other
// character literal. The last digit shown is rounded half away from zero; the decimal point and
// the group separator come from the locale.
class NumberFormat
{
public:
    explicit NumberFormat(QStringView format = {});

    // No text for a value that is not a finite number.
    std::optional<QString> format(double value, const QLocale &locale) const;

private:
    struct Token
    {
        enum class Part { Literal, Digit, Point, Fraction } part;
        QString literal;
    };
    struct Section
    {
        QList<Token> tokens;
        bool empty = true;
        bool grouping = false;
        int integerDigits = 0; // placeholders before the point
        int requiredIntegerDigits = 0; // from the first "0" before the point on
        int fractionDigits = 0;
        int requiredFractionDigits = 0; // up to the last "0" after the point
    };

    static Section parseSection(QStringView section);
    static QString write(const Section &section, bool minus, double magnitude, const QLocale &locale);

    QList<Section> m_sections;
};
