#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// The display texts of the typed grid columns. A function that gives no text could not convert
// its value; the cell then shows the value as plain text.
namespace CellFormat {

// Rounded to the nearest whole number, a half to the even one.
std::optional<QString> wholeNumber(double value);

// The number format language: "0" a digit, "#" a digit shown only when it counts, "," anywhere
// before the decimal point groups thousands, "." the decimal point, ';' between the sections for
// positive, negative and zero values, text in quotes and any other character literal. The last
// digit shown is rounded half away from zero; separators come from the locale.
std::optional<QString> formatNumber(double value, QStringView format, const QLocale &locale);

// A date-time number written with a QDateTime format ("dd.MM.yy").
std::optional<QString> dateText(double dateTime, QStringView format, const QLocale &locale);

// The text before its first line break.
QString firstLine(const QString &text);

// The template with its first '#' replaced by the count.
QString checkedCount(const QString &format, int checked);

} // namespace CellFormat
