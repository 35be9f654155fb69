#pragma once

#include <QString>

#include <optional>

// The display texts of the typed grid columns. A function that gives no text could not convert
// its value; the cell then shows the value as plain text.
namespace CellFormat {

// Rounded to the nearest whole number, a half to the even one.
std::optional<QString> wholeNumber(double value);

// The text before its first line break.
QString firstLine(const QString &text);

// The template with its first '#' replaced by the count.
QString checkedCount(const QString &format, int checked);

} // namespace CellFormat
