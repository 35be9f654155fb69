/*
 * Checks how a TozmTest holds its TQuest objects: totals, removal and exchange, clearing, copying
 * and shuffling. Builders in the anonymous namespace fill a test, and two readers turn it into
 * comparable values: order() records exact positions, while partsByText() ignores them, so a
 * shuffle can be judged both by what moved and by what had to stay together. The random seed is
 * set through a free function rather than on the test object, so it has to be set before Shuffle()
 * for a repeatable result.
 */
#include "ProgramRandom.h"
#include "UGenOzmel.h"

#include <QImage>
#include <QMap>
#include <QTest>

#include <algorithm>

namespace {

// One question of the totals table: the points of its variants in order, and the index of the
// chosen one, -1 for unanswered.
struct QuestCase
{
    QList<qint32> points;
    qint32 chosen;
};

void addQuest(TozmTest &test, const QuestCase &questCase)
{
    TQuest &quest = test.GetQuest(test.AddQuest());
    for (const qint32 points : questCase.points)
        quest.AddAnswer(QByteArray::number(points), points);
    // Comes after the variants are added, because SetChosen ignores an index that names no variant
    // yet.
    quest.SetChosen(questCase.chosen);
}

// Each question's text is its original position; each variant's text is "<question>.<variant>".
void fillNumbered(TozmTest &test, const QList<int> &answerCounts)
{
    for (int q = 0; q < answerCounts.size(); ++q) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText(QByteArray::number(q));
        // Points are built from both indexes, so variant 1 of question 2 is "2.1" with 201 points.
        // A swap that moved a text without its points would therefore show.
        for (int a = 0; a < answerCounts[q]; ++a)
            quest.AddAnswer(QByteArray::number(q) + '.' + QByteArray::number(a), q * 100 + a);
    }
}

// Renders the test as one line per question in its present order, for example "1: 1.0=100
// 1.1=101", so that a single list comparison covers the positions, texts and points.
QList<QByteArray> order(const TozmTest &test)
{
    QList<QByteArray> texts;
    for (int q = 0; q < test.QuestCount(); ++q) {
        const TQuest &quest = test.GetQuest(q);
        QByteArray line = quest.Text() + ':';
        for (int a = 0; a < quest.AnswerCount(); ++a)
            line += ' ' + quest.GetAnswer(a) + '=' + QByteArray::number(quest.GetPoints(a));
        texts.append(line);
    }
    return texts;
}

// What belongs to one question, in an order that does not depend on the variants' order.
struct QuestParts
{
    QList<QByteArray> variants; // "<text>=<points>", sorted
    // Kept as text, not as an index, since shuffling variants changes the index. Stays empty for
    // an unanswered question.
    QByteArray chosenVariant;
    QSize pictureSize;

    friend bool operator==(const QuestParts &, const QuestParts &) = default;
};

// Keys the parts by question text, so the texts must be distinct, as fillNumbered makes them; two
// questions with one text would have their variants merged into one entry.
QMap<QByteArray, QuestParts> partsByText(const TozmTest &test)
{
    QMap<QByteArray, QuestParts> parts;
    for (int q = 0; q < test.QuestCount(); ++q) {
        const TQuest &quest = test.GetQuest(q);
        QuestParts &questParts = parts[quest.Text()];
        for (int a = 0; a < quest.AnswerCount(); ++a)
            questParts.variants.append(quest.GetAnswer(a) + '=' + QByteArray::number(quest.GetPoints(a)));
        std::sort(questParts.variants.begin(), questParts.variants.end());
        // An unanswered question has -1 here, and GetAnswer raises for an index out of range.
        if (quest.Chosen() >= 0)
            questParts.chosenVariant = quest.GetAnswer(quest.Chosen());
        questParts.pictureSize = quest.Picture().size();
    }
    return parts;
}

} // namespace

// addColumn and QFETCH carry the list as a metatype, so this stands before the first table that
// uses it.
Q_DECLARE_METATYPE(QList<QuestCase>)

