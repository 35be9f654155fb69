/*
 * Turns points into a percentage without trailing zeros: 1 of 8 gives "12.5", a best of 0 gives
 * "0".
 */
#include "BankWeights.h"

#include <QLocale>

QString percentText(qint32 points, qint32 best)
{
    const double percent = best > 0 ? 100.0 * points / best : 0;
    QString text = QLocale::c().toString(percent, 'f', 5);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}
