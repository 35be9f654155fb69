/*
 * Checks how question banks are read: GIFT, Aiken, Moodle XML, CSV, plain text and Word or
 * LibreOffice documents. Bytes come from fixture files or from literals, importBank turns them
 * into questions of a TozmTest, and describe flattens that test into lines to compare. The
 * BankReport is checked beside them, because a question may be skipped, a change may be noted, or
 * the whole source may be refused. The steps before that, decoding the bytes and recognising the
 * format, have tests of their own, as has the limit on the number of questions.
 */
#include "BankFormat.h"
#include "BankText.h"
#include "TestDescription.h"
#include "TestDocuments.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(OZMEL_TEST_DATA) + u'/' + name);
    // A file that cannot be opened gives the same empty array as an empty file, so a misspelt
    // fixture name shows up as a failed comparison and not as an error about the file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps where an entry belongs and drops its wording, so that importsFixture does not depend on
// the message texts; other tests compare those.
QStringList places(const QList<BankEntry> &entries)
{
    QStringList result;
    for (const BankEntry &entry : entries)
        result.append(entry.place);
    return result;
}

} // namespace

// Each test builds its own TozmTest, so no state passes from one slot or data row to the next and
// their order does not matter.
class tst_BankImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importsFixture_data();
    void importsFixture();
    void mendsWhatTeachersFilesBroke_data();
    void mendsWhatTeachersFilesBroke();
    void refusesWhatIsNoBank_data();
    void refusesWhatIsNoBank();
    void stopsAtTheQuestionBeyondTheLimit();
    void readsDocuments_data();
    void readsDocuments();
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
    // An empty optional leaves ImportOptions without a value for the points of a right answer.
    QTest::addColumn<std::optional<int>>("points");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("skipped");
    QTest::addColumn<QStringList>("notes");

    const QStringList giftSkipped { u"строка 23"_s, u"строка 25"_s, u"строка 27"_s, u"строка 29"_s,
        u"строка 33"_s };
    const QStringList giftNotes { u"строка 2"_s, u"строка 4"_s, u"строка 12"_s, u"строка 14"_s,
        u"строка 14"_s };
    // In the lines of describe the question comes first, then its variants after bars, each with
    // its points behind an equals sign. A slash stands for a line break, as the CSV and plain text
    // rows below show.
    QTest::newRow("GIFT: choices, true/false, weights, escapes, markup; other kinds skipped")
        << u"questions.gift"_s << BankFormat::Gift << std::optional<int>()
        << QStringList { u"Столица России? | Москва=1 | Санкт-Петербург=0 | Казань=0"_s,
               u"Солнце — звезда. | Верно=1 | Неверно=0"_s, u"Земля плоская | Верно=0 | Неверно=1"_s,
               u"Выберите чётные числа | 2=1 | 4=1 | 3=0 | 5=0"_s,
               u"Знаки { } = ~ # : и \\ в тексте | да~нет=1 | нет=0"_s,
               u"Москва _____ на Неве. | находится=0 | не находится=0 | стоит=1"_s,
               u"Что такое H2O & лёд? | вода=1 | соль=0"_s }
        << giftSkipped << giftNotes;
    // The 4 points are divided by weight: the question with two right variants gives 2 and 2,
    // while a single right variant gets all 4.
    QTest::newRow("GIFT with 4 points: weights are shares of them")
        << u"questions.gift"_s << BankFormat::Gift << std::optional<int>(4)
        << QStringList { u"Столица России? | Москва=4 | Санкт-Петербург=0 | Казань=0"_s,
               u"Солнце — звезда. | Верно=4 | Неверно=0"_s, u"Земля плоская | Верно=0 | Неверно=4"_s,
               u"Выберите чётные числа | 2=2 | 4=2 | 3=0 | 5=0"_s,
               u"Знаки { } = ~ # : и \\ в тексте | да~нет=4 | нет=0"_s,
               u"Москва _____ на Неве. | находится=0 | не находится=0 | стоит=4"_s,
               u"Что такое H2O & лёд? | вода=4 | соль=0"_s }
        << giftSkipped << giftNotes;
    // The guess of the code page concerns the file as a whole, so its note carries no line number.
    QTest::newRow("GIFT in code page 1251") << u"cp1251.gift"_s << BankFormat::Gift << std::optional<int>()
                                            << QStringList { u"Столица России? | Москва=1 | Казань=0"_s,
                                                   u"Вопрос с «кавычками» — и тире | Верно=1 | Неверно=0"_s }
                                            << QStringList() << QStringList { u"весь файл"_s };
    QTest::newRow("Aiken with a byte order mark, Latin and Cyrillic letters")
        << u"questions.aiken"_s << BankFormat::Aiken << std::optional<int>()
        << QStringList { u"Какая планета самая большая? | Марс=0 | Юпитер=1 | Земля=0"_s,
               u"Столица Франции? | Париж=1 | Лион=0"_s }
        << QStringList { u"строка 7"_s, u"строка 12"_s, u"строка 16"_s } << QStringList();
    // The 5 passed here must have no effect: CSV states points for its variants, and they stay 1,
    // 2 and 1.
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
        << QStringList { u"вопрос 4, строка 32"_s }
        << QStringList { u"строка 3"_s, u"вопрос 1, строка 6"_s, u"вопрос 2, строка 17"_s };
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
    // The count in the report must agree with what really arrived in the test.
    QCOMPARE(report.taken, questions.size());
    QCOMPARE(places(report.skipped), skipped);
    QCOMPARE(places(report.notes), notes);
}