class tst_TozmTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void totals_data();
    void totals();
    void totalsWrapLikeSigned32Bits();
    void deleteAndExchangeQuests();
    void clearEmptiesEverything();
    void clearChosenLeavesEveryQuestionUnanswered();
    void assignCopiesNamesAndIndependentQuestions();
    void shuffleKeepsEveryQuestionWithItsOwnParts_data();
    void shuffleKeepsEveryQuestionWithItsOwnParts();
    void shuffleReorders();
    void shuffleGivesTheSameOrderForTheSameSeed();
    void shuffleLeavesSpareIndex();
    void questIndexOutOfRangeRaises();
};

void tst_TozmTest::totals_data()
{
    QTest::addColumn<QList<QuestCase>>("quests");
    QTest::addColumn<qint32>("maxScore");
    QTest::addColumn<qint32>("score");
    QTest::addColumn<qint32>("answered");
    QTest::addColumn<qint32>("correct");

    QTest::newRow("empty") << QList<QuestCase> {} << 0 << 0 << 0 << 0;
    // Two variants tie for the maximum of 3; this row and the next show that choosing either one
    // counts as correct.
    QTest::newRow("0 3 3, second chosen") << QList<QuestCase> { { { 0, 3, 3 }, 1 } } << 3 << 3 << 1 << 1;
    QTest::newRow("0 3 3, third chosen") << QList<QuestCase> { { { 0, 3, 3 }, 2 } } << 3 << 3 << 1 << 1;
    // The maximum of a question is never below zero, so both give 0. The choices score -2 and -1,
    // -3 together, and neither reaches its maximum, hence two answered and none correct.
    QTest::newRow("negative only") << QList<QuestCase> { { { -2, -1 }, 0 }, { { -2, -1 }, 1 } } << 0 << -3
                                   << 2 << 0;
    // Choosing a variant worth 0 is still correct when 0 is the most the question can give.
    QTest::newRow("all zero") << QList<QuestCase> { { { 0, 0 }, 1 } } << 0 << 0 << 1 << 1;
    // Maximum 1+1+1+2+4 = 9, with unanswered questions included. The three choices give 0+2+4 = 6,
    // and the last two reach their maximum, so two are correct.
    QTest::newRow("unanswered and wrong") << QList<QuestCase> { { { 1, 0 }, -1 }, { { 1, 0 }, -1 },
        { { 1, 0 }, 1 }, { { 2, 1 }, 0 }, { { 0, 4 }, 1 } }
                                          << 9 << 6 << 3 << 2;
}

void tst_TozmTest::totals()
{
    QFETCH(QList<QuestCase>, quests);
    TozmTest test;
    for (const QuestCase &questCase : quests)
        addQuest(test, questCase);
    QTEST(test.MaxScore(), "maxScore");
    QTEST(test.Score(), "score");
    QTEST(test.AnsweredCount(), "answered");
    QTEST(test.CorrectCount(), "correct");
}

void tst_TozmTest::totalsWrapLikeSigned32Bits()
{
    TozmTest test;
    // 0x7FFFFFFF + 2 is 0x80000001, which read as a signed 32-bit number is -0x7FFFFFFF. The sum
    // has to wrap instead of saturating or widening.
    addQuest(test, { { 0x7FFFFFFF }, 0 });
    addQuest(test, { { 2 }, 0 });
    QCOMPARE(test.MaxScore(), qint32(-0x7FFFFFFF));
    QCOMPARE(test.Score(), qint32(-0x7FFFFFFF));
}

