#pragma once

#include "ResultRecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>

// How one question went across a class. Questions are told apart by their text (each student has
// the questions in their own order); a text asked twice in one test counts as two questions.
struct QuestionStatistics
{
    QByteArray text;
    int asked = 0; // results that hold the question
    int answered = 0;
    int right = 0;
    QByteArray commonWrongAnswer; // the wrong variant chosen most often; empty when none was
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
    QList<QuestionStatistics> questions; // in the order they are first met
};

// Statistics over the loaded records given (the caller picks those of one test).
TestStatistics ComputeStatistics(const QList<ResultRecord> &records);
