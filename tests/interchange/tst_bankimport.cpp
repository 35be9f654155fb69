#include "BankFormat.h"
#include "BankText.h"
#include "TestDescription.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(OZMEL_TEST_DATA) + u'/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList places(const QList<BankEntry> &entries)
{
    QStringList result;
    for (const BankEntry &entry : entries)
        result.append(entry.place);
    return result;
}

} // namespace

class tst_BankImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importsFixture_data();
    void importsFixture();
    void importsText_data();
    void importsText();
    void reportsWhyAQuestionIsSkipped();
    void takesTheFirstPictureOfAMoodleQuestion();
    void recognisesTheFormatByContent_data();
    void recognisesTheFormatByContent();
    void decodesTheSource_data();
    void decodesTheSource();
};

void tst_BankImport::importsFixture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<BankFormat>("format");
    QTest::addColumn<std::optional<int>>("points");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<QStringList>("notes");

    const QStringList giftSkipped { u"строка 23"_s, u"строка 25"_s, u"строка 27"_s, u"строка 29"_s,
        u"строка 31"_s, u"строка 33"_s };
    const QStringList giftNotes { u"строка 2"_s, u"строка 4"_s, u"строка 12"_s, u"строка 14"_s,
        u"строка 14"_s };
    QTest::newRow("GIFT: choices, true/false, weights, escapes, markup; other kinds skipped")
        << u"questions.gift"_s << BankFormat::Gift << std::optional<int>()
        << QStringList { u"Столица России? | Москва=1 | Санкт-Петербург=0 | Казань=0"_s,
               u"Солнце — звезда. | Верно=1 | Неверно=0"_s, u"Земля плоская | Верно=0 | Неверно=1"_s,
               u"Выберите чётные числа | 2=1 | 4=1 | 3=0 | 5=0"_s,
               u"Знаки { } = ~ # : и \\ в тексте | да~нет=1 | нет=0"_s,
               u"Что такое H2O & лёд? | вода=1 | соль=0"_s }
        << giftSkipped << giftNotes;
    QTest::newRow("GIFT with 4 points: weights are shares of them")
        << u"questions.gift"_s << BankFormat::Gift << std::optional<int>(4)
        << QStringList { u"Столица России? | Москва=4 | Санкт-Петербург=0 | Казань=0"_s,
               u"Солнце — звезда. | Верно=4 | Неверно=0"_s, u"Земля плоская | Верно=0 | Неверно=4"_s,
               u"Выберите чётные числа | 2=2 | 4=2 | 3=0 | 5=0"_s,
               u"Знаки { } = ~ # : и \\ в тексте | да~нет=4 | нет=0"_s,
               u"Что такое H2O & лёд? | вода=4 | соль=0"_s }
        << giftSkipped << giftNotes;
    QTest::newRow("GIFT in code page 1251") << u"cp1251.gift"_s << BankFormat::Gift << std::optional<int>()
                                            << QStringList { u"Столица России? | Москва=1 | Казань=0"_s,
                                                   u"Вопрос с «кавычками» — и тире | Верно=1 | Неверно=0"_s }
                                            << QStringList() << QStringList();
    QTest::newRow("Aiken with a byte order mark, Latin and Cyrillic letters")
        << u"questions.aiken"_s << BankFormat::Aiken << std::optional<int>()
        << QStringList { u"Какая планета самая большая? | Марс=0 | Юпитер=1 | Земля=0"_s,
               u"Столица Франции? | Париж=1 | Лион=0"_s }
        << QStringList { u"строка 7"_s, u"строка 12"_s, u"строка 16"_s } << QStringList();
    QTest::newRow("CSV: header, quotes, line breaks, a formula-like text; the points as given")
        << u"questions.csv"_s << BankFormat::Csv << std::optional<int>(5)
        << QStringList { u"2+2=? | 4=1 | 5=0"_s, u"Текст; с \"кавычками\"/и переносом | да=2 | нет=0"_s,
               u"-5 + 3 = ? | -2=1 | 8=0"_s }
        << QStringList { u"строка 6"_s, u"строка 7"_s } << QStringList { u"строка 1"_s };
    QTest::newRow("plain text: numbered questions, marked variants")
        << u"questions.txt"_s << BankFormat::PlainText << std::optional<int>()
        << QStringList { u"В каком году началась/Вторая мировая война? | 1937=0 | 1939=1 | 1941=0"_s,
               u"Кто был первым президентом США? | Линкольн=0 | Вашингтон=1 | Джефферсон=0"_s }
        << QStringList { u"строка 14"_s, u"строка 18"_s } << QStringList { u"строка 1"_s };
    QTest::newRow("Moodle XML: HTML reduced, fractions of the default grade, true/false")
        << u"questions.xml"_s << BankFormat::MoodleXml << std::optional<int>()
        << QStringList { u"Формула воды:/H<sub>? – выберите | H2O=1 | CO2=0"_s,
               u"Какие из веществ — газы? | кислород=2 | азот=2 | железо=0"_s,
               u"Ртуть — газ. | Верно=0 | Неверно=1"_s }
        << QStringList { u"вопрос 5, строка 32"_s }
        << QStringList { u"вопрос 1, строка 3"_s, u"вопрос 2, строка 6"_s, u"вопрос 3, строка 17"_s };
}

