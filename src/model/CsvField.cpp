/*
 * Writes a text as one CSV field, leaving it untouched unless it needs quoting or could start a
 * formula.
 */
#include "CsvField.h"

using namespace Qt::StringLiterals;

namespace {

bool looksLikeFormula(const QString &text)
{
    static const QString starters = u"=+-@\t\r"_s;
    return !text.isEmpty() && starters.contains(text.front());
}

} // namespace

QString csvField(const QString &text, QChar separator)
{
    const bool formula = looksLikeFormula(text);
    if (!formula && !text.contains(separator) && !text.contains(u'"') && !text.contains(u'\n')
        && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', u"\"\""_s);
    // For example, -5 becomes "'-5" and a"b becomes "a""b".
    return (formula ? u"\"'"_s : u"\""_s) + quoted + u'"';
}