void tst_BankImport::mendsWhatTeachersFilesBroke_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QStringList>("report");

    // Weights are shares of the points for a right answer. With 1 point, a share below a half
    // would round to 0 and a right variant would be worth nothing. The points are therefore raised
    // to 3, which leaves the three right variants 1 point each. The skipped question is listed
    // before the notes although it stands further down in the file.
    QTest::newRow("weights below half keep a share; a negative one is 0; a question worth nothing is skipped")
        << u"weights-below-half.gift"_s
        << QStringList { u"Кто написал «Войну и мир»? | Толстой=1 | Лев Толстой=1 | Л. Н. Толстой=1 | Достоевский=0"_s }
        << QStringList {
               u"Пропущен вопрос (строка 3): ни один вариант не даёт баллов"_s,
               u"Замечание (строка 1): веса вариантов — доли балла: баллы за правильный ответ — 3, чтобы каждый положительный вес дал хотя бы 1 балл"_s,
               u"Замечание (строка 1): отрицательный вес варианта 4 заменён нулём: баллы теста не бывают меньше 0"_s
           };
    // The same raise to 3 points must happen for Moodle XML, where the shares come from fractions
    // of the question's grade.
    QTest::newRow("Moodle's several right answers of a default grade of 1")
        << u"several-right.xml"_s << QStringList { u"Простые числа: | 2=1 | 3=1 | 5=1 | 4=0"_s }
        << QStringList {
               u"Замечание (вопрос 1, строка 3): веса вариантов — доли балла: баллы за правильный ответ — 3, чтобы каждый положительный вес дал хотя бы 1 балл"_s,
               u"Замечание (вопрос 1, строка 3): отрицательный вес варианта 4 заменён нулём: баллы теста не бывают меньше 0"_s
           };
    // Whole points are kept in proportion by multiplying: 1,5 times 2 gives 3. Rounding would have
    // changed the worth of the question.
    QTest::newRow("CSV points with a decimal comma are multiplied, not rounded")
        << u"fraction-points.csv"_s << QStringList { u"Полтора балла | да=3 | нет=0"_s }
        << QStringList { u"Замечание (строка 1): первая строка принята за заголовок"_s,
               u"Замечание (строка 2): баллы вопроса умножены на 2: тест хранит только целые баллы"_s };
    // One bad byte must not turn the whole file into code page 1251, which would garble the good
    // questions. The encoding stays UTF-8, the question with the byte is skipped, and a note for
    // the whole file names the line.
    QTest::newRow("one stray byte spoils only its question")
        << u"stray-byte.gift"_s
        << QStringList { u"Первый вопрос | да=1 | нет=0"_s, u"Третий вопрос | да=1 | нет=0"_s }
        << QStringList {
               u"Пропущен вопрос (строка 3): в тексте вопроса, позиция 8, байты не в кодировке UTF-8"_s,
               u"Замечание (весь файл): файл в кодировке UTF-8, но на строках 3 есть байты не в этой кодировке; вопросы с ними пропущены"_s
           };
    // Commas in the title must not make the file pass for CSV; the title is dropped, and the note
    // says how many lines went.
    QTest::newRow("a typed test with a title line of commas")
        << u"titled-test.txt"_s
        << QStringList { u"Сколько будет 2 + 2? | 3=0 | 4=1"_s, u"Корень из 9? | 3=1 | 9=0"_s }
        << QStringList { u"Замечание (строка 1): строк до первого вопроса не взято: 1"_s };
    // Entities are decoded before the check against code page 1251, so the question with U+2713 is
    // refused for the character itself. An unknown entity stays in the text as it was typed.
    QTest::newRow("every HTML entity decoded, then the code page's rule")
        << u"entities.xml"_s
        << QStringList { u"„Цитата“ и “ещё”, it’s § 2 • 5€ AB &unknown; | да=1 | нет=0"_s }
        << QStringList {
               u"Пропущен вопрос (вопрос 2, строка 8): знак «✓» (U+2713) в тексте вопроса, позиция 15, не входит в кодовую страницу 1251"_s
           };
    // Where the answers stand inside the sentence, the text gets a run of underscores in their
    // place. Text after the closing brace may end the sentence, but if it starts another question
    // the entry is skipped, since the two cannot be told apart without a blank line.
    QTest::newRow("a missing word; a comment after the answers; two questions without a blank line")
        << u"missing-word.gift"_s
        << QStringList { u"Мендель родился в _____ году. | 1820=0 | 1822=1 | 1830=0"_s,
               u"Столица России? | Москва=1 | Казань=0"_s,
               u"_____ — столица России. | Москва=1 | Казань=0"_s }
        << QStringList {
               u"Пропущен вопрос (строка 5): после ответов в фигурных скобках начинается ещё один вопрос: между вопросами нужна пустая строка"_s
           };
    // The first question is skipped because a variant holds text only. In the last one the tags
    // stay, as the text is marked as plain, and the two blanks before the bar are one blank of the
    // text and one of the separator.
    QTest::newRow("an answer that is only a picture; HTML without a format; an old picture; plain text kept")
        << u"picture-answer.xml"_s
        << QStringList { u"Текст жирный | да=1 | нет=0"_s,
               u"\tС табуляцией и <b>как есть</b>  | да=1 | нет=0"_s }
        << QStringList {
               u"Пропущен вопрос (вопрос 1, строка 3): вариант 1 без текста (например, только рисунок), а варианты теста хранят только текст"_s
           };
    QTest::newRow(
        "notes of one kind in one line; Russian kinds and XML errors; questions counted, not categories")
        << u"feedback-and-types.xml"_s
        << QStringList { u"Вопрос 1 | да=1 | нет=0"_s, u"Вопрос 2 | да=1 | нет=0"_s,
               u"Вопрос 3 | да=1 | нет=0"_s }
        << QStringList {
               u"Пропущен вопрос (вопрос 4, строка 24): вопрос типа «краткий ответ» не может быть взят: тест хранит только вопросы с выбором ответа"_s,
               u"Пропущен вопрос (строка 30): файл XML повреждён: нарушена разметка XML на строке 30, позиция 44; дальше он не прочитан"_s,
               u"Замечание (строка 3): категория «$course$/top/Алгебра» не взята: тест не делится на категории"_s,
               u"Замечание (первый: вопрос 1, строка 6): отзывы к ответам отброшены в 3 вопросах"_s
           };
    QTest::newRow("Notepad's Unicode")
        << u"notepad-unicode.txt"_s << QStringList { u"Вопрос в Юникоде? | да=1 | нет=0"_s }
        << QStringList { u"Замечание (весь файл): файл прочитан в кодировке UTF-16 (Юникод)"_s };
    // A variant worth more than 65535 points costs the whole question; the value is not cut down
    // to the limit.
    QTest::newRow("a spreadsheet's blanks at the ends kept; points over 65,535 refused")
        << u"blanks-kept.csv"_s
        << QStringList { u"\tс табуляцией в начале и пробелом в конце  | да=1 | нет=0"_s }
        << QStringList { u"Пропущен вопрос (строка 3): баллы варианта 1 больше 65535"_s,
               u"Замечание (строка 1): первая строка принята за заголовок"_s };
}

