/*
 * Checks the conversion between code page 1251 bytes and Unicode text in both directions. Decoding
 * gives a string for any byte, while encoding gives an optional that is empty when a character has
 * no place in the code page. The per-character test and the whole-text conversion must agree on
 * what fits.
 */
#include "Cp1251.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_Cp1251 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyByteSurvivesARoundTrip();
    void russianText();
    void charactersOutsideTheCodePage_data();
    void charactersOutsideTheCodePage();
};

void tst_Cp1251::everyByteSurvivesARoundTrip()
{
    QByteArray bytes;
    for (int value = 0; value < 256; ++value)
        bytes.append(char(value));
    const QString text = fromCp1251(bytes);
    // One character per byte, including control bytes and 0x98, which the code page leaves
    // unassigned: even that one must come back as the same byte.
    QCOMPARE(text.size(), 256);
    QCOMPARE(toCp1251(text), std::optional<QByteArray>(bytes));
}

void tst_Cp1251::russianText()
{
    // The letter ё (B8) and the sign № (B9) lie outside the unbroken run of А to я at C0 to FF, so
    // simple offset arithmetic would miss them.
    const QByteArray bytes("\xC8\xE2\xE0\xED\xEE\xE2 \xB8\xE6 \xB9 1\r\n");
    QCOMPARE(fromCp1251(bytes), u"Иванов ёж № 1\r\n"_s);
    QCOMPARE(toCp1251(u"Иванов ёж № 1\r\n"_s), std::optional<QByteArray>(bytes));
}

void tst_Cp1251::charactersOutsideTheCodePage_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<bool>("held");
    QTest::newRow("Cyrillic") << u"Ж"_s << true;
    QTest::newRow("euro sign") << u"€"_s << true;
    QTest::newRow("Latin with accent") << u"é"_s << false;
    QTest::newRow("Chinese") << u"漢"_s << false;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << false;
    // The rows run in order: one refused text leaves the next conversion as it should be.
    QTest::newRow("Cyrillic after refused ones") << u"Я"_s << true;
}

void tst_Cp1251::charactersOutsideTheCodePage()
{
    QFETCH(QString, character);
    QFETCH(bool, held);
    QCOMPARE(cp1251CanHold(character.at(0)), held);
    // One character that does not fit refuses the whole text, even though "ab" before it would
    // convert.
    QCOMPARE(toCp1251(u"ab"_s + character).has_value(), held);
}

QTEST_GUILESS_MAIN(tst_Cp1251)
#include "tst_cp1251.moc"
