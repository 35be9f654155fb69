/*
 * Stateless conversions from a cell's value to its display text, callable in any order.
 */
#include "CellFormat.h"

#include <cmath>

namespace CellFormat {

std::optional<QString> wholeNumber(double value)
{
    const double rounded = std::nearbyint(value); // the default rounding mode: half to even
    // qint64 ends near 9.22e18 and casting a larger double is undefined; NaN and the infinities
    // pass through nearbyint and stop here too.
    if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18)
        return std::nullopt;
    return QString::number(qint64(rounded));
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
