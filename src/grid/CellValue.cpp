#include "CellValue.h"

#include <cmath>

namespace CellValue {

namespace {

constexpr qint64 millisecondsPerDay = qint64(24) * 60 * 60 * 1000;

QDate dateTimeOrigin()
{
    return QDate(1899, 12, 30);
}

bool isFloatingPoint(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::Float;
}

} // namespace

QVariant null()
{
    return QVariant::fromValue(nullptr);
}

bool isNull(const QVariant &value)
{
    return value.typeId() == QMetaType::Nullptr;
}

std::optional<double> toNumber(const QVariant &value, const QLocale &locale)
{
    bool ok = false;
    const double number
        = value.typeId() == QMetaType::QString ? locale.toDouble(value.toString(), &ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

QString toText(const QVariant &value, const QLocale &locale)
{
    if (!isFloatingPoint(value))
        return value.toString();
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value.toDouble(), 'g', 15);
}

std::optional<QDateTime> dateTimeFromNumber(double number)
{
    // Years 1 to 9999, the range a date-time number is defined for.
    if (!std::isfinite(number) || number < -693593.0 || number >= 2958466.0)
        return std::nullopt;
    const double days = std::trunc(number);
    // Before the origin the fraction still counts forward from midnight, so -1.25 is 29 December, 6:00.
    const qint64 milliseconds
        = qMin(qint64(std::llround(std::fabs(number - days) * millisecondsPerDay)), millisecondsPerDay - 1);
    // A clock time of no time zone: UTC needs no look-up of the local zone's rules.
    return QDateTime(
        dateTimeOrigin().addDays(qint64(days)), QTime::fromMSecsSinceStartOfDay(int(milliseconds)), Qt::UTC);
}

double numberFromDate(QDate date)
{
    return double(dateTimeOrigin().daysTo(date));
}

} // namespace CellValue
