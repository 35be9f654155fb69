#include "JournalStatistics.h"

#include <QHash>

#include <algorithm>

namespace {

struct QuestionKey
{
    QByteArray text;
    int occurrence = 0;
    bool operator==(const QuestionKey &) const = default;
};

size_t qHash(const QuestionKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.occurrence);
}

struct Tally
{
    QuestionStatistics figures;
    QHash<QByteArray, int> wrongChoices;
    QList<QByteArray> wrongOrder; // first-met order, so a tie goes to the variant met first
};

} // namespace

TestStatistics ComputeStatistics(const QList<ResultRecord> &records)
{
    TestStatistics statistics;
    for (int grade = 0; grade <= 5; ++grade)
        statistics.gradeCounts.insert(grade, 0);

    QList<double> coefficients;
    QHash<QuestionKey, int> tallyIndex;
    QList<Tally> tallies;
    for (const ResultRecord &record : records) {
        if (!record.loaded())
            continue;
        ++statistics.results;
        ++statistics.gradeCounts[record.figures.grade()];
        coefficients.append(double(record.figures.coefficient()));

        QHash<QByteArray, int> seen;
        for (const RecordedQuestion &question : record.questions) {
            const QuestionKey key { question.text, seen[question.text]++ };
            auto found = tallyIndex.constFind(key);
            if (found == tallyIndex.cend()) {
                found = tallyIndex.insert(key, int(tallies.size()));
                tallies.append(Tally {});
                tallies.last().figures.text = question.text;
            }
            Tally &tally = tallies[*found];
            ++tally.figures.asked;
            const int variant = question.chosenVariant();
            if (variant < 0)
                continue;
            ++tally.figures.answered;
            if (question.answeredRight()) {
                ++tally.figures.right;
            } else {
                const QByteArray &answer = question.answers.at(variant);
                if (tally.wrongChoices[answer]++ == 0)
                    tally.wrongOrder.append(answer);
            }
        }
    }

    if (!coefficients.isEmpty()) {
        double sum = 0.0;
        for (double coefficient : std::as_const(coefficients))
            sum += coefficient;
        statistics.meanCoefficient = sum / double(coefficients.size());
        std::sort(coefficients.begin(), coefficients.end());
        const qsizetype middle = coefficients.size() / 2;
        statistics.medianCoefficient = coefficients.size() % 2 != 0
            ? coefficients.at(middle)
            : (coefficients.at(middle - 1) + coefficients.at(middle)) / 2.0;
    }

    for (Tally &tally : tallies) {
        for (const QByteArray &answer : std::as_const(tally.wrongOrder)) {
            const int count = tally.wrongChoices.value(answer);
            if (count > tally.figures.commonWrongCount) {
                tally.figures.commonWrongAnswer = answer;
                tally.figures.commonWrongCount = count;
            }
        }
        statistics.questions.append(std::move(tally.figures));
    }
    return statistics;
}
