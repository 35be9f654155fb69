/*
 * Feeds hand-made draft questions to appendDrafts and checks what lands in the test and what the
 * report says about the rest. Drafts carry weights in percent or points of their own, and the
 * options and the grade decide how weights become whole points. Most checks compare the entire
 * test as text through describe, so an unwanted extra question fails them too. Each check starts
 * with a fresh test and report, because appendDrafts adds to what they already hold.
 */
#include "BankBuilder.h"
#include "TestDescription.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each variant is given as text, weight in percent and optional points of its own. Leaving out
// grade means that the source states none, which differs from a grade of 0.
DraftQuest draft(const QString &text, const QList<DraftVariant> &variants, std::optional<double> grade = {})
{
    DraftQuest quest;
    quest.place = u"строка 1"_s;
    quest.text = text;
    quest.variants = variants;
    quest.grade = grade;
    return quest;
}

} // namespace

class tst_BankBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void worksOutThePoints_data();
    void worksOutThePoints();
    void questionWorthNothingIsSkippedNotRaised();
    void notesWhatIsTakenOtherwise();
    void skipsTextsOutsideTheCodePageWithTheirPosition();
    void skipsWhatTheFileCannotHold();
    void keepsPointsWithinWhatTheFileHolds_data();
    void keepsPointsWithinWhatTheFileHolds();
    void countsLineBreaksAsTheTestStoresThem();
    void refusesMoreQuestionsThanTheFileHolds();
};

void tst_BankBuilder::worksOutThePoints_data()
{
    QTest::addColumn<std::optional<int>>("points");
    QTest::addColumn<std::optional<double>>("grade");
    QTest::addColumn<QString>("expected");

    // With the full mark raised to 3, 50 % is 1.5 and becomes 2, and 33.4 % is 1.002 and becomes
    // 1.
    QTest::newRow("1 by default, raised so that 33.4 % keeps a share")
        << std::optional<int>() << std::optional<double>() << u"? | a=3 | b=2 | c=1 | d=0"_s;
    // Points set in the options are kept as they are: 50 % of 1 rounds up to 1, while 0.334 rounds
    // to 0.
    QTest::newRow("the teacher's 1 point, though 33.4 % then gives nothing")
        << std::optional<int>(1) << std::optional<double>() << u"? | a=1 | b=1 | c=0 | d=0"_s;
    QTest::newRow("the source's grade")
        << std::optional<int>() << std::optional<double>(3) << u"? | a=3 | b=2 | c=1 | d=0"_s;
    // 2.5 is doubled to 5, so that the full mark is whole; 50 % is then 2.5, taken as 3, and 33.4
    // % is 1.67, taken as 2.
    QTest::newRow("a grade that is not whole, multiplied instead of rounded")
        << std::optional<int>() << std::optional<double>(2.5) << u"? | a=5 | b=3 | c=2 | d=0"_s;
    // The 10 replaces the grade of 3 rather than scaling it: 33.4 % of 10 is 3.34, taken as 3.
    QTest::newRow("the teacher's points before the grade")
        << std::optional<int>(10) << std::optional<double>(3) << u"? | a=10 | b=5 | c=3 | d=0"_s;
}

void tst_BankBuilder::worksOutThePoints()
{
    QFETCH(std::optional<int>, points);
    QFETCH(std::optional<double>, grade);
    QFETCH(QString, expected);

    ImportOptions options;
    options.points = points;
    TozmTest test;
    BankReport report;
    appendDrafts(
        { draft(u"?"_s, { { u"a"_s, 100, {} }, { u"b"_s, 50, {} }, { u"c"_s, 33.4, {} }, { u"d"_s, 0, {} } },
            grade) },
        options, test, report);
    QCOMPARE(describe(test), QStringList { expected });
}

// A grade of 0 leaves nothing to raise a weight's share from (a factor of 1/0 once made every
// variant's points not a number).
void tst_BankBuilder::questionWorthNothingIsSkippedNotRaised()
{
    TozmTest test;
    BankReport report;
    // The second weight of 33.4 is the kind that would be raised if the question were worth
    // anything.
    appendDrafts({ draft(u"?"_s, { { u"a"_s, 100, {} }, { u"b"_s, 33.4, {} } }, 0.0) }, {}, test, report);
    QCOMPARE(describe(test), QStringList());
    QCOMPARE(report.skipped.size(), 1);
}

