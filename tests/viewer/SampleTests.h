#pragma once

#include "Cp1251.h"
#include "UGenOzmel.h"

#include <QList>

// Small tests for the viewer: each question's text is "Вопрос <n>" (from 1), each variant's text
// "Вариант <n>.<m>" (from 1), with the points given.
inline void addQuestion(TozmTest &test, const QList<qint32> &points, qint32 chosen = -1)
{
    const int number = test.AddQuest() + 1;
    TQuest &quest = test.GetQuest(number - 1);
    quest.SetText(toCp1251(QStringLiteral("Вопрос %1").arg(number)).value());
    for (qsizetype m = 0; m < points.size(); ++m)
        quest.AddAnswer(toCp1251(QStringLiteral("Вариант %1.%2").arg(number).arg(m + 1)).value(), points[m]);
    quest.SetChosen(chosen);
}

inline void fillSample(TozmTest &test, int questions, const QList<qint32> &points = { 1, 0, 0 })
{
    test.setTestName(toCp1251(QStringLiteral("Проверочный тест")).value());
    for (int q = 0; q < questions; ++q)
        addQuestion(test, points);
}
