#pragma once

#include "Cp1251.h"
#include "UGenOzmel.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <utility>

// Builds tests and results with the model, for the journal's tests.
namespace ClassResults {

using namespace Qt::StringLiterals;

struct Question
{
    QString text;
    QList<std::pair<QString, qint32>> variants; // text and points
    qint32 chosen = -1;
    QColor picture = {}; // a small picture of this colour; none when invalid
};

inline void fill(
    TozmTest &test, const QString &testName, const QString &student, const QList<Question> &questions)
{
    test.Clear();
    test.setTestName(*toCp1251(testName));
    test.setStudName(*toCp1251(student));
    for (const Question &question : questions) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText(*toCp1251(question.text));
        for (const auto &[text, points] : question.variants)
            quest.AddAnswer(*toCp1251(text), points);
        quest.SetChosen(question.chosen);
        if (question.picture.isValid()) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(question.picture);
            quest.Picture().setImage(image);
        }
    }
}

// Writes the result into `path`; gives the path, or an empty text when it could not be written.
inline QString save(
    const QString &path, const QString &testName, const QString &student, const QList<Question> &questions)
{
    TozmTest test;
    fill(test, testName, student, questions);
    return test.SaveToFile(path) == rcOk ? path : QString();
}

// The three questions of the test "Алгебра": 2, 3 and 1 points at best.
inline QList<Question> algebra(qint32 first, qint32 second, qint32 third)
{
    return {
        { u"2 + 2 ="_s, { { u"4"_s, 2 }, { u"5"_s, 0 }, { u"22"_s, 0 } }, first },
        { u"3 · 3 ="_s, { { u"6"_s, 0 }, { u"9"_s, 3 } }, second },
        { u"Корень из 9"_s, { { u"3"_s, 1 }, { u"-3"_s, 1 }, { u"81"_s, 0 } }, third },
    };
}

// A test that asks its stems twice: two statements to pick from, and two pictures with the same
// variants, right in turn; the chosen variants given.
inline QList<Question> repeatedStems(qint32 earth, qint32 water, qint32 cat, qint32 dog)
{
    const QString statement = u"Выберите верное утверждение:"_s;
    const QString picture = u"Что изображено на рисунке?"_s;
    return {
        { statement, { { u"Земля круглая"_s, 1 }, { u"Земля плоская"_s, 0 } }, earth },
        { statement, { { u"Вода сухая"_s, 0 }, { u"Вода мокрая"_s, 1 } }, water },
        { picture, { { u"кот"_s, 1 }, { u"пёс"_s, 0 } }, cat, Qt::black },
        { picture, { { u"кот"_s, 0 }, { u"пёс"_s, 1 } }, dog, Qt::white },
    };
}

} // namespace ClassResults
