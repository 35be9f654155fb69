#pragma once

#include <QChar>
#include <QString>

// One field of a CSV row for a spreadsheet. A field holding the separator, a quote or a line break
// is quoted with its quotes doubled. A field that begins with "=", "+", "-", "@", a tab or a carriage
// return would be run as a formula by the spreadsheet: names in the files come from student
// computers, so such a field gets a leading apostrophe, which shows it as text, and is quoted.
QString csvField(const QString &text, QChar separator);