void tst_TozmTest::deleteAndExchangeQuests()
{
    TozmTest test;
    fillNumbered(test, { 0, 0, 0 });
    // This reference is used after the deletion, so removing a question must not move or copy the
    // others in memory.
    TQuest &last = test.GetQuest(2);
    test.DeleteQuest(0);
    QCOMPARE(test.QuestCount(), 2);
    QCOMPARE(&test.GetQuest(1), &last); // the remaining questions are the same objects
    // Questions "1" and "2" are left at positions 0 and 1; the exchange puts "2" first.
    test.ExchangeQuests(0, 1);
    QCOMPARE(test.GetQuest(0).Text(), QByteArray("2"));
    // Exchanging a question with itself is allowed and changes nothing.
    test.ExchangeQuests(1, 1);
    QCOMPARE(test.GetQuest(1).Text(), QByteArray("1"));
}

void tst_TozmTest::clearEmptiesEverything()
{
    TozmTest test;
    fillNumbered(test, { 2 });
    test.setTestName("t");
    test.setStudName("s");
    test.setFileName(QStringLiteral("/tmp/f.ozt"));
    test.Clear();
    QCOMPARE(test.QuestCount(), 0);
    QVERIFY(test.TestName().isEmpty());
    QVERIFY(test.StudName().isEmpty());
    QVERIFY(test.FileName().isEmpty());
}

void tst_TozmTest::clearChosenLeavesEveryQuestionUnanswered()
{
    TozmTest test;
    addQuest(test, { { 1, 2 }, 1 });
    addQuest(test, { { 3 }, -1 });
    addQuest(test, { { 0, 4, 5 }, 2 });
    test.clearChosen();
    for (int q = 0; q < test.QuestCount(); ++q)
        QCOMPARE(test.GetQuest(q).Chosen(), -1);
    // Clearing the choices leaves the variants themselves in place.
    QCOMPARE(test.GetQuest(2).AnswerCount(), 3);
    QCOMPARE(test.AnsweredCount(), 0);
}

void tst_TozmTest::assignCopiesNamesAndIndependentQuestions()
{
    TozmTest source;
    fillNumbered(source, { 2, 3 });
    source.setTestName("test");
    source.setStudName("student");
    source.setFileName(QStringLiteral("/tmp/result.ozr"));
    source.GetQuest(1).SetChosen(2);

    TozmTest copy;
    // The target starts with three questions of its own, so an Assign that appended instead of
    // replacing would fail the comparison below.
    fillNumbered(copy, { 1, 1, 1 });
    copy.Assign(source);
    QCOMPARE(copy.TestName(), QByteArray("test"));
    QCOMPARE(copy.StudName(), QByteArray("student"));
    QCOMPARE(copy.FileName(), QStringLiteral("/tmp/result.ozr"));
    QCOMPARE(order(copy), order(source));
    QCOMPARE(copy.GetQuest(1).Chosen(), 2);

    // Changes to the text, the variants and the question list of the copy must not reach the
    // source.
    copy.GetQuest(0).SetText("changed");
    copy.GetQuest(1).DeleteAnswer(0);
    copy.DeleteQuest(0);
    QCOMPARE(source.QuestCount(), 2);
    QCOMPARE(source.GetQuest(0).Text(), QByteArray("0"));
    QCOMPARE(source.GetQuest(1).AnswerCount(), 3);
}

void tst_TozmTest::shuffleKeepsEveryQuestionWithItsOwnParts_data()
{
    QTest::addColumn<QList<int>>("answerCounts");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("empty") << QList<int> {} << 1u;
    QTest::newRow("one question") << QList<int> { 4 } << 2u;
    QTest::newRow("ten questions") << QList<int> { 0, 1, 2, 3, 4, 5, 1, 0, 7, 2 } << 3u;
    QTest::newRow("another seed") << QList<int> { 5, 5, 5 } << 99u;
}