void tst_BankImport::mendsWhatTeachersFilesBroke()
{
    QFETCH(QString, file);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, report);

    const QByteArray bytes = fixture(file);
    // The suffix decides first, and the content is consulted only when the suffix gives no format.
    const BankFormat format = formatOfSuffix(file).value_or(formatOfContent(bytes));
    TozmTest test;
    const BankReport read = importBank(format, bytes, {}, test);
    QCOMPARE(describe(test), questions);
    // entryLines() gives the skipped questions first and the notes after them, so the expected
    // lists must keep that order.
    QCOMPARE(read.entryLines(), report);
    // Skipped questions, even a damaged end of the file, do not count as a refusal of the whole
    // import.
    QVERIFY(!read.refused());
}

void tst_BankImport::refusesWhatIsNoBank_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<BankFormat>("format");
    QTest::addColumn<QString>("refusal");

    // The array starts uninitialized, which is fine because the loop below writes every byte of
    // it.
    QByteArray random(64 * 1024, Qt::Uninitialized);
    quint32 seed = 12345;
    for (char &byte : random) {
        // A fixed seed gives the same bytes on every run. The unsigned product wraps modulo 2^32,
        // and the top byte is taken because the low bits of such a generator repeat after short
        // periods. The first step gives 3554416254, whose top byte is 211.
        seed = seed * 1103515245 + 12345;
        byte = char(seed >> 24);
    }
    const QString binary
        = u"это не текст, а двоичные данные: банк вопросов берётся из текстового файла (GIFT, Aiken, "
          u"Moodle XML, CSV, простой текст) или из документа .docx или .odt"_s;
    QTest::newRow("random bytes") << random << BankFormat::PlainText << binary;
    QTest::newRow("random bytes taken for CSV") << random << BankFormat::Csv << binary;
    // A good question follows the control bytes, and still the source is refused. Looking for zero
    // bytes alone would let this one through.
    QTest::newRow("control bytes without zeros")
        << QByteArray(200, '\x01') + "1. Вопрос\n*а) да\n"_ba << BankFormat::PlainText << binary;
    // The _ba literal knows its length, so the zero bytes at the end stay in the array; a plain C
    // string would stop at the first of them.
    QTest::newRow("an old Word document")
        << "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0"_ba << BankFormat::PlainText
        << u"это документ Word старого формата (.doc): сохраните документ в формате .docx или .odt"_s;
    QTest::newRow("RTF") << "{\\rtf1\\ansi Вопрос}"_ba << BankFormat::PlainText
                         << u"это документ RTF: сохраните документ в формате .docx или .odt"_s;
    // A wrong choice of format is refused in both directions, here a document read as text and
    // below a text read as a document. The first message also names the format to choose.
    QTest::newRow("a document read as GIFT")
        << fixture(u"libreoffice.docx"_s) << BankFormat::Gift
        << u"это документ или архив, а не текст: документ Word или LibreOffice читается в формате «документ Word или LibreOffice»"_s;
    QTest::newRow("text read as a document")
        << "1. Вопрос\n*а) да\n"_ba << BankFormat::Document
        << u"это не документ Word (.docx) и не документ LibreOffice (.odt)"_s;
    QTest::newRow("an empty file") << QByteArray() << BankFormat::Gift << u"файл пуст"_s;
    QTest::newRow("blank lines and a byte order mark")
        << "\xEF\xBB\xBF"_ba << BankFormat::Gift << u"файл пуст"_s;
    // Emptiness is tested before the parser of the format has its say: blanks passed as Moodle XML
    // are reported as an empty file and not as damaged XML.
    QTest::newRow("only blank lines") << " \r\n\n"_ba << BankFormat::MoodleXml << u"файл пуст"_s;
}

