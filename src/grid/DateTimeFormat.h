#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// A date-time format of QDateTime's language ("dd.MM.yy"), parsed once and written many times.
// Formats made of numeric fields and literals only are written directly; any other (names of
// days and months, AM/PM, time zones) goes through QLocale.
class DateTimeFormat
{
public:
    explicit DateTimeFormat(const QString &format = {});

    // Writes a date-time number (days since 30 December 1899); no text outside the years 1 to 9999.
    std::optional<QString> format(double dateTime, const QLocale &locale) const;

private:
    enum class Field : quint8 { Literal, Day, Month, Year, Hour, Minute, Second, Millisecond };
    struct Token
    {
        Field field;
        int width; // digits, 1 meaning "no leading zero"
        QString literal;
    };

    bool parse();

    QString m_format;
    QList<Token> m_tokens;
    bool m_direct = false;
};
