#include "CellFormat.h"
#include "CellValue.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_CellFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeNumberRoundsHalfToEven_data();
    void wholeNumberRoundsHalfToEven();
    void formatNumber_data();
    void formatNumber();
    void formatNumberUsesLocaleSeparators();
    void dateText_data();
    void dateText();
    void firstLine_data();
    void firstLine();
    void checkedCount_data();
    void checkedCount();
    void valuesTellEmptyFromNull();
};

void tst_CellFormat::wholeNumberRoundsHalfToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3.4") << 3.4 << u"3"_s;
    QTest::newRow("3.5") << 3.5 << u"4"_s;
    QTest::newRow("2.5") << 2.5 << u"2"_s;
    QTest::newRow("-2.5") << -2.5 << u"-2"_s;
    QTest::newRow("-3.5") << -3.5 << u"-4"_s;
    QTest::newRow("big") << 123456789012.0 << u"123456789012"_s;
}

void tst_CellFormat::wholeNumberRoundsHalfToEven()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(CellFormat::wholeNumber(value), expected);
}

void tst_CellFormat::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const QString money = u",0.00р'.';-,0.00р'.'"_s;
    QTest::newRow("grouped with literal") << 1234.5 << money << u"1,234.50р."_s;
    QTest::newRow("negative section") << -3.0 << money << u"-3.00р."_s;
    QTest::newRow("millions") << 1234567.891 << money << u"1,234,567.89р."_s;
    QTest::newRow("under a thousand") << 999.999 << money << u"1,000.00р."_s;
    QTest::newRow("zero") << 0.0 << money << u"0.00р."_s;
    QTest::newRow("one section negative") << -1234.5 << u",0.00"_s << u"-1,234.50"_s;
    QTest::newRow("half away from zero") << 2.675 << u"0.00"_s << u"2.68"_s;
    QTest::newRow("half away, negative") << -0.125 << u"0.00"_s << u"-0.13"_s;
    QTest::newRow("optional decimals") << 1.5 << u"0.##"_s << u"1.5"_s;
    QTest::newRow("no decimals left") << 2.0 << u"0.##"_s << u"2"_s;
    QTest::newRow("required digits") << 7.0 << u"000"_s << u"007"_s;
    QTest::newRow("optional digit of zero") << 0.0 << u"#"_s << QString();
    QTest::newRow("zero section") << 0.0 << u"0.0;-0.0;'нет'"_s << u"нет"_s;
    QTest::newRow("double quotes") << 5.0 << u"\"№ \"0"_s << u"№ 5"_s;
    QTest::newRow("semicolon in quotes") << 5.0 << u"0' ; '"_s << u"5 ; "_s;
    QTest::newRow("empty negative section") << -5.0 << u"0;"_s << u"-5"_s;
    QTest::newRow("tiny negative") << -0.001 << u"0.00"_s << u"0.00"_s;
}

void tst_CellFormat::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(CellFormat::formatNumber(value, format, QLocale::c()), expected);
}

void tst_CellFormat::formatNumberUsesLocaleSeparators()
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QString money = u",0.00р'.';-,0.00р'.'"_s;
    QCOMPARE(CellFormat::formatNumber(1234.5, money, russian), u"1"_s + russian.groupSeparator() + u"234,50р."_s);
    QCOMPARE(CellFormat::formatNumber(-3, money, russian), u"-3,00р."_s);
}

void tst_CellFormat::dateText_data()
{
    QTest::addColumn<double>("dateTime");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    const double firstOfMarch2024 = CellValue::numberFromDate(QDate(2024, 3, 1));
    QTest::newRow("default format") << firstOfMarch2024 << u"dd.MM.yy"_s << u"01.03.24"_s;
    QTest::newRow("time is the fraction") << firstOfMarch2024 + 0.75 << u"dd.MM.yyyy hh:mm"_s
                                          << u"01.03.2024 18:00"_s;
    QTest::newRow("origin") << 0.0 << u"dd.MM.yyyy"_s << u"30.12.1899"_s;
    QTest::newRow("before the origin") << -1.25 << u"dd.MM.yyyy hh:mm"_s << u"29.12.1899 06:00"_s;
}

void tst_CellFormat::dateText()
{
    QFETCH(double, dateTime);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(CellFormat::dateText(dateTime, format, QLocale::c()), expected);
}

void tst_CellFormat::firstLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF") << u"первая\r\nвторая"_s << u"первая"_s;
    QTest::newRow("LF") << u"первая\nвторая"_s << u"первая"_s;
    QTest::newRow("one line") << u"одна"_s << u"одна"_s;
    QTest::newRow("starts with a break") << u"\r\nвторая"_s << QString();
}

void tst_CellFormat::firstLine()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(CellFormat::firstLine(text), expected);
}

void tst_CellFormat::checkedCount_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("checked");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << u"# Checked"_s << 1 << u"1 Checked"_s;
    QTest::newRow("first mark only") << u"# из #"_s << 12 << u"12 из #"_s;
    QTest::newRow("no mark") << u"Выбрано"_s << 3 << u"Выбрано"_s;
}

void tst_CellFormat::checkedCount()
{
    QFETCH(QString, format);
    QFETCH(int, checked);
    QFETCH(QString, expected);
    QCOMPARE(CellFormat::checkedCount(format, checked), expected);
}

void tst_CellFormat::valuesTellEmptyFromNull()
{
    const QVariant empty;
    const QVariant null = CellValue::null();
    QVERIFY(CellValue::isEmpty(empty) && !CellValue::isNull(empty));
    QVERIFY(CellValue::isNull(null) && !CellValue::isEmpty(null));
    QVERIFY(!CellValue::isNull(QVariant(QString())));
}

QTEST_APPLESS_MAIN(tst_CellFormat)
#include "tst_cellformat.moc"
