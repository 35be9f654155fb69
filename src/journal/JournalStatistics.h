#pragma once

#include "ResultRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <optional>

// How one question went across a class.
struct QuestionStatistics
{
    QByteArray text;
    int asked = 0; // results that hold the question
    int answered = 0;
    int right = 0;
    // The wrong variants chosen most often, every one of a tie in the order first met; empty when
    // no wrong variant was chosen.
    QList<QByteArray> commonWrongAnswers;
    int commonWrongCount = 0;

    // Right answers among the results that hold the question: an unanswered question counts as wrong.
    double shareRight() const { return asked > 0 ? double(right) / asked : 0.0; }
};

struct TestStatistics
{
    int results = 0;
    QMap<int, int> gradeCounts; // grade -> results; 0 to 5 always present
    double meanCoefficient = 0.0;
    double medianCoefficient = 0.0;
    QList<QuestionStatistics> questions;
};

// Statistics over the loaded records given (the caller picks those of one test). Each student has
// the questions in an own order, so the questions of every result are paired with one list by
// their content (pairQuestions). Given the test itself, that list is the test's questions in its
// order, and every figure comes from the result graded again against the test (regrade); otherwise
// it is the questions of the first result, with those of later results that pair with none of them
// after, and the figures are the stored ones.
TestStatistics computeStatistics(
    const QList<ResultRecord> &records, const std::optional<ResultRecord> &test = std::nullopt);
