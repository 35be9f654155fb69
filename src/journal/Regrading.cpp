/*
 * Grades a recorded result again with the points of its test and puts each difference into Russian
 * words. The work goes from regrade to regradedAnswers, which pairs the questions, has
 * compareVariants match their variants and looks up the points, and then to regradedFigures, which
 * adds them up. The list of answers runs parallel to the test's questions, so both steps must be
 * given the same test.
 */
#include "Regrading.h"

#include "Cp1251.h"
#include "QuestionMatching.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype QuotedLength = 40;

// Whitespace is collapsed first, so a text with line breaks still gives a difference of one line.
// A text of 40 characters stays whole; one of 41 is cut to 39 plus the ellipsis, 40 again, with
// the quotation marks on top.
QString quoted(const QByteArray &text)
{
    QString shown = fromCp1251(text).simplified();
    if (shown.size() > QuotedLength)
        shown = shown.left(QuotedLength - 1) + u'…';
    return u'«' + shown + u'»';
}

// Compares one question of the result with its question in the test; gives for each variant of
// the result the index of the test's variant of the same text, or nothing.
QList<std::optional<int>> compareVariants(
    const RecordedQuestion &ours, const RecordedQuestion &theirs, QStringList &differences)
{
    const QList<std::optional<int>> matches = pairVariants(ours, theirs);
    QList<bool> testVariantMatched(theirs.answers.size(), false);
    for (const std::optional<int> &match : matches) {
        if (match)
            testVariantMatched[*match] = true;
    }
    // The test's variants that nothing in the result matched, in the test's order; the loop below
    // uses them up from the front.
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
            // An unmatched variant is taken for a reworded one as long as the test has unmatched
            // variants left, paired by order alone. With two unmatched here and one in the test,
            // the first is noted as changed and the second as extra.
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
    // What is still left in the list had no unmatched variant of the result to stand against, so
    // it is noted as absent.
    for (; nextMissing < missing.size(); ++nextMissing)
        differences.append(
            u"нет варианта "_s + quoted(theirs.answers.at(missing.at(nextMissing))) + inQuestion);
    return matches;
}

} // namespace

QList<RegradedAnswer> regradedAnswers(
    const ResultRecord &result, const ResultRecord &test, QStringList *differences)
{
    QStringList unused;
    // Without a list from the caller the notes go to a local one, so the code below can append
    // unconditionally.
    QStringList &noted = differences ? *differences : unused;
    const QuestionPairing pairing = pairQuestions(result.questions, test.questions);
    QList<RegradedAnswer> answers;
    answers.reserve(test.questions.size());
    for (int testIndex = 0; testIndex < test.questions.size(); ++testIndex) {
        const RecordedQuestion &testQuestion = test.questions.at(testIndex);
        // Added before the pairing is checked, so a question the result lacks still keeps its
        // place, with no points, and later positions don't shift.
        RegradedAnswer &answer = answers.emplace_back();
        answer.resultQuestion = pairing.resultOfTest.at(testIndex);
        if (!answer.resultQuestion) {
            noted.append(u"нет вопроса "_s + quoted(testQuestion.text));
            continue;
        }
        const RecordedQuestion &answered = result.questions.at(*answer.resultQuestion);
        if (answered.text != testQuestion.text)
            noted.append(u"изменён текст вопроса "_s + quoted(answered.text) + u" (в тесте "_s
                + quoted(testQuestion.text) + u')');
        if (answered.picture != testQuestion.picture)
            noted.append(u"изменён рисунок в вопросе "_s + quoted(testQuestion.text));
        const QList<std::optional<int>> variants = compareVariants(answered, testQuestion, noted);
        const int chosen = answered.chosenVariant();
        // The index chosen in the result is translated before the lookup: if variant 2 was chosen
        // and it matches the test's variant 0, the points come from the test's entry 0, whatever
        // the result recorded. A negative index or an unmatched variant leaves the points empty.
        if (chosen >= 0 && variants.at(chosen))
            answer.points = testQuestion.points.at(*variants.at(chosen));
    }
    for (int index = 0; index < result.questions.size(); ++index) {
        if (!pairing.testOfResult.at(index))
            noted.append(u"лишний вопрос "_s + quoted(result.questions.at(index).text));
    }
    return answers;
}

RegradeOutcome regrade(const ResultRecord &result, const ResultRecord &test)
{
    RegradeOutcome outcome;
    // A differing name is only noted; the figures are computed all the same.
    if (result.testName != test.testName)
        outcome.differences.append(u"другое название теста: "_s + quoted(result.testName));
    outcome.figures = regradedFigures(regradedAnswers(result, test, &outcome.differences), test);
    return outcome;
}

ResultFigures regradedFigures(const QList<RegradedAnswer> &answers, const ResultRecord &test)
{
    ResultFigures figures;
    // The maximum is passed on for an unanswered question too, with empty points, so a question
    // removed from the result still goes into the totals.
    for (qsizetype index = 0; index < answers.size(); ++index)
        figures.add(test.questions.at(index).maxPoints, answers.at(index).points);
    return figures;
}
