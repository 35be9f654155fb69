#include "Regrading.h"

#include "Cp1251.h"

#include <QHash>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype QuotedLength = 40;

QString quoted(const QByteArray &text)
{
    QString shown = fromCp1251(text).simplified();
    if (shown.size() > QuotedLength)
        shown = shown.left(QuotedLength - 1) + u'…';
    return u'«' + shown + u'»';
}

// Pairs the texts of `ours` with equal texts of `theirs`, the k-th of a text with the k-th;
// gives for each of ours the index in theirs, or nothing.
QList<std::optional<int>> matchTexts(const QList<QByteArray> &ours, const QList<QByteArray> &theirs)
{
    QHash<QByteArray, QList<int>> free;
    for (int index = int(theirs.size()) - 1; index >= 0; --index)
        free[theirs.at(index)].append(index);
    QList<std::optional<int>> matches;
    matches.reserve(ours.size());
    for (const QByteArray &text : ours) {
        auto found = free.find(text);
        if (found == free.end() || found->isEmpty()) {
            matches.append(std::nullopt);
        } else {
            matches.append(found->takeLast());
        }
    }
    return matches;
}

QList<QByteArray> questionTexts(const ResultRecord &record)
{
    QList<QByteArray> texts;
    texts.reserve(record.questions.size());
    for (const RecordedQuestion &question : record.questions)
        texts.append(question.text);
    return texts;
}

QList<QByteArray> sortedAnswers(const RecordedQuestion &question)
{
    QList<QByteArray> answers = question.answers;
    std::sort(answers.begin(), answers.end());
    return answers;
}

// Compares one question of the result with its question in the test; gives for each variant of
// the result the index of the test's variant of the same text, or nothing.
QList<std::optional<int>> compareVariants(
    const RecordedQuestion &ours, const RecordedQuestion &theirs, QStringList &differences)
{
    const QList<std::optional<int>> matches = matchTexts(ours.answers, theirs.answers);
    QList<bool> testVariantMatched(theirs.answers.size(), false);
    for (const std::optional<int> &match : matches) {
        if (match)
            testVariantMatched[*match] = true;
    }
    QList<int> missing;
    for (int index = 0; index < theirs.answers.size(); ++index) {
        if (!testVariantMatched.at(index))
            missing.append(index);
    }

    const QString inQuestion = u" в вопросе "_s + quoted(theirs.text);
    qsizetype nextMissing = 0;
    for (int index = 0; index < ours.answers.size(); ++index) {
        const std::optional<int> &match = matches.at(index);
        if (!match) {
            if (nextMissing < missing.size()) {
                differences.append(u"изменён текст варианта "_s + quoted(ours.answers.at(index))
                    + u" (в тесте "_s + quoted(theirs.answers.at(missing.at(nextMissing++))) + u')'
                    + inQuestion);
            } else {
                differences.append(u"лишний вариант "_s + quoted(ours.answers.at(index)) + inQuestion);
            }
        } else if (ours.points.at(index) != theirs.points.at(*match)) {
            differences.append(u"изменены баллы варианта "_s + quoted(ours.answers.at(index)) + inQuestion
                + u": "_s + QString::number(ours.points.at(index)) + u" вместо "_s
                + QString::number(theirs.points.at(*match)));
        }
    }
    for (; nextMissing < missing.size(); ++nextMissing)
        differences.append(
            u"нет варианта "_s + quoted(theirs.answers.at(missing.at(nextMissing))) + inQuestion);
    return matches;
}

} // namespace

RegradeOutcome Regrade(const ResultRecord &result, const ResultRecord &test)
{
    RegradeOutcome outcome;
    QStringList &differences = outcome.differences;
    if (result.testName != test.testName)
        differences.append(u"другое название теста: "_s + quoted(result.testName));

    QList<std::optional<int>> questionMatches = matchTexts(questionTexts(result), questionTexts(test));
    QList<std::optional<int>> resultOfTest(test.questions.size());
    for (int index = 0; index < questionMatches.size(); ++index) {
        if (questionMatches.at(index))
            resultOfTest[*questionMatches.at(index)] = index;
    }

    // A question of the result whose text is not in the test, with the very variants of a test
    // question left over, is that question with its text changed.
    QList<bool> changedText(result.questions.size(), false);
    for (int index = 0; index < result.questions.size(); ++index) {
        if (questionMatches.at(index))
            continue;
        const QList<QByteArray> answers = sortedAnswers(result.questions.at(index));
        for (int testIndex = 0; testIndex < test.questions.size(); ++testIndex) {
            if (!resultOfTest.at(testIndex) && sortedAnswers(test.questions.at(testIndex)) == answers) {
                resultOfTest[testIndex] = index;
                questionMatches[index] = testIndex;
                changedText[index] = true;
                break;
            }
        }
    }

    for (int index = 0; index < result.questions.size(); ++index) {
        const QByteArray &text = result.questions.at(index).text;
        if (!questionMatches.at(index))
            differences.append(u"лишний вопрос "_s + quoted(text));
        else if (changedText.at(index))
            differences.append(u"изменён текст вопроса "_s + quoted(text) + u" (в тесте "_s
                + quoted(test.questions.at(*questionMatches.at(index)).text) + u')');
    }

    ResultFigures &figures = outcome.figures;
    figures.questions = qint32(test.questions.size());
    for (int testIndex = 0; testIndex < test.questions.size(); ++testIndex) {
        const RecordedQuestion &testQuestion = test.questions.at(testIndex);
        figures.maxScore += testQuestion.maxPoints;
        if (!resultOfTest.at(testIndex)) {
            differences.append(u"нет вопроса "_s + quoted(testQuestion.text));
            continue;
        }
        const RecordedQuestion &answered = result.questions.at(*resultOfTest.at(testIndex));
        const QList<std::optional<int>> variants = compareVariants(answered, testQuestion, differences);
        const int chosen = answered.chosenVariant();
        if (chosen < 0 || !variants.at(chosen))
            continue;
        const qint32 points = testQuestion.points.at(*variants.at(chosen));
        figures.score += points;
        if (points == testQuestion.maxPoints)
            ++figures.correct;
    }
    return outcome;
}