void tst_BankBuilder::notesWhatIsTakenOtherwise()
{
    TozmTest test;
    BankReport report;
    ImportOptions options;
    options.points = 2;
    // In order: a negative weight is taken as 0 with a note; no variant worth points skips the
    // question; 20 % of 2 is 0.4 and becomes 0 with a note; a variant of blanks skips the
    // question; spaces around a text are kept.
    appendDrafts({ draft(u"минус"_s, { { u"a"_s, 100, {} }, { u"b"_s, -50, {} } }),
                     draft(u"ноль"_s, { { u"a"_s, 0, {} }, { u"b"_s, 0, {} } }),
                     draft(u"доля"_s, { { u"a"_s, 100, {} }, { u"b"_s, 20, {} } }),
                     draft(u"пустой"_s, { { u"a"_s, 100, {} }, { u" \t"_s, 0, {} } }),
                     draft(u" с пробелами\t"_s, { { u"a "_s, 100, {} } }) },
        options, test, report);
    QCOMPARE(describe(test),
        (QStringList { u"минус | a=2 | b=0"_s, u"доля | a=2 | b=0"_s, u" с пробелами\t | a =2"_s }));
    // Two notes mean that the negative weight gets just the one about being replaced, not a second
    // one about giving 0 points, and that a plain weight of 0 gets none.
    QCOMPARE(report.notes.size(), 2);
    QCOMPARE(report.notes.at(0).text,
        u"отрицательный вес варианта 2 заменён нулём: баллы теста не бывают меньше 0"_s);
    QCOMPARE(report.notes.at(1).text, u"вес 20% варианта 2 при 2 баллах за правильный ответ даёт 0 баллов"_s);
    QCOMPARE(report.skipped.size(), 2);
    QCOMPARE(report.skipped.at(0).text, u"ни один вариант не даёт баллов"_s);
    QCOMPARE(report.skipped.at(1).text,
        u"вариант 2 без текста (например, только рисунок), а варианты теста хранят только текст"_s);
    QCOMPARE(report.taken, 3);
}

void tst_BankBuilder::skipsTextsOutsideTheCodePageWithTheirPosition()
{
    TozmTest test;
    BankReport report;
    appendDrafts({ draft(u"Вопрос"_s, { { u"да"_s, 100, {} }, { u"ответ ✓ верный"_s, 0, {} } }),
                     draft(u"Вопрос 2"_s, { { u"да"_s, 100, {} } }) },
        {}, test, report);
    // One unsuitable character drops its whole question, yet the next draft is still imported.
    QCOMPARE(describe(test), QStringList { u"Вопрос 2 | да=1"_s });
    QCOMPARE(report.skipped.size(), 1);
    // Positions and variant numbers count from 1: five letters and a space come before the sign,
    // so it is at 7.
    QCOMPARE(report.skipped.at(0).text,
        u"знак «✓» (U+2713) в тексте варианта 2, позиция 7, не входит в кодовую страницу 1251"_s);
}

void tst_BankBuilder::skipsWhatTheFileCannotHold()
{
    ImportOptions options;
    options.maxVariants = 2;
    // The limit counts bytes in code page 1251, one per letter: "годный" takes 6 and fits, though
    // it would take 12 in UTF-8, while "длинный текст" takes 13.
    options.maxTextBytes = 8;
    TozmTest test;
    BankReport report;
    // The last two drafts give points directly. These count in spite of the weight of 0, and 65535
    // itself is still accepted.
    appendDrafts(
        { draft(u"три"_s, { { u"a"_s, 100, {} }, { u"b"_s, 0, {} }, { u"c"_s, 0, {} } }),
            draft(u"длинный текст"_s, { { u"a"_s, 100, {} } }), draft(u"баллы"_s, { { u"a"_s, 0, 70000 } }),
            draft(u"годный"_s, { { u"a"_s, 0, 65535 } }) },
        options, test, report);
    QCOMPARE(describe(test), QStringList { u"годный | a=65535"_s });
    QCOMPARE(report.skipped.size(), 3);
    QCOMPARE(report.skipped.at(0).text, u"вариантов больше, чем вмещает тест (2)"_s);
    QCOMPARE(report.skipped.at(1).text, u"текст слишком длинный для теста в тексте вопроса"_s);
    QCOMPARE(report.skipped.at(2).text, u"баллы варианта 1 больше 65535"_s);
}

