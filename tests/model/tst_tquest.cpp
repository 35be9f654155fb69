/*
 * Checks a single TQuest: its defaults, the floor of its maximum points, the range rule for its
 * two stored indexes, editing of variants, and copying. Each slot builds its own questions, so no
 * state passes between them. Texts and points are read back together after an edit, because a
 * variant is the pair of both and they must move as one.
 */
#include "UGenOzmel.h"

#include <QImage>
#include <QTest>

namespace {

// Adds one variant per value, with the number as its text. Nothing is chosen, so Chosen() starts
// at -1.
TQuest questWithPoints(const QList<qint32> &points)
{
    TQuest quest;
    for (const qint32 value : points)
        quest.AddAnswer(QByteArray::number(value), value);
    return quest;
}

} // namespace

class tst_TQuest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newQuestionHasDefaults();
    void maxPointsIsNeverBelowZero_data();
    void maxPointsIsNeverBelowZero();
    void setChosenKeepsItInRange_data();
    void setChosenKeepsItInRange();
    void deleteAnswerMovesLaterVariantsDown();
    void exchangeAnswersSwapsTextsAndPoints();
    void indexOutOfRangeRaises();
    void assignMakesAnIndependentCopy();
};

void tst_TQuest::newQuestionHasDefaults()
{
    const TQuest quest;
    QCOMPARE(quest.Chosen(), -1);
    QCOMPARE(quest.SpareIndex(), 0);
    QCOMPARE(quest.AnswerCount(), 0);
    QCOMPARE(quest.MaxPoints(), 0);
    QVERIFY(quest.Text().isEmpty());
    QVERIFY(quest.Picture().isEmpty());
}

void tst_TQuest::maxPointsIsNeverBelowZero_data()
{
    QTest::addColumn<QList<qint32>>("points");
    QTest::addColumn<qint32>("maxPoints");
    QTest::newRow("none") << QList<qint32> {} << 0;
    QTest::newRow("0 3 3") << QList<qint32> { 0, 3, 3 } << 3;
    // The best variant is worth -1, yet the result is 0, because the maximum is never taken below
    // zero.
    QTest::newRow("negative only") << QList<qint32> { -2, -1 } << 0;
    // A negative value in the middle and the best one at the end: the search must run through the
    // whole list.
    QTest::newRow("best last") << QList<qint32> { 1, -5, 7 } << 7;
}

void tst_TQuest::maxPointsIsNeverBelowZero()
{
    QFETCH(QList<qint32>, points);
    QFETCH(qint32, maxPoints);
    QCOMPARE(questWithPoints(points).MaxPoints(), maxPoints);
}

void tst_TQuest::setChosenKeepsItInRange_data()
{
    QTest::addColumn<int>("answerCount");
    QTest::addColumn<qint32>("value");
    QTest::addColumn<qint32>("expected");
    QTest::newRow("last variant") << 3 << 2 << 2;
    QTest::newRow("unanswered again") << 3 << -1 << -1;
    // The expected 1 is the index stored before the call, not a clamped value: an index out of
    // range leaves the old one in place.
    QTest::newRow("-2 ignored") << 3 << -2 << 1;
    QTest::newRow("count ignored") << 3 << 3 << 1;
    QTest::newRow("no variants, 0 ignored") << 0 << 0 << -1;
    QTest::newRow("no variants, -1 taken") << 0 << -1 << -1;
}

void tst_TQuest::setChosenKeepsItInRange()
{
    QFETCH(int, answerCount);
    QFETCH(qint32, value);
    QFETCH(qint32, expected);
    TQuest quest = questWithPoints(QList<qint32>(answerCount, 1));
    // Stores a known 1 first, so that an ignored value can be told from an accepted one. With no
    // variants this call is itself ignored and the default -1 remains.
    quest.SetChosen(1);
    quest.SetSpareIndex(1);
    quest.SetChosen(value);
    quest.SetSpareIndex(value);
    QCOMPARE(quest.Chosen(), expected);
    // The spare index follows the same range rule but starts at 0, not -1. Without variants, a
    // value of 0 is ignored and leaves that 0, while -1 is accepted.
    QCOMPARE(quest.SpareIndex(), answerCount == 0 ? (value == -1 ? -1 : 0) : expected);
}

