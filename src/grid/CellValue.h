#pragma once

#include <QDateTime>
#include <QLocale>
#include <QVariant>

#include <optional>

// A grid cell's value is a QVariant that tells three states apart: empty (nothing assigned, an
// invalid QVariant), null (an explicit "no value", a QVariant holding nullptr), and a number, a
// date-time number or a string.
namespace CellValue {

QVariant null();
bool isNull(const QVariant &value);
inline bool isEmpty(const QVariant &value)
{
    return !value.isValid();
}

// The value as a number: numbers as they are, strings read with the locale's separators.
std::optional<double> toNumber(const QVariant &value, const QLocale &locale);
// The value as the text a text cell shows: numbers with the locale's decimal point.
QString toText(const QVariant &value, const QLocale &locale);

// Date-time numbers count whole days since 30 December 1899, the time of day as the fraction.
std::optional<QDateTime> dateTimeFromNumber(double number);
double numberFromDate(QDate date);

} // namespace CellValue