void tst_BankImport::refusesWhatIsNoBank()
{
    QFETCH(QByteArray, bytes);
    QFETCH(BankFormat, format);
    QFETCH(QString, refusal);

    TozmTest test;
    const BankReport report = importBank(format, bytes, {}, test);
    QCOMPARE(report.refusal, refusal);
    // A refused source must leave the test as it was, without a single question.
    QCOMPARE(test.QuestCount(), 0);
}

void tst_BankImport::stopsAtTheQuestionBeyondTheLimit()
{
    QByteArray bank;
    for (int i = 0; i < 12; ++i)
        bank += "Вопрос? {=да ~нет}\n\n";
    ImportOptions options;
    options.maxQuestions = 5;
    int read = 0;
    BankReport report;
    // readBank hands over questions while it reads, so five have already reached the callback when
    // the sixth brings the refusal.
    readBank(BankFormat::Gift, bank, options.maxQuestions, report, [&read](const DraftQuest &) {
        ++read;
        return true;
    });
    QCOMPARE(read, 5);
    QCOMPARE(report.refusal,
        u"вопросов в файле больше 5, а тест вмещает не более 5; чтение остановлено на вопросе 6 (строка 11)"_s);
    TozmTest test;
    // importBank must not keep those first five: when the limit is passed, the test stays empty.
    QVERIFY(importBank(BankFormat::Gift, bank, options, test).refused());
    QCOMPARE(test.QuestCount(), 0);
}