void tst_BankBuilder::keepsPointsWithinWhatTheFileHolds_data()
{
    QTest::addColumn<std::optional<double>>("grade");
    QTest::addColumn<double>("percent");
    QTest::addColumn<std::optional<double>>("points");
    // An empty list here means that the question was not imported, and an empty text in the next
    // column that nothing was skipped.
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("skipped");

    const QString beyond = u"баллы варианта 1 больше 65535"_s;
    QTest::newRow("65535 points") << std::optional<double>() << 0.0 << std::optional<double>(65535)
                                  << QStringList { u"q | a=65535"_s } << QString();
    QTest::newRow("65536 points") << std::optional<double>() << 0.0 << std::optional<double>(65536)
                                  << QStringList() << beyond;
    // Points that are not whole are multiplied until they are, never rounded: 65535.4 becomes 327677.
    QTest::newRow("65535.4 made whole")
        << std::optional<double>() << 0.0 << std::optional<double>(65535.4) << QStringList() << beyond;
    // Doubling gives 131071. Cutting off the fraction would have let 65535 through.
    QTest::newRow("65535.5 made whole")
        << std::optional<double>() << 0.0 << std::optional<double>(65535.5) << QStringList() << beyond;
    // The limit applies to what a variant receives, not to the grade: half of 131070 is exactly
    // 65535, and half of 131072 is one too many.
    QTest::newRow("a share of 65535") << std::optional<double>(131070) << 50.0 << std::optional<double>()
                                      << QStringList { u"q | a=65535"_s } << QString();
    QTest::newRow("a share of 65536")
        << std::optional<double>(131072) << 50.0 << std::optional<double>() << QStringList() << beyond;
}

void tst_BankBuilder::keepsPointsWithinWhatTheFileHolds()
{
    QFETCH(std::optional<double>, grade);
    QFETCH(double, percent);
    QFETCH(std::optional<double>, points);
    QFETCH(QStringList, taken);
    QFETCH(QString, skipped);

    TozmTest test;
    BankReport report;
    appendDrafts({ draft(u"q"_s, { { u"a"_s, percent, points } }, grade) }, {}, test, report);
    QCOMPARE(describe(test), taken);
    // The first entry is read only when there is one, so a row that expects no skipping compares
    // two empty texts.
    QCOMPARE(report.skipped.isEmpty() ? QString() : report.skipped.constFirst().text, skipped);
}

void tst_BankBuilder::countsLineBreaksAsTheTestStoresThem()
{
    ImportOptions options;
    options.maxTextBytes = 8;
    TozmTest test;
    BankReport report;
    // A line break is stored as two bytes, \r\n. "abc\ndefg" has 8 characters but takes 9 bytes
    // and is skipped; "abc\ndef" takes exactly 8 and fits.
    appendDrafts(
        { draft(u"Да\nс ✓"_s, { { u"a"_s, 100, {} } }), draft(u"abc\ndefg"_s, { { u"a"_s, 100, {} } }),
            draft(u"abc\ndef"_s, { { u"a"_s, 100, {} } }) },
        options, test, report);
    QCOMPARE(test.QuestCount(), 1);
    QCOMPARE(test.GetQuest(0).Text(), "abc\r\ndef"_ba);
    QCOMPARE(report.skipped.size(), 2);
    // The sign is the sixth character of the draft but the seventh once the break counts as two.
    QCOMPARE(report.skipped.at(0).text,
        u"знак «✓» (U+2713) в тексте вопроса, позиция 7, не входит в кодовую страницу 1251"_s);
    QCOMPARE(report.skipped.at(1).text, u"текст слишком длинный для теста в тексте вопроса"_s);
}

void tst_BankBuilder::refusesMoreQuestionsThanTheFileHolds()
{
    ImportOptions options;
    options.maxQuestions = 3;
    TozmTest test;
    // A question that was there before the import counts towards the limit, so there is room for
    // two more.
    test.GetQuest(test.AddQuest()).SetText("old");
    BankReport report;
    const DraftQuest quest = draft(u"новый"_s, { { u"a"_s, 100, {} } });
    // One old and two new questions make exactly 3, which is still allowed.
    appendDrafts({ quest, quest }, options, test, report);
    QVERIFY(!report.refused());
    appendDrafts({ quest }, options, test, report);
    // A refusal concerns the whole call: the test stays at 3 questions, and taken keeps the 2 from
    // the first call on the same report.
    QCOMPARE(report.refusal, u"вопросов в тесте было бы 4, а тест вмещает не более 3"_s);
    QCOMPARE(test.QuestCount(), 3);
    QCOMPARE(report.taken, 2);
}

QTEST_GUILESS_MAIN(tst_BankBuilder)
#include "tst_bankbuilder.moc"
