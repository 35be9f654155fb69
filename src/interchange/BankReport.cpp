#include "BankReport.h"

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
    return u"строка "_s + QString::number(line);
}