void tst_BankImport::readsDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    // One list serves the .docx and the .odt fixture, since both must give the same questions
    // whichever way the document was saved.
    const QStringList saved { u"Столица России? | Казань=0 | Москва=1 | Самара=0"_s,
        u"Самая длинная река? | Лена=1 | Дон=0"_s,
        u"Какой океан самый большой? | Атлантический=0 | Тихий=1"_s };
    QTest::addColumn<QStringList>("questions");
    QTest::newRow("Word document saved by LibreOffice") << fixture(u"libreoffice.docx"_s) << saved;
    QTest::newRow("LibreOffice document") << fixture(u"libreoffice.odt"_s) << saved;
    QTest::newRow("the few parts of a Word document") << wordDocument() << typedDocument();
    QTest::newRow("the few parts of a LibreOffice document") << openDocument() << typedDocument();
}

void tst_BankImport::readsDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, questions);

    // Both kinds of document are recognised as the one Document format, and which of them it is
    // gets settled later, during the import.
    QCOMPARE(formatOfContent(document), BankFormat::Document);
    TozmTest test;
    const BankReport report = importBank(BankFormat::Document, document, {}, test);
    QCOMPARE(describe(test), questions);
    QVERIFY2(report.skipped.isEmpty(), qPrintable(report.lines().join(u'\n')));
    const BmpPicture &picture = test.GetQuest(0).Picture();
    QVERIFY(!picture.isEmpty());
    // The first question of each row carries a picture with a blue top left pixel, and the second
    // must not get one, so a new row has to bring a document built the same way.
    QCOMPARE(picture.toImage().pixelColor(0, 0), QColor(Qt::blue));
    QVERIFY(test.GetQuest(1).Picture().isEmpty());
}

