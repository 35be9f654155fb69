#pragma once

#include "ResultRecord.h"

#include <QStringList>

// A result graded again with the points of the test it came from, and what in it differs from that
// test. The student side receives the points of every variant, so a result can come back with
// points raised, questions removed or texts changed; only the test itself tells.
struct RegradeOutcome
{
    ResultFigures figures;
    QStringList differences; // in Russian, one difference each

    bool matches() const { return differences.isEmpty(); }
};

// Questions are matched by their text, variants within a question by theirs (a text given twice is
// matched in order). The score counts, for every question of the test, the test's points of the
// variant the student chose; a question the result lacks, or a chosen variant whose text is not
// in the test, counts as unanswered.
RegradeOutcome Regrade(const ResultRecord &result, const ResultRecord &test);

// The words that mark a result which differs from its test.
inline constexpr QStringView MismatchMark = u"не совпадает с тестом";
inline constexpr QStringView MatchMark = u"совпадает с тестом";
