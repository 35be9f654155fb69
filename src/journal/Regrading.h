#pragma once

#include "ResultRecord.h"

#include <QStringList>

#include <optional>

// A result graded again with the points of the test it came from, and what in it differs from that
// test. The student side receives the points of every variant, so a result can come back with
// points raised, questions removed or texts changed; only the test itself tells.
struct RegradeOutcome
{
    ResultFigures figures;
    QStringList differences; // in Russian, one difference each

    bool matches() const { return differences.isEmpty(); }
};

// Questions are paired by their content (pairQuestions), variants within a question by their
// text. The score counts, for every question of the test, the test's points of the variant the
// student chose; a question the result lacks, or a chosen variant whose text is not in the test,
// counts as unanswered.
RegradeOutcome regrade(const ResultRecord &result, const ResultRecord &test);

// How the result answered one question of its test.
struct RegradedAnswer
{
    std::optional<int> resultQuestion; // the result's question paired with it; none when missing
    std::optional<qint32> points; // the test's points of the chosen variant; none when unanswered
};

// The answers of the result to each question of the test, in the test's order, scored as regrade
// scores them; what differs from the test is added to `differences` when given.
QList<RegradedAnswer> regradedAnswers(
    const ResultRecord &result, const ResultRecord &test, QStringList *differences = nullptr);

// The totals of those answers with the test's points.
ResultFigures regradedFigures(const QList<RegradedAnswer> &answers, const ResultRecord &test);

// The words that mark a result which differs from its test.
inline constexpr QStringView MismatchMark = u"не совпадает с тестом";
inline constexpr QStringView MatchMark = u"совпадает с тестом";
