#include "BankFormat.h"
#include "TestDescription.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

void addQuest(TozmTest &test, const QString &text, const QList<std::pair<QString, int>> &variants)
{
    TQuest &quest = test.GetQuest(test.AddQuest());
    quest.SetText(toCp1251(text).value());
    for (const auto &[variant, points] : variants)
        quest.AddAnswer(toCp1251(variant).value(), points);
}

// Questions that every writer must carry back: special characters of each format, line breaks,
// runs of blanks, texts a spreadsheet would take for formulas, shares of points, a question worth
// nothing, one whose only variant is right, texts that look like a format's own marks, and a picture.
void fillSample(TozmTest &test)
{
    test.setTestName(toCp1251(u"Образец"_s).value());
    addQuest(test, u"Знаки ~ = # { } : \\ и <b>&amp;</b> \"кавычки\"; точка с запятой"_s,
        { { u"=1+2"_s, 1 }, { u"-3"_s, 0 }, { u"@x"_s, 0 } });
    addQuest(test, u"Две строки\r\nвторая  с двумя  пробелами"_s,
        { { u"a\r\nb"_s, 3 }, { u"частично"_s, 1 }, { u"два"_s, 2 } });
    addQuest(test, u"Ничего не стоит"_s, { { u"a"_s, 0 }, { u"b"_s, 0 } });
    addQuest(test, u"Единственный"_s, { { u"верный"_s, 5 } });
    addQuest(test, u"// не комментарий\r\n  отступ\tтабуляция\u00A0неразрывный"_s,
        { { u"[html]<b>x</b>"_s, 1 }, { u"a -> b"_s, 1 }, { u"%5%"_s, 0 }, { u"'=x;y"_s, 0 } });
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    image.setPixel(1, 2, qRgb(10, 20, 30));
    QVERIFY(test.GetQuest(0).Picture().setImage(image));
}

} // namespace

class tst_BankExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goesBackAsItCame_data();
    void goesBackAsItCame();
    void reportsAWriteThatFails();
};

void tst_BankExport::goesBackAsItCame_data()
{
    QTest::addColumn<BankFormat>("format");
    QTest::newRow("GIFT") << BankFormat::Gift;
    QTest::newRow("Moodle XML") << BankFormat::MoodleXml;
    QTest::newRow("CSV") << BankFormat::Csv;
}

void tst_BankExport::goesBackAsItCame()
{
    QFETCH(BankFormat, format);
    TozmTest test;
    fillSample(test);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(exportBank(format, test, buffer));

    TozmTest again;
    const BankReport report = importBank(format, buffer.data(), {}, again);
    QVERIFY2(report.skipped.isEmpty(), qPrintable(report.lines().join(u'\n')));
    QCOMPARE(describe(again), describe(test));
    QCOMPARE(formatOfContent(buffer.data()), format);
    if (format == BankFormat::MoodleXml) {
        QCOMPARE(again.GetQuest(0).Picture().toImage().convertToFormat(QImage::Format_RGB32),
            test.GetQuest(0).Picture().toImage().convertToFormat(QImage::Format_RGB32));
        QVERIFY(again.GetQuest(1).Picture().isEmpty());
    }
}

void tst_BankExport::reportsAWriteThatFails()
{
    TozmTest test;
    fillSample(test);
    QBuffer closed;
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
    QVERIFY(!exportBank(BankFormat::Gift, test, closed));
}

QTEST_GUILESS_MAIN(tst_BankExport)
#include "tst_bankexport.moc"
