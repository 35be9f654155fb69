#include "ProgramRandom.h"
#include "UGenOzmel.h"

#include <QTest>

namespace {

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
    quest.SetChosen(questCase.chosen);
}

// Each question's text is its original position; each variant's text is "<question>.<variant>".
void fillNumbered(TozmTest &test, const QList<int> &answerCounts)
{
    for (int q = 0; q < answerCounts.size(); ++q) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText(QByteArray::number(q));
        for (int a = 0; a < answerCounts[q]; ++a)
            quest.AddAnswer(QByteArray::number(q) + '.' + QByteArray::number(a), q * 100 + a);
    }
}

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

} // namespace

Q_DECLARE_METATYPE(QList<QuestCase>)

class TestTozmTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void totals_data();
    void totals();
    void totalsWrapLikeSigned32Bits();
    void deleteAndExchangeQuests();
    void clearEmptiesEverything();
    void assignCopiesNamesAndIndependentQuestions();
    void shuffleDrawsAsTheAlgorithmSays_data();
    void shuffleDrawsAsTheAlgorithmSays();
    void shuffleLeavesChosenAndCorrectVariants();
    void questIndexOutOfRangeRaises();
};

void TestTozmTest::totals_data()
{
    QTest::addColumn<QList<QuestCase>>("quests");
    QTest::addColumn<qint32>("maxScore");
    QTest::addColumn<qint32>("score");
    QTest::addColumn<qint32>("answered");
    QTest::addColumn<qint32>("correct");

    QTest::newRow("empty") << QList<QuestCase> {} << 0 << 0 << 0 << 0;
    QTest::newRow("0 3 3, second chosen") << QList<QuestCase> { { { 0, 3, 3 }, 1 } } << 3 << 3 << 1 << 1;
    QTest::newRow("0 3 3, third chosen") << QList<QuestCase> { { { 0, 3, 3 }, 2 } } << 3 << 3 << 1 << 1;
    QTest::newRow("negative only") << QList<QuestCase> { { { -2, -1 }, 0 }, { { -2, -1 }, 1 } } << 0 << -3
                                   << 2 << 0;
    QTest::newRow("all zero") << QList<QuestCase> { { { 0, 0 }, 1 } } << 0 << 0 << 1 << 1;
    QTest::newRow("unanswered and wrong") << QList<QuestCase> { { { 1, 0 }, -1 }, { { 1, 0 }, -1 },
        { { 1, 0 }, 1 }, { { 2, 1 }, 0 }, { { 0, 4 }, 1 } }
                                          << 9 << 6 << 3 << 2;
}

void TestTozmTest::totals()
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

void TestTozmTest::totalsWrapLikeSigned32Bits()
{
    TozmTest test;
    addQuest(test, { { 0x7FFFFFFF }, 0 });
    addQuest(test, { { 2 }, 0 });
    QCOMPARE(test.MaxScore(), qint32(-0x7FFFFFFF));
    QCOMPARE(test.Score(), qint32(-0x7FFFFFFF));
}

void TestTozmTest::deleteAndExchangeQuests()
{
    TozmTest test;
    fillNumbered(test, { 0, 0, 0 });
    TQuest &last = test.GetQuest(2);
    test.DeleteQuest(0);
    QCOMPARE(test.QuestCount(), 2);
    QCOMPARE(&test.GetQuest(1), &last); // the remaining questions are the same objects
    test.ExchangeQuests(0, 1);
    QCOMPARE(test.GetQuest(0).Text(), QByteArray("2"));
    test.ExchangeQuests(1, 1);
    QCOMPARE(test.GetQuest(1).Text(), QByteArray("1"));
}

void TestTozmTest::clearEmptiesEverything()
{
    TozmTest test;
    fillNumbered(test, { 2 });
    test.SetTestName("t");
    test.SetStudName("s");
    test.SetFileName(QStringLiteral("/tmp/f.ozt"));
    test.Clear();
    QCOMPARE(test.QuestCount(), 0);
    QVERIFY(test.TestName().isEmpty());
    QVERIFY(test.StudName().isEmpty());
    QVERIFY(test.FileName().isEmpty());
}

