/*
 * Checks how a number becomes text under a pattern with sections, quoted literals, grouping and
 * optional digits. One table pairs a value and a pattern with the expected text in the C locale,
 * so that its separators stay fixed. Two single checks then cover the separators of another locale
 * and a value that has no text.
 */
#include "NumberFormat.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_NumberFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesByTheFormat_data();
    void writesByTheFormat();
    void separatorsComeFromTheLocale();
    void noTextForInfinity();
};

void tst_NumberFormat::writesByTheFormat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // The quotes make the dot after р a literal instead of a decimal point, and the minus is
    // written out in the second section.
    const QString money = u",0.00р'.';-,0.00р'.'"_s;
    QTest::newRow("grouped with literal") << 1234.5 << money << u"1,234.50р."_s;
    QTest::newRow("negative section") << -3.0 << money << u"-3.00р."_s;
    QTest::newRow("millions") << 1234567.891 << money << u"1,234,567.89р."_s;
    // 999.999 has to be rounded before grouping, as rounding adds the digit that needs the comma.
    QTest::newRow("under a thousand") << 999.999 << money << u"1,000.00р."_s;
    QTest::newRow("zero") << 0.0 << money << u"0.00р."_s;
    QTest::newRow("one section negative") << -1234.5 << u",0.00"_s << u"-1,234.50"_s;
    // The double nearest to 2.675 lies just below it, so rounding the binary value would give
    // 2.67.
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

void tst_NumberFormat::writesByTheFormat()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(NumberFormat(format).format(value, QLocale::c()), expected);
}

void tst_NumberFormat::separatorsComeFromTheLocale()
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const NumberFormat money(u",0.00р'.';-,0.00р'.'");
    QCOMPARE(money.format(1234.5, russian), u"1"_s + russian.groupSeparator() + u"234,50р."_s);
    QCOMPARE(money.format(-3, russian), u"-3,00р."_s);
}

void tst_NumberFormat::noTextForInfinity()
{
    // An empty optional is not the same as the empty text that "#" gives for zero.
    QCOMPARE(NumberFormat(u"0.00").format(qInf(), QLocale::c()), std::nullopt);
}

QTEST_APPLESS_MAIN(tst_NumberFormat)
#include "tst_numberformat.moc"
