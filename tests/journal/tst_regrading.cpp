#include "ClassResults.h"
#include "Regrading.h"
#include "ResultRecord.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace ClassResults;

// A result graded again against its test, tampered with in the ways a student computer could.
class TestRegrading : public QObject
{
    Q_OBJECT

private:
    static ResultRecord recordOf(const QString &testName, const QList<Question> &questions)
    {
        TozmTest test;
        fill(test, testName, u"Иванов"_s, questions);
        return RecordOf(test);
    }

private Q_SLOTS:
    void tamperedResults_data()
    {
        QTest::addColumn<QString>("testName");
        QTest::addColumn<QList<Question>>("questions");
        QTest::addColumn<QStringList>("differences");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("correct");

        // The test: 2, 3 and 1 points at best; this student earns 2 + 0 + 1 of 6.
        const QList<Question> honest = algebra(0, 0, 1);
        QTest::newRow("untouched, in another order")
            << u"Алгебра"_s << QList<Question> { honest.at(2), honest.at(0), honest.at(1) } << QStringList()
            << 3 << 2;

        QList<Question> raised = honest;
        raised[1].variants[0].second = 3;
        QTest::newRow("points raised")
            << u"Алгебра"_s << raised
            << QStringList { u"изменены баллы варианта «6» в вопросе «3 · 3 =»: 3 вместо 0"_s } << 3 << 2;

        QTest::newRow("question removed") << u"Алгебра"_s << QList<Question> { honest.at(0), honest.at(2) }
                                          << QStringList { u"нет вопроса «3 · 3 =»"_s } << 3 << 2;

        QList<Question> questionText = honest;
        questionText[0].text = u"2 + 2 = ?"_s;
        QTest::newRow("question text changed")
            << u"Алгебра"_s << questionText
            << QStringList { u"изменён текст вопроса «2 + 2 = ?» (в тесте «2 + 2 =»)"_s } << 3 << 2;

        QList<Question> variantText = honest;
        variantText[0].variants[0].first = u"четыре"_s;
        QTest::newRow("chosen variant's text changed")
            << u"Алгебра"_s << variantText
            << QStringList { u"изменён текст варианта «четыре» (в тесте «4») в вопросе «2 + 2 =»"_s } << 1
            << 1;

        QList<Question> extra = honest;
        extra.append({ u"Подарок"_s, { { u"да"_s, 10 } }, 0 });
        QTest::newRow("question added")
            << u"Алгебра"_s << extra << QStringList { u"лишний вопрос «Подарок»"_s } << 3 << 2;

        QList<Question> fewerVariants = honest;
        fewerVariants[2].variants.removeLast();
        QTest::newRow("variant removed")
            << u"Алгебра"_s << fewerVariants << QStringList { u"нет варианта «81» в вопросе «Корень из 9»"_s }
            << 3 << 2;

        QTest::newRow("other test name")
            << u"Алгебра 2"_s << honest << QStringList { u"другое название теста: «Алгебра 2»"_s } << 3 << 2;
    }

    void tamperedResults()
    {
        QFETCH(QString, testName);
        QFETCH(QList<Question>, questions);
        QFETCH(QStringList, differences);
        QFETCH(int, score);
        QFETCH(int, correct);

        const ResultRecord test = recordOf(u"Алгебра"_s, algebra(-1, -1, -1));
        const RegradeOutcome outcome = Regrade(recordOf(testName, questions), test);
        QCOMPARE(outcome.differences, differences);
        QCOMPARE(outcome.matches(), differences.isEmpty());
        QCOMPARE(outcome.figures.questions, 3);
        QCOMPARE(outcome.figures.maxScore, 6);
        QCOMPARE(outcome.figures.score, score);
        QCOMPARE(outcome.figures.correct, correct);
    }

    void raisedPointsDoNotRaiseTheGrade()
    {
        // The wrong answer "6" claimed to be worth 3: stored 6 of 6, against the test 3 of 6.
        QList<Question> raised = algebra(0, 0, 1);
        raised[1].variants[0].second = 3;
        const ResultRecord result = recordOf(u"Алгебра"_s, raised);
        QCOMPARE(result.figures.grade(), 5);
        const RegradeOutcome outcome = Regrade(result, recordOf(u"Алгебра"_s, algebra(-1, -1, -1)));
        QCOMPARE(outcome.figures.grade(), 2);
        QVERIFY(!outcome.matches());
    }
};

QTEST_GUILESS_MAIN(TestRegrading)
#include "tst_regrading.moc"