void TestTozmTest::assignCopiesNamesAndIndependentQuestions()
{
    TozmTest source;
    fillNumbered(source, { 2, 3 });
    source.SetTestName("test");
    source.SetStudName("student");
    source.SetFileName(QStringLiteral("/tmp/result.ozr"));
    source.GetQuest(1).SetChosen(2);

    TozmTest copy;
    fillNumbered(copy, { 1, 1, 1 });
    copy.Assign(source);
    QCOMPARE(copy.TestName(), QByteArray("test"));
    QCOMPARE(copy.StudName(), QByteArray("student"));
    QCOMPARE(copy.FileName(), QStringLiteral("/tmp/result.ozr"));
    QCOMPARE(order(copy), order(source));
    QCOMPARE(copy.GetQuest(1).Chosen(), 2);

    copy.GetQuest(0).SetText("changed");
    copy.GetQuest(1).DeleteAnswer(0);
    copy.DeleteQuest(0);
    QCOMPARE(source.QuestCount(), 2);
    QCOMPARE(source.GetQuest(0).Text(), QByteArray("0"));
    QCOMPARE(source.GetQuest(1).AnswerCount(), 3);
}

void TestTozmTest::shuffleDrawsAsTheAlgorithmSays_data()
{
    QTest::addColumn<QList<int>>("answerCounts");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("empty") << QList<int> {} << 1u;
    QTest::newRow("one question") << QList<int> { 4 } << 2u;
    QTest::newRow("ten questions") << QList<int> { 0, 1, 2, 3, 4, 5, 1, 0, 7, 2 } << 3u;
    QTest::newRow("another seed") << QList<int> { 5, 5, 5 } << 99u;
}

// Replays the draws of the same seed: (n + 1) / 2 + 1 question exchanges, then for every question
// with two or more variants (a + 1) / 2 + 1 variant exchanges, each from two draws.
void TestTozmTest::shuffleDrawsAsTheAlgorithmSays()
{
    QFETCH(QList<int>, answerCounts);
    QFETCH(quint32, seed);
    TozmTest test;
    fillNumbered(test, answerCounts);

    SetRandomSeed(seed);
    QList<int> questOrder;
    const int n = int(answerCounts.size());
    for (int q = 0; q < n; ++q)
        questOrder.append(q);
    if (n > 0) {
        for (int attempt = 0; attempt < (n + 1) / 2 + 1; ++attempt) {
            const int i = Random(n);
            const int j = Random(n);
            questOrder.swapItemsAt(i, j);
        }
    }
    QList<QByteArray> expectedOrder;
    for (const int q : questOrder) {
        QList<int> variants;
        for (int a = 0; a < answerCounts[q]; ++a)
            variants.append(a);
        const int a = int(variants.size());
        if (a >= 2) {
            for (int attempt = 0; attempt < (a + 1) / 2 + 1; ++attempt) {
                const int i = Random(a);
                const int j = Random(a);
                variants.swapItemsAt(i, j);
            }
        }
        QByteArray line = QByteArray::number(q) + ':';
        for (const int v : variants)
            line += ' ' + QByteArray::number(q) + '.' + QByteArray::number(v) + '='
                + QByteArray::number(q * 100 + v);
        expectedOrder.append(line);
    }
    const int nextDraw = Random(1000000);

    SetRandomSeed(seed);
    test.Shuffle();
    QCOMPARE(order(test), expectedOrder);
    QCOMPARE(Random(1000000), nextDraw);
}

void TestTozmTest::shuffleLeavesChosenAndCorrectVariants()
{
    TozmTest test;
    addQuest(test, { { 0, 5, 1, 5 }, 2 });
    test.GetQuest(0).SetSpareIndex(3);
    SetRandomSeed(7);
    test.Shuffle();
    const TQuest &quest = test.GetQuest(0);
    QCOMPARE(quest.Chosen(), 2);
    QCOMPARE(quest.SpareIndex(), 3);
    int best = 0;
    for (int a = 0; a < quest.AnswerCount(); ++a) {
        QCOMPARE(quest.GetAnswer(a), QByteArray::number(quest.GetPoints(a)));
        best += quest.GetPoints(a) == 5;
    }
    QCOMPARE(best, 2);
}

void TestTozmTest::questIndexOutOfRangeRaises()
{
    TozmTest test;
    test.AddQuest();
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, test.GetQuest(1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, test.DeleteQuest(-1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, test.ExchangeQuests(0, 1));
}

QTEST_GUILESS_MAIN(TestTozmTest)
#include "tst_tozmtest.moc"
