#include "BankReport.h"

#include <charconv>

using namespace Qt::StringLiterals;

QStringList BankReport::lines() const
{
    QStringList result;
    if (refused())
        result.append(u"Импорт невозможен: "_s + refusal);
    else
        result.append(u"Взято вопросов: %1, пропущено: %2"_s.arg(taken).arg(skipped.size()));
    for (const BankEntry &entry : skipped)
        result.append(u"Пропущен вопрос (%1): %2"_s.arg(entry.place, entry.text));
    for (const BankEntry &entry : notes)
        result.append(u"Замечание (%1): %2"_s.arg(entry.place, entry.text));
    return result;
}

QString linePlace(int line)
{
    // Made for every question read: the digits are written without a locale.
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof digits, line);
    QString place = u"строка "_s;
    place.append(QLatin1StringView(digits, written.ptr));
    return place;
}
