/*
 * Checks that a test survives being written out as a question bank and read back, and that what a
 * format cannot carry is reported. A test is built in memory, exportBank writes it into a QBuffer,
 * and importBank reads those bytes into a second, empty test. The two are compared as the text
 * lines that describe gives. Losses and failed writes are checked through BankReport and the
 * returned bool.
 */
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
    // value() needs a converted text, so the samples must keep to characters of code page 1251.
    quest.SetText(toCp1251(text).value());
    for (const auto &[variant, points] : variants)
        quest.AddAnswer(toCp1251(variant).value(), points);
}

// Questions that every writer must carry back: special characters of each format, line breaks,
// runs of blanks, texts a spreadsheet would take for formulas, shares of points, one whose only
// variant is right, texts that look like a format's own marks, and a picture; and a question worth
// nothing, which an import skips.
void fillSample(TozmTest &test)
{
    test.setTestName(toCp1251(u"Образец"_s).value());
    addQuest(test, u"Знаки ~ = # { } : \\ и <b>&amp;</b> \"кавычки\"; точка с запятой"_s,
        { { u"=1+2"_s, 1 }, { u"-3"_s, 0 }, { u"@x"_s, 0 } });
    addQuest(test, u"Две строки\r\nвторая  с двумя  пробелами"_s,
        { { u"a\r\nb"_s, 3 }, { u"частично"_s, 1 }, { u"два"_s, 2 } });
    // goesBackAsItCame removes index 2 from its expected list; a question inserted above this one
    // shifts that number.
    addQuest(test, u"Ничего не стоит"_s, { { u"a"_s, 0 }, { u"b"_s, 0 } });
    addQuest(test, u"Единственный"_s, { { u"верный"_s, 5 } });
    addQuest(test, u"// не комментарий\r\n  отступ\tтабуляция\u00A0неразрывный"_s,
        { { u"[html]<b>x</b>"_s, 1 }, { u"a -> b"_s, 1 }, { u"%5%"_s, 0 }, { u"'=x;y"_s, 0 } });
    QImage image(5, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    // A mirrored picture would have this pixel at (3, 2), one upside down at (1, 1); plain green
    // would hide both.
    image.setPixel(1, 2, qRgb(10, 20, 30));
    QVERIFY(test.GetQuest(0).Picture().setImage(image));
}

} // namespace

class tst_BankExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with its _data slot by name, so the two must be renamed together.
    void goesBackAsItCame_data();
    void goesBackAsItCame();
    void tellsWhatAFormatCannotHold_data();
    void tellsWhatAFormatCannotHold();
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
    BankReport written;
    QVERIFY(exportBank(format, test, buffer, written));
    // The question worth nothing is written too; it drops out only on the way back.
    QVERIFY(written.skipped.isEmpty());

    TozmTest again;
    const BankReport report = importBank(format, buffer.data(), {}, again);
    // The size comes first: a failed QCOMPARE leaves the function, so constFirst() is not called
    // on an empty list.
    QCOMPARE(report.skipped.size(), 1);
    QCOMPARE(report.skipped.constFirst().text, u"ни один вариант не даёт баллов"_s);
    QStringList expected = describe(test);
    expected.removeAt(2);
    QCOMPARE(describe(again), expected);
    QCOMPARE(formatOfContent(buffer.data()), format);
    if (format == BankFormat::MoodleXml) {
        // QImage comparison also looks at the pixel format, so both sides are brought to RGB32 and
        // only the pixels decide.
        QCOMPARE(again.GetQuest(0).Picture().toImage().convertToFormat(QImage::Format_RGB32),
            test.GetQuest(0).Picture().toImage().convertToFormat(QImage::Format_RGB32));
        QVERIFY(again.GetQuest(1).Picture().isEmpty());
    }
}

void tst_BankExport::tellsWhatAFormatCannotHold_data()
{
    QTest::addColumn<BankFormat>("format");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<QStringList>("notes");
    // The second variant is one blank, which counts as empty here. The other two formats take it
    // without a report.
    QTest::newRow("GIFT: no empty answer, no pictures")
        << BankFormat::Gift
        << QStringList { u"вопрос 2: вариант 2 пуст, а GIFT не хранит пустых ответов: вопрос не записан"_s }
        << QStringList { u"вопрос 1: рисунок не записан: в GIFT рисунков нет"_s };
    QTest::newRow("CSV: no pictures")
        << BankFormat::Csv << QStringList()
        << QStringList { u"вопрос 1: рисунок не записан: в CSV рисунков нет"_s };
    QTest::newRow("Moodle XML: everything") << BankFormat::MoodleXml << QStringList() << QStringList();
}

void tst_BankExport::tellsWhatAFormatCannotHold()
{
    QFETCH(BankFormat, format);
    QFETCH(QStringList, skipped);
    QFETCH(QStringList, notes);
    TozmTest test;
    addQuest(test, u"С рисунком"_s, { { u"да"_s, 1 }, { u"нет"_s, 0 } });
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(test.GetQuest(0).Picture().setImage(image));
    addQuest(test, u"Пустой вариант"_s, { { u"да"_s, 1 }, { u" "_s, 0 } });
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    BankReport report;
    // A skipped question is no failure: exportBank still returns true, and the report alone tells
    // of the loss.
    QVERIFY(exportBank(format, test, buffer, report));
    const auto entries = [](const QList<BankEntry> &list) {
        QStringList lines;
        for (const BankEntry &entry : list)
            lines.append(entry.place + u": "_s + entry.text);
        return lines;
    };
    QCOMPARE(entries(report.skipped), skipped);
    QCOMPARE(entries(report.notes), notes);
    if (format == BankFormat::Gift) {
        // The skipped question must leave no answer mark without text behind in the output.
        QVERIFY(!buffer.data().contains("\n=\n"));
        QVERIFY(!buffer.data().contains("\n~ \n"));
    }
}

void tst_BankExport::reportsAWriteThatFails()
{
    TozmTest test;
    fillSample(test);
    QBuffer closed;
    BankReport report;
    // This must be set before the write, and the test also fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
    QVERIFY(!exportBank(BankFormat::Gift, test, closed, report));
}

// QImage needs no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_BankExport)
#include "tst_bankexport.moc"