void tst_TQuest::deleteAnswerMovesLaterVariantsDown()
{
    TQuest quest;
    quest.AddAnswer("A", 1);
    quest.AddAnswer("B", 2);
    quest.AddAnswer("C", 3);
    quest.SetChosen(2);
    quest.DeleteAnswer(0);
    QCOMPARE(quest.AnswerCount(), 2);
    QCOMPARE(quest.GetAnswer(0), QByteArray("B"));
    QCOMPARE(quest.GetPoints(0), 2);
    QCOMPARE(quest.GetAnswer(1), QByteArray("C"));
    QCOMPARE(quest.GetPoints(1), 3);
    // The chosen index stays; it no longer names a variant, so it reads as unanswered.
    QCOMPARE(quest.Chosen(), 2);
    QCOMPARE(quest.chosenPoints(), std::nullopt);
    // Index 2 was valid before the deletion and now lies one past the end.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, quest.GetPoints(2));
}

void tst_TQuest::exchangeAnswersSwapsTextsAndPoints()
{
    TQuest quest;
    quest.AddAnswer("A", 1);
    quest.AddAnswer("B", 2);
    quest.SetChosen(1);
    quest.ExchangeAnswers(0, 1);
    QCOMPARE(quest.GetAnswer(0), QByteArray("B"));
    QCOMPARE(quest.GetPoints(0), 2);
    QCOMPARE(quest.GetAnswer(1), QByteArray("A"));
    QCOMPARE(quest.GetPoints(1), 1);
    // The exchange leaves the chosen index alone, so the choice passes from "B" to "A". A caller
    // that wants the choice to stay with its variant has to move the index itself.
    QCOMPARE(quest.Chosen(), 1);
    quest.ExchangeAnswers(1, 1);
    QCOMPARE(quest.GetAnswer(1), QByteArray("A"));
}

void tst_TQuest::indexOutOfRangeRaises()
{
    TQuest quest;
    quest.AddAnswer("A", 1);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, quest.GetAnswer(1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, quest.SetPoints(-1, 0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, quest.DeleteAnswer(1));
    // One valid index is not enough: the second must be checked as well.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, quest.ExchangeAnswers(0, 1));
}

void tst_TQuest::assignMakesAnIndependentCopy()
{
    TQuest source;
    source.SetText("text");
    source.AddAnswer("A", 5);
    source.AddAnswer("B", -2);
    source.SetChosen(1);
    source.SetSpareIndex(1);
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(source.Picture().setImage(image));

    TQuest copy;
    // A variant of its own, which Assign must drop; otherwise the count below would be 3.
    copy.AddAnswer("old", 1);
    copy.Assign(source);
    QCOMPARE(copy.Text(), source.Text());
    QCOMPARE(copy.AnswerCount(), 2);
    QCOMPARE(copy.GetPoints(1), -2);
    QCOMPARE(copy.Chosen(), 1);
    QCOMPARE(copy.SpareIndex(), 1);
    QCOMPARE(copy.Picture(), source.Picture());

    // Texts, points and picture are altered in the copy, then read from the source, to show that
    // the two share no state.
    copy.SetAnswer(0, "changed");
    copy.SetPoints(0, 9);
    copy.Picture().clear();
    QCOMPARE(source.GetAnswer(0), QByteArray("A"));
    QCOMPARE(source.GetPoints(0), 5);
    QVERIFY(!source.Picture().isEmpty());

    // Assigning an empty question must also remove the picture and variants the target already
    // had, not merely skip what the source lacks.
    TQuest empty;
    source.Assign(empty);
    QVERIFY(source.Picture().isEmpty());
    QCOMPARE(source.AnswerCount(), 0);
}

QTEST_GUILESS_MAIN(tst_TQuest)
#include "tst_tquest.moc"