void tst_BankImport::importsFixture()
{
    QFETCH(QString, file);
    QFETCH(BankFormat, format);
    QFETCH(std::optional<int>, points);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, skipped);
    QFETCH(QStringList, notes);

    TozmTest test;
    ImportOptions options;
    options.points = points;
    const BankReport report = importBank(format, fixture(file), options, test);
    QCOMPARE(describe(test), questions);
    QCOMPARE(report.taken, questions.size());
    QCOMPARE(places(report.skipped), skipped);
    QCOMPARE(places(report.notes), notes);
}

void tst_BankImport::importsText_data()
{
    QTest::addColumn<BankFormat>("format");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("questions");

    QTest::newRow("GIFT: line breaks, Markdown, points comment, a comment inside")
        << BankFormat::Gift
        << "// баллы: 3\n[markdown]Первая строка\\nи **вторая** [ссылка](http://x) {\n// пояснение\n=да ~%33.4%почти\n~нет}\n"_ba
        << QStringList { u"Первая строка/и вторая ссылка | да=3 | почти=1 | нет=0"_s };
    QTest::newRow("CSV separated by commas, without a header")
        << BankFormat::Csv << "\"a, b\",c,1,d,0\r\ne,f,1\r\n"_ba
        << QStringList { u"a, b | c=1 | d=0"_s, u"e | f=1"_s };
    QTest::newRow("plain text: a variant continued on the next line, a negative number kept")
        << BankFormat::PlainText << "1) Сколько?\n-5\n* a) минус\nпять\nb) ноль\n"_ba
        << QStringList { u"Сколько?/-5 | минус/пять=1 | ноль=0"_s };
}

void tst_BankImport::importsText()
{
    QFETCH(BankFormat, format);
    QFETCH(QByteArray, source);
    QFETCH(QStringList, questions);

    TozmTest test;
    const BankReport report = importBank(format, source, {}, test);
    QCOMPARE(describe(test), questions);
    QVERIFY(report.skipped.isEmpty());
}

void tst_BankImport::reportsWhyAQuestionIsSkipped()
{
    TozmTest test;
    const BankReport report = importBank(BankFormat::Aiken, fixture(u"questions.aiken"_s), {}, test);
    QCOMPARE(report.skipped.size(), 3);
    QCOMPARE(report.skipped.at(0).text, u"ответ «D» не называет ни одного варианта"_s);
    QCOMPARE(report.skipped.at(1).text, u"нет строки ANSWER с ответом"_s);
    QCOMPARE(report.lines().constFirst(), u"Взято вопросов: 2, пропущено: 3"_s);
}

void tst_BankImport::takesTheFirstPictureOfAMoodleQuestion()
{
    TozmTest test;
    importBank(BankFormat::MoodleXml, fixture(u"questions.xml"_s), {}, test);
    const BmpPicture &picture = test.GetQuest(0).Picture();
    QCOMPARE(picture.size(), QSize(3, 2));
    QCOMPARE(picture.toImage().pixelColor(2, 1), QColor(Qt::red));
    QVERIFY(test.GetQuest(1).Picture().isEmpty());
}

void tst_BankImport::recognisesTheFormatByContent_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<BankFormat>("format");
    QTest::newRow("GIFT") << u"questions.gift"_s << BankFormat::Gift;
    QTest::newRow("Aiken") << u"questions.aiken"_s << BankFormat::Aiken;
    QTest::newRow("Moodle XML") << u"questions.xml"_s << BankFormat::MoodleXml;
    QTest::newRow("CSV") << u"questions.csv"_s << BankFormat::Csv;
    QTest::newRow("plain text") << u"questions.txt"_s << BankFormat::PlainText;
}

void tst_BankImport::recognisesTheFormatByContent()
{
    QFETCH(QString, file);
    QFETCH(BankFormat, format);
    QCOMPARE(formatOfContent(fixture(file)), format);
}

void tst_BankImport::decodesTheSource_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTF-8 of every length, beyond the basic plane in the middle")
        << "\xD0\x94\xD0\xB0 \xE2\x80\x94 \xF0\x9F\x98\x80 \xD0\xBD\xD0\xB5\xD1\x82"_ba
        << u"Да — \U0001F600 нет"_s;
    QTest::newRow("a byte order mark inside the text is a character")
        << "\xD0\x94\xEF\xBB\xBF\xF0\x9F\x98\x80\xEF\xBB\xBF!"_ba << u"Д\uFEFF\U0001F600\uFEFF!"_s;
    QTest::newRow("two marks at the start") << "\xEF\xBB\xBF\xEF\xBB\xBF\xD0\x94\xD0\xB0"_ba << u"Да"_s;
    QTest::newRow("code page 1251 after UTF-8 Cyrillic") << "\xD0\x94\xD0\xB0 \xC4\xE0"_ba << u"Р”Р° Да"_s;
    QTest::newRow("a surrogate in three bytes") << "a\xED\xA0\x80"_ba << u"aн\u00A0Ђ"_s;
    QTest::newRow("a sequence cut at the end") << "\xD0\x94\xD0"_ba << u"Р”Р"_s;
    QTest::newRow("marked UTF-8 with a bad byte") << "\xEF\xBB\xBF\xD0\x94\xFF"_ba << u"Д\uFFFD"_s;
}

void tst_BankImport::decodesTheSource()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QCOMPARE(decodeSource(bytes), text);
}

QTEST_GUILESS_MAIN(tst_BankImport)
#include "tst_bankimport.moc"
