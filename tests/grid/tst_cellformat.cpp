/*
 * Checks the conversions from values to cell text and the two kinds of missing value. The
 * table-driven tests take one row at a time from the slot of the same name ending in _data,
 * compute a text and compare it with the expected one. No state passes between the tests, so their
 * order is free.
 */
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
    // An exact half goes to the even neighbour: 2.5 gives 2, while 3.5 gives 4. Rounding halves
    // away from zero would fail here.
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

void tst_CellFormat::firstLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("CR LF") << u"первая\r\nвторая"_s << u"первая"_s;
    QTest::newRow("LF") << u"первая\nвторая"_s << u"первая"_s;
    QTest::newRow("one line") << u"одна"_s << u"одна"_s;
    // QCOMPARE takes a null and an empty QString as equal, so this row asks for no characters, not
    // for nullness.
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
    // A null QString inside a QVariant is still a text, not the null value.
    QVERIFY(!CellValue::isNull(QVariant(QString())));
}

QTEST_APPLESS_MAIN(tst_CellFormat)
#include "tst_cellformat.moc"