// Whatever the order, each question keeps its text, its variants with their points, its picture and
// the variant that was chosen; nothing is lost or doubled.
void tst_TozmTest::shuffleKeepsEveryQuestionWithItsOwnParts()
{
    QFETCH(QList<int>, answerCounts);
    QFETCH(quint32, seed);
    TozmTest test;
    fillNumbered(test, answerCounts);
    for (int q = 0; q < test.QuestCount(); ++q) {
        TQuest &quest = test.GetQuest(q);
        // Widths run from 1 upwards, so the size alone tells which question a picture belongs to.
        QImage image(q + 1, 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(quest.Picture().setImage(image));
        // Chooses the last variant; a question without variants gets -1 and stays unanswered.
        quest.SetChosen(quest.AnswerCount() - 1);
    }
    const QMap<QByteArray, QuestParts> before = partsByText(test);

    setRandomSeed(seed);
    test.Shuffle();

    QCOMPARE(test.QuestCount(), answerCounts.size());
    QCOMPARE(partsByText(test), before);
}

// Over a few seeds, the questions and the variants of each question come out in other orders; a
// single question stays where it is.
void tst_TozmTest::shuffleReorders()
{
    TozmTest single;
    fillNumbered(single, { 6 });
    TozmTest several;
    fillNumbered(several, { 3, 3, 3, 3, 3, 3 });
    const QList<QByteArray> singleBefore = order(single);
    const QList<QByteArray> severalBefore = order(several);
    bool variantsMoved = false;
    bool questionsMoved = false;

    // The shuffles build on one another, as neither test is refilled between seeds. One seed may
    // leave an order unchanged, so movement is gathered over all twenty.
    for (quint32 seed = 1; seed <= 20; ++seed) {
        setRandomSeed(seed);
        single.Shuffle();
        QCOMPARE(single.GetQuest(0).Text(), QByteArray("0"));
        variantsMoved |= order(single) != singleBefore;
        // Not seeded again: the draws continue from where the shuffle of the single question
        // stopped.
        several.Shuffle();
        // The first or last question leaving its place is enough to prove that questions move.
        questionsMoved |= several.GetQuest(0).Text() != "0" || several.GetQuest(5).Text() != "5";
    }

    QVERIFY(variantsMoved);
    QVERIFY(questionsMoved);
    QVERIFY(order(several) != severalBefore);
}

// The order a seed gives is fixed: a change of how many exchanges are drawn, or of what they
// exchange, shows here even when every question keeps its parts.
void tst_TozmTest::shuffleGivesTheSameOrderForTheSameSeed()
{
    TozmTest test;
    fillNumbered(test, { 2, 3, 1, 4, 3 });
    test.GetQuest(1).SetChosen(1);

    setRandomSeed(2024);
    test.Shuffle();

    const QList<QByteArray> expected { "0: 0.0=0 0.1=1", "2: 2.0=200", "1: 1.0=100 1.2=102 1.1=101",
        "3: 3.0=300 3.3=303 3.2=302 3.1=301", "4: 4.0=400 4.2=402 4.1=401" };
    QCOMPARE(order(test), expected);
    // Question "1" had "1.1" chosen at index 1. It now stands at position 2 with its variants in
    // the order 1.0, 1.2, 1.1, so the choice has followed its variant to index 2.
    QCOMPARE(test.GetQuest(2).Chosen(), 2);
}

void tst_TozmTest::shuffleLeavesSpareIndex()
{
    TozmTest test;
    addQuest(test, { { 0, 5, 1, 5 }, 2 });
    // Unlike the chosen index, the spare index does not follow a variant; it keeps its number
    // through the shuffle.
    test.GetQuest(0).SetSpareIndex(3);
    setRandomSeed(7);
    test.Shuffle();
    QCOMPARE(test.GetQuest(0).SpareIndex(), 3);
}

void tst_TozmTest::questIndexOutOfRangeRaises()
{
    TozmTest test;
    test.AddQuest();
    // With one question, index 1 is the first one past the end. ExchangeQuests must check its
    // second index too, even though the first is valid.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, test.GetQuest(1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, test.DeleteQuest(-1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, test.ExchangeQuests(0, 1));
}

QTEST_GUILESS_MAIN(tst_TozmTest)
#include "tst_tozmtest.moc"
