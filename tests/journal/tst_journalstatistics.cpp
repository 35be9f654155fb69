/*
 * Checks the figures computed from a list of result records: grades, mean and median coefficient,
 * and for each question how many answered, how many were right and which wrong answer was the most
 * common. Tests are filled in memory, turned into records with recordOf and handed to
 * computeStatistics, with or without the record of the test itself. Much of the checking is about
 * matching: the same question has to be recognised across results that hold it at different
 * places, and questions with equal text have to be kept apart.
 */
#include "ClassResults.h"
#include "JournalStatistics.h"
#include "ResultRecord.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace ClassResults;

// Statistics of a hand-made class of four, each with the questions in an order of their own.
class tst_JournalStatistics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classFigures()
    {
        // Reversing moves whole questions, each with its chosen variant, so the score of a student
        // does not change; what changes is the place where the statistics find each question.
        const auto record = [](const QString &student, QList<Question> questions, bool reversed) {
            if (reversed)
                std::reverse(questions.begin(), questions.end());
            TozmTest test;
            fill(test, u"Алгебра"_s, student, questions);
            return recordOf(test);
        };
        QList<ResultRecord> records {
            record(u"А"_s, algebra(0, 1, 0), false), // 6 of 6, grade 5
            record(u"Б"_s, algebra(1, 1, 2), true), // 3 of 6, grade 2
            record(u"В"_s, algebra(2, 0, -1), true), // 0 of 6, grade 0
            record(u"Г"_s, algebra(1, 1, 1), false), // 4 of 6, grade 3
        };
        ResultRecord failed;
        failed.failure = u"Не могу загрузить тест"_s;
        records.append(failed);
        const TestStatistics statistics = computeStatistics(records);
        // Five records went in; the one with a failure counts neither here nor in the grades and
        // means below.
        QCOMPARE(statistics.results, 4);
        // Grades that nobody got are present with a zero, so a reader of the map finds all of 0 to
        // 5.
        QCOMPARE(statistics.gradeCounts,
            (QMap<int, int> { { 0, 1 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 0 }, { 5, 1 } }));
        QCOMPARE(statistics.meanCoefficient, (1.0 + 0.5 + 0.0 + 4.0 / 6.0) / 4.0);
        // With an even number of results the median is the mean of the two in the middle: in 0,
        // 3/6, 4/6, 1 these are 3/6 and 4/6.
        QCOMPARE(statistics.medianCoefficient, (0.5 + 4.0 / 6.0) / 2.0);

        QCOMPARE(statistics.questions.size(), 3);
        const QuestionStatistics &sum = statistics.questions.at(0);
        QCOMPARE(sum.text, *toCp1251(u"2 + 2 ="_s));
        QCOMPARE(sum.asked, 4);
        QCOMPARE(sum.answered, 4);
        // Only the first student chose "4"; the others chose "5", "22" and "5".
        QCOMPARE(sum.right, 1);
        QCOMPARE(sum.shareRight(), 0.25);
        // "5" twice, "22" once.
        QCOMPARE(sum.commonWrongAnswers, QList<QByteArray> { *toCp1251(u"5"_s) });
        QCOMPARE(sum.commonWrongCount, 2);

        // The students chose "3", "81", nothing and "-3", in the order of the records.
        const QuestionStatistics &root = statistics.questions.at(2);
        QCOMPARE(root.text, *toCp1251(u"Корень из 9"_s));
        // Either of the two right variants counts; one student left it out.
        QCOMPARE(root.answered, 3);
        QCOMPARE(root.right, 2);
        QCOMPARE(root.commonWrongAnswers, QList<QByteArray> { *toCp1251(u"81"_s) });

        const QuestionStatistics &product = statistics.questions.at(1);
        // Three students chose "9" and one chose the wrong "6".
        QCOMPARE(product.right, 3);
        QCOMPARE(product.commonWrongCount, 1);
    }

    void aTextAskedTwiceCountsAsTwoQuestions()
    {
        TozmTest test;
        // Text and variants are the same in both, so only the place in the result tells them
        // apart. The first is answered right and the second wrong, which shows if they are merged
        // or swapped.
        fill(test, u"Т"_s, u"А"_s,
            { { u"Да?"_s, { { u"да"_s, 1 }, { u"нет"_s, 0 } }, 0 },
                { u"Да?"_s, { { u"да"_s, 1 }, { u"нет"_s, 0 } }, 1 } });
        const ResultRecord record = recordOf(test);
        const TestStatistics statistics = computeStatistics({ record });
        QCOMPARE(statistics.questions.size(), 2);
        QCOMPARE(statistics.questions.at(0).right, 1);
        QCOMPARE(statistics.questions.at(1).right, 0);
        QCOMPARE(statistics.questions.at(1).commonWrongAnswers, QList<QByteArray> { *toCp1251(u"нет"_s) });
    }

    void equalStemsAreToldApartByTheirContent()
    {
        // Two students, the second with the questions and variants in another order.
        TozmTest first;
        // All four stems occur in both results. The first two questions differ by their variants,
        // but the last two have the same variants and differ by the picture and by which variant
        // has the points.
        fill(first, u"Природа"_s, u"А"_s, repeatedStems(0, 1, 0, 0));
        QList<Question> questions = repeatedStems(1, 1, 1, 1);
        std::reverse(questions.begin(), questions.end());
        TozmTest second;
        fill(second, u"Природа"_s, u"Б"_s, questions);
        const TestStatistics statistics = computeStatistics({ recordOf(first), recordOf(second) });
        QCOMPARE(statistics.questions.size(), 4);
        QList<int> right;
        for (const QuestionStatistics &question : statistics.questions)
            right.append(question.right);
        // Earth: right, wrong; water: right twice; cat: right, wrong; dog: wrong, right.
        QCOMPARE(right, (QList<int> { 1, 2, 1, 1 }));
        // Both students answered the question about water right, so it has no common wrong answer.
        QCOMPARE(statistics.questions.at(1).commonWrongCount, 0);
    }

    void withTheTestRowsFollowItsOrderAndPoints()
    {
        TozmTest test;
        fill(test, u"Алгебра"_s, {}, algebra(-1, -1, -1));
        // The first result in reverse order, with the wrong "6" claimed to be worth 3.
        QList<Question> raised = algebra(0, 0, 0);
        // By its own file this student has 2 + 3 + 1 = 6 points; by the test the "6" is worth
        // nothing, which leaves 3. The other student has 2 + 3 + 0 = 5.
        raised[1].variants[0].second = 3;
        std::reverse(raised.begin(), raised.end());
        TozmTest first;
        fill(first, u"Алгебра"_s, u"А"_s, raised);
        TozmTest second;
        fill(second, u"Алгебра"_s, u"Б"_s, algebra(0, 1, 2));
        const TestStatistics statistics
            = computeStatistics({ recordOf(first), recordOf(second) }, recordOf(test));

        QStringList texts;
        QList<int> right;
        for (const QuestionStatistics &question : statistics.questions) {
            texts.append(fromCp1251(question.text));
            right.append(question.right);
        }
        // The rows follow the test although the first record lists its questions backwards.
        QCOMPARE(texts, (QStringList { u"2 + 2 ="_s, u"3 · 3 ="_s, u"Корень из 9"_s }));
        // Both chose "4"; "9" was chosen by the second student alone and "3" by the first alone.
        QCOMPARE(right, (QList<int> { 2, 1, 1 }));
        QCOMPARE(statistics.questions.at(1).commonWrongAnswers, QList<QByteArray> { "6" });
        // Graded with the test's points: 3 of 6 and 5 of 6.
        QCOMPARE(statistics.gradeCounts.value(2), 1);
        QCOMPARE(statistics.gradeCounts.value(4), 1);
        QCOMPARE(statistics.meanCoefficient, (3.0 / 6.0 + 5.0 / 6.0) / 2.0);
    }

    void noResults()
    {
        const TestStatistics statistics = computeStatistics({});
        QCOMPARE(statistics.results, 0);
        // The six grades are there even for an empty class, each with nothing counted, and the
        // mean is 0 and not the outcome of a division by zero.
        QCOMPARE(statistics.gradeCounts.size(), 6);
        QCOMPARE(statistics.meanCoefficient, 0.0);
        QVERIFY(statistics.questions.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_JournalStatistics)
#include "tst_journalstatistics.moc"
