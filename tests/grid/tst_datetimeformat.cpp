/*
 * Checks that day numbers turn into the text a date format asks for. One table states the expected
 * text outright, a second takes it from QLocale::toString for the same moment, and a last test
 * covers numbers that have no text. Dates become numbers through CellValue::numberFromDate, with
 * the time added as a fraction of a day.
 */
#include "CellValue.h"
#include "DateTimeFormat.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_DateTimeFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesDateTimeNumbers_data();
    void writesDateTimeNumbers();
    void writesAsQLocaleDoes_data();
    void writesAsQLocaleDoes();
    void noTextOutsideTheYears();
};

void tst_DateTimeFormat::writesDateTimeNumbers_data()
{
    QTest::addColumn<double>("dateTime");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const double firstOfMarch2024 = CellValue::numberFromDate(QDate(2024, 3, 1));
    QTest::newRow("default format") << firstOfMarch2024 << u"dd.MM.yy"_s << u"01.03.24"_s;
    QTest::newRow("time is the fraction")
        << firstOfMarch2024 + 0.75 << u"dd.MM.yyyy hh:mm"_s << u"01.03.2024 18:00"_s;
    QTest::newRow("origin") << 0.0 << u"dd.MM.yyyy"_s << u"30.12.1899"_s;
    // The sign belongs to the days alone: -1.25 is one day back, 29 December, plus a quarter of a
    // day, 06:00. Flooring to -2 would give 28 December 18:00.
    QTest::newRow("before the origin") << -1.25 << u"dd.MM.yyyy hh:mm"_s << u"29.12.1899 06:00"_s;
}

void tst_DateTimeFormat::writesDateTimeNumbers()
{
    QFETCH(double, dateTime);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(DateTimeFormat(format).format(dateTime, QLocale::c()), expected);
}

void tst_DateTimeFormat::writesAsQLocaleDoes_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("short") << u"d.M.yy"_s;
    QTest::newRow("long numbers") << u"dd/MM/yyyy HH:mm:ss.zzz"_s;
    QTest::newRow("quoted") << u"'день' d, 'o''clock' h"_s;
    QTest::newRow("lone quotes") << u"dd''MM"_s;
    QTest::newRow("other letters") << u"dd.MM.yy г."_s;
    QTest::newRow("names") << u"dddd, d MMMM yyyy"_s;
    QTest::newRow("twelve hours") << u"h:mm AP"_s;
    QTest::newRow("odd year") << u"yyy"_s;
}

void tst_DateTimeFormat::writesAsQLocaleDoes()
{
    QFETCH(QString, format);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QDateTime moment(QDate(2024, 3, 1), QTime(7, 5, 9, 40), Qt::UTC);
    // 07:05:09.040 is 25509040 ms, about 0.29524 of a day; the format with zzz needs it back exact
    // to the millisecond.
    const double number
        = CellValue::numberFromDate(moment.date()) + moment.time().msecsSinceStartOfDay() / 86400000.0;
    QCOMPARE(DateTimeFormat(format).format(number, russian), russian.toString(moment, format));
}

void tst_DateTimeFormat::noTextOutsideTheYears()
{
    // 3e6 days after the origin lies past the year 9999.
    QCOMPARE(DateTimeFormat(u"dd.MM.yy"_s).format(3e6, QLocale::c()), std::nullopt);
    QCOMPARE(DateTimeFormat(u"dd.MM.yy"_s).format(qQNaN(), QLocale::c()), std::nullopt);
}

QTEST_APPLESS_MAIN(tst_DateTimeFormat)
#include "tst_datetimeformat.moc"