void tst_BankImport::importsText_data()
{
    QTest::addColumn<BankFormat>("format");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("questions");

    // The comment before the question sets 3 points, and 33.4% of 3 is 1.002, which gives 1. The
    // comment between the braces is dropped. The doubled backslash leaves a backslash and n in the
    // source, which GIFT reads as a line break, and the Markdown link keeps its caption without
    // the address.
    QTest::newRow("GIFT: line breaks, Markdown, points comment, a comment inside")
        << BankFormat::Gift
        << "// баллы: 3\n[markdown]Первая строка\\nи **вторая** [ссылка](http://x) {\n// пояснение\n=да ~%33.4%почти\n~нет}\n"_ba
        << QStringList { u"Первая строка/и вторая ссылка | да=3 | почти=1 | нет=0"_s };
    // The quotes keep the comma in the first field from splitting it. Without a header the first
    // row is already a question, and rows may differ in their number of variants.
    QTest::newRow("CSV separated by commas, without a header")
        << BankFormat::Csv << "\"a, b\",c,1,d,0\r\ne,f,1\r\n"_ba
        << QStringList { u"a, b | c=1 | d=0"_s, u"e | f=1"_s };
    // The line -5 comes before the first lettered variant, so it joins the question and its minus
    // is not taken for a list mark. The unmarked line after a variant continues that variant, and
    // the asterisk marks the right one.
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
    // The count is checked first because at() on a shorter list would abort the program.
    QCOMPARE(report.skipped.size(), 3);
    QCOMPARE(report.skipped.at(0).text, u"ответ «D» не называет ни одного варианта"_s);
    QCOMPARE(report.skipped.at(1).text, u"нет строки ANSWER с ответом"_s);
    // The first of the lines is the summary, and its numbers must match the three entries above
    // and the two questions taken.
    QCOMPARE(report.lines().constFirst(), u"Взято вопросов: 2, пропущено: 3"_s);
}

void tst_BankImport::takesTheFirstPictureOfAMoodleQuestion()
{
    TozmTest test;
    importBank(BankFormat::MoodleXml, fixture(u"questions.xml"_s), {}, test);
    const BmpPicture &picture = test.GetQuest(0).Picture();
    QCOMPARE(picture.size(), QSize(3, 2));
    // Coordinates start at 0, so (2, 1) is the far corner of a picture 3 wide and 2 high.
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
    // The name serves to load the file and is not passed on, so the suffix cannot help the
    // recognition.
    QCOMPARE(formatOfContent(fixture(file)), format);
}

void tst_BankImport::decodesTheSource_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // Sequences of one, two, three and four bytes; the last becomes a surrogate pair in a QString,
    // and the text after it must not shift.
    QTest::newRow("UTF-8 of every length, beyond the basic plane in the middle")
        << "\xD0\x94\xD0\xB0 \xE2\x80\x94 \xF0\x9F\x98\x80 \xD0\xBD\xD0\xB5\xD1\x82"_ba
        << u"Да — \U0001F600 нет"_s;
    QTest::newRow("a byte order mark inside the text is a character")
        << "\xD0\x94\xEF\xBB\xBF\xF0\x9F\x98\x80\xEF\xBB\xBF!"_ba << u"Д\uFEFF\U0001F600\uFEFF!"_s;
    // Marks at the very start are dropped, even two in a row, while the row above keeps those
    // further on.
    QTest::newRow("two marks at the start") << "\xEF\xBB\xBF\xEF\xBB\xBF\xD0\x94\xD0\xB0"_ba << u"Да"_s;
    // The last two bytes are not valid UTF-8, so the whole input is read as code page 1251, the
    // valid start included: D0 94 becomes two characters and C4 E0 becomes the word's two letters.
    QTest::newRow("code page 1251 after UTF-8 Cyrillic") << "\xD0\x94\xD0\xB0 \xC4\xE0"_ba << u"Р”Р° Да"_s;
    // UTF-8 does not allow surrogates, so these three bytes count as invalid and are read one by
    // one in code page 1251.
    QTest::newRow("a surrogate in three bytes") << "a\xED\xA0\x80"_ba << u"aн\u00A0Ђ"_s;
    QTest::newRow("a sequence cut at the end") << "\xD0\x94\xD0"_ba << u"Р”Р"_s;
    // A byte order mark settles the encoding: the bad byte becomes U+FFFD and there is no fall
    // back to code page 1251.
    QTest::newRow("marked UTF-8 with a bad byte") << "\xEF\xBB\xBF\xD0\x94\xFF"_ba << u"Д\uFFFD"_s;
}

void tst_BankImport::decodesTheSource()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QCOMPARE(decodeSource(bytes), text);
}

// The .moc file is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_GUILESS_MAIN(tst_BankImport)
#include "tst_bankimport.moc"
