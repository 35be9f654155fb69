/*
 * Turns the loaded results into counts for each question and into the grade spread, mean and
 * median. Questions and their tallies sit in two lists sharing one row index. With a test, the
 * rows are fixed from its questions and each result is graded again; without one, rows grow as
 * questions turn up that pair with none so far. Each answer goes through count, and figuresOf
 * turns the finished tallies into the question figures.
 */
#include "JournalStatistics.h"

#include "QuestionMatching.h"
#include "Regrading.h"

#include <QHash>

#include <algorithm>

namespace {

// Running counts for one row of the question list. wrongOrder holds each key of wrongChoices once,
// because the hash keeps no order.
struct Tally
{
    ScoreTotals totals;
    QHash<QByteArray, int> wrongChoices;
    QList<QByteArray> wrongOrder; // first-met order, so a tie lists the variant met first first
};

// Counts one result's answer to a question: its best points, the points of the choice, and the
// text of a choice that the totals do not count as right.
void count(Tally &tally, qint32 maxPoints, std::optional<qint32> points, const RecordedQuestion &answered)
{
    // Comparing the count before and after leaves it to ScoreTotals to decide what is right.
    const qint32 rightBefore = tally.totals.correct;
    tally.totals.add(maxPoints, points);
    if (!points || tally.totals.correct != rightBefore)
        return;
    const QByteArray &answer = answered.answers.at(answered.chosenVariant());
    // The old count is tested, so a text enters wrongOrder at its first choice and not again.
    if (tally.wrongChoices[answer]++ == 0)
        tally.wrongOrder.append(answer);
}

QuestionStatistics figuresOf(const QByteArray &text, const Tally &tally)
{
    QuestionStatistics figures;
    figures.text = text;
    figures.asked = tally.totals.questions;
    figures.answered = tally.totals.answered;
    figures.right = tally.totals.correct;
    // With counts A 2, B 3, C 3 in first-met order, B replaces A and C joins B, giving a count of
    // 3.
    for (const QByteArray &answer : tally.wrongOrder) {
        const int chosen = tally.wrongChoices.value(answer);
        if (chosen > figures.commonWrongCount) {
            figures.commonWrongAnswers = { answer };
            figures.commonWrongCount = chosen;
        } else if (chosen == figures.commonWrongCount) {
            figures.commonWrongAnswers.append(answer);
        }
    }
    return figures;
}

} // namespace

TestStatistics computeStatistics(const QList<ResultRecord> &records, const std::optional<ResultRecord> &test)
{
    TestStatistics statistics;
    for (int grade = 0; grade <= 5; ++grade)
        statistics.gradeCounts.insert(grade, 0);

    QList<RecordedQuestion> questions = test ? test->questions : QList<RecordedQuestion>();
    // Must stay as long as questions: both are indexed by the same row.
    QList<Tally> tallies(questions.size());
    QList<double> coefficients;
    for (const ResultRecord &record : records) {
        if (!record.loaded())
            continue;
        ++statistics.results;
        ResultFigures figures = record.figures;
        if (test) {
            const QList<RegradedAnswer> answers = regradedAnswers(record, *test);
            figures = regradedFigures(answers, *test);
            // Answers follow the test's order. A question the result does not hold has no
            // resultQuestion and does not count as asked.
            for (qsizetype index = 0; index < answers.size(); ++index) {
                const RegradedAnswer &answer = answers.at(index);
                if (answer.resultQuestion)
                    count(tallies[index], questions.at(index).maxPoints, answer.points,
                        record.questions.at(*answer.resultQuestion));
            }
        } else {
            // Paired before the loop appends, so rows added by this record are matched from the
            // next one on.
            const QuestionPairing pairing = pairQuestions(record.questions, questions);
            for (qsizetype index = 0; index < record.questions.size(); ++index) {
                const RecordedQuestion &question = record.questions.at(index);
                qsizetype row = pairing.testOfResult.at(index).value_or(-1);
                if (row < 0) {
                    row = questions.size();
                    questions.append(question);
                    tallies.append(Tally {});
                }
                count(tallies[row], question.maxPoints, question.chosenPoints(), question);
            }
        }
        ++statistics.gradeCounts[figures.grade()];
        coefficients.append(double(figures.coefficient()));
    }

    if (!coefficients.isEmpty()) {
        double sum = 0.0;
        for (double coefficient : std::as_const(coefficients))
            sum += coefficient;
        statistics.meanCoefficient = sum / double(coefficients.size());
        std::sort(coefficients.begin(), coefficients.end());
        // Needs the sorted list: 0.2, 0.4, 0.6, 0.9 gives middle 2 and a median of 0.5.
        const qsizetype middle = coefficients.size() / 2;
        statistics.medianCoefficient = coefficients.size() % 2 != 0
            ? coefficients.at(middle)
            : (coefficients.at(middle - 1) + coefficients.at(middle)) / 2.0;
    }

    for (qsizetype row = 0; row < questions.size(); ++row)
        statistics.questions.append(figuresOf(questions.at(row).text, tallies.at(row)));
    return statistics;
}
