#pragma once

#include "ResultRecord.h"

#include <QList>

#include <optional>

// Which question of a test each question of a result is. A result holds the questions and their
// variants in its own shuffled order, and a test may ask the same stem several times, so a
// question is known by its whole content: its text, the set of its variant texts and its picture,
// with the points of the variants as the finest mark. Questions equal in all of it pair first, then
// those equal in less of it, so an untouched result always pairs every question with its own and
// a changed one keeps the pairs that tell what was changed.
struct QuestionPairing
{
    QList<std::optional<int>> testOfResult; // for each question of the result, its test question
    QList<std::optional<int>> resultOfTest; // for each question of the test, the result's question
};

QuestionPairing pairQuestions(const QList<RecordedQuestion> &result, const QList<RecordedQuestion> &test);

// For each variant of `ours`, the variant of `theirs` with the same text (and the same points,
// where a text is given twice), or nothing.
QList<std::optional<int>> pairVariants(const RecordedQuestion &ours, const RecordedQuestion &theirs);
