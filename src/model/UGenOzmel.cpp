/*
 * Holds a test in memory as questions with answer variants, and grades, shuffles, saves and loads
 * it. A variant's text and points sit in two parallel lists, so adding, deleting or exchanging
 * variants changes both. Grading passes each question's best and chosen points through
 * ScoreTotals::add, and the single-figure getters recompute the whole sum on each call. The byte
 * layout is left to writeTest and readTest, while this code decides when old content is dropped
 * and when the file name changes.
 */
#include "UGenOzmel.h"

#include "ProgramRandom.h"
#include "TestLayout.h"
#include "WholeFileCommit.h"

#include <QFile>
#include <QSaveFile>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// Sums wrap around like the signed 32-bit totals that stored results were graded with.
qint32 wrappingAdd(qint32 sum, qint32 value)
{
    // Unsigned addition wraps by definition, where signed overflow would be undefined: 2147483647
    // + 1 gives -2147483648.
    return qint32(quint32(sum) + quint32(value));
}

[[noreturn]] void throwIndexError(int index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

} // namespace

TestFileError::TestFileError(FileAction action, const QString &path, const QString &systemReason)
    : std::runtime_error(
        (action == FileAction::Open ? "Cannot open file " : "Cannot create file ") + path.toStdString()),
      m_message(fileFailureMessage(action, path, systemReason))
{
}

QString TestFileError::message() const
{
    // The message is empty for errors built from plain text through the inherited constructors, as
    // in SaveToStream.
    return m_message.isEmpty() ? QString::fromUtf8(what()) : m_message;
}

void ScoreTotals::add(qint32 maxPoints, std::optional<qint32> chosenPoints)
{
    questions = wrappingAdd(questions, 1);
    maxScore = wrappingAdd(maxScore, maxPoints);
    if (!chosenPoints)
        return;
    answered = wrappingAdd(answered, 1);
    score = wrappingAdd(score, *chosenPoints);
    // With best points of 0, choosing a variant worth 0 counts as correct too.
    if (isRightAnswer(maxPoints, chosenPoints))
        correct = wrappingAdd(correct, 1);
}

void TQuest::checkIndex(int index) const
{
    if (index < 0 || index >= AnswerCount())
        throwIndexError(index);
}

QByteArray TQuest::GetAnswer(int index) const
{
    checkIndex(index);
    return m_answers.at(index);
}

void TQuest::SetAnswer(int index, const QByteArray &text)
{
    checkIndex(index);
    m_answers[index] = text;
}

int TQuest::AddAnswer(const QByteArray &text, qint32 points)
{
    m_answers.append(text);
    m_points.append(points);
    return AnswerCount() - 1;
}

void TQuest::reserveAnswers(int count)
{
    m_answers.reserve(count);
    m_points.reserve(count);
}

void TQuest::DeleteAnswer(int index)
{
    checkIndex(index);
    m_answers.removeAt(index);
    m_points.removeAt(index);
}

void TQuest::ExchangeAnswers(int first, int second)
{
    // Both indices are checked before either list is touched, so a bad one leaves the question
    // unchanged.
    checkIndex(first);
    checkIndex(second);
    if (first == second)
        return;
    m_answers.swapItemsAt(first, second);
    m_points.swapItemsAt(first, second);
}

qint32 TQuest::GetPoints(int index) const
{
    checkIndex(index);
    return m_points.at(index);
}

void TQuest::SetPoints(int index, qint32 points)
{
    checkIndex(index);
    m_points[index] = points;
}

qint32 TQuest::MaxPoints() const
{
    // Starting from 0 means that variants worth -3 and -1 give 0, which neither of them matches,
    // so no choice is right. A question without variants gives 0 as well.
    qint32 best = 0;
    for (const qint32 points : m_points)
        best = std::max(best, points);
    return best;
}

void TQuest::SetChosen(qint32 index)
{
    // The range depends on the variants present now, so they must be added before the index is
    // set, as readQuest does. An unanswered -1 is stored as the word 65535, which is ignored here
    // on reading and leaves the initial -1.
    if (isVariantIndex(index))
        m_chosen = index;
}

void TQuest::SetSpareIndex(qint32 index)
{
    if (isVariantIndex(index))
        m_spareIndex = index;
}

std::optional<qint32> TQuest::chosenPoints() const
{
    if (m_chosen < 0 || m_chosen >= AnswerCount())
        return std::nullopt;
    return m_points.at(m_chosen);
}

void TQuest::Assign(const TQuest &other)
{
    *this = other;
}

void TozmTest::checkIndex(int index) const
{
    if (index < 0 || index >= QuestCount())
        throwIndexError(index);
}

int TozmTest::AddQuest()
{
    // Each question has its own allocation, so growth of the vector moves pointers and not the
    // questions that callers refer to.
    m_quests.push_back(std::make_unique<TQuest>());
    return QuestCount() - 1;
}

TQuest &TozmTest::GetQuest(int index)
{
    checkIndex(index);
    return *m_quests[index];
}

const TQuest &TozmTest::GetQuest(int index) const
{
    checkIndex(index);
    return *m_quests[index];
}

void TozmTest::DeleteQuest(int index)
{
    checkIndex(index);
    m_quests.erase(m_quests.begin() + index);
}

void TozmTest::ExchangeQuests(int first, int second)
{
    checkIndex(first);
    checkIndex(second);
    // Only the pointers change places, so a reference taken earlier follows its question to the
    // new index.
    std::swap(m_quests[first], m_quests[second]);
}

void TozmTest::Clear()
{
    m_testName.clear();
    m_fileName.clear();
    m_studName.clear();
    m_quests.clear();
}

void TozmTest::clearChosen()
{
    for (const std::unique_ptr<TQuest> &quest : m_quests)
        quest->SetChosen(-1);
}

void TozmTest::Assign(const TozmTest &other)
{
    // Clear() below would empty the source before it was copied.
    if (&other == this)
        return;
    Clear();
    m_testName = other.m_testName;
    m_studName = other.m_studName;
    m_fileName = other.m_fileName;
    for (const auto &quest : other.m_quests)
        GetQuest(AddQuest()).Assign(*quest);
}

ScoreTotals TozmTest::totals() const
{
    ScoreTotals sum;
    for (const auto &quest : m_quests)
        sum.add(quest->MaxPoints(), quest->chosenPoints());
    return sum;
}

qint32 TozmTest::MaxScore() const
{
    return totals().maxScore;
}

qint32 TozmTest::Score() const
{
    return totals().score;
}

qint32 TozmTest::AnsweredCount() const
{
    return totals().answered;
}

qint32 TozmTest::CorrectCount() const
{
    return totals().correct;
}

void TozmTest::Shuffle()
{
    const int questCount = QuestCount();
    if (questCount == 0)
        return;
    // Ten questions get (10 + 1) / 2 + 1 = 6 exchanges. Both indices may come out equal, and that
    // exchange changes nothing.
    for (int attempt = 0; attempt < (questCount + 1) / 2 + 1; ++attempt) {
        const int first = Random(questCount);
        const int second = Random(questCount);
        ExchangeQuests(first, second);
    }
    for (const auto &quest : m_quests) {
        const int answerCount = quest->AnswerCount();
        if (answerCount < 2)
            continue;
        for (int attempt = 0; attempt < (answerCount + 1) / 2 + 1; ++attempt) {
            const int first = Random(answerCount);
            const int second = Random(answerCount);
            quest->ExchangeAnswers(first, second);
            // A chosen variant stays chosen where it goes: the answer is the variant, not its place.
            if (quest->Chosen() == first)
                quest->SetChosen(second);
            else if (quest->Chosen() == second)
                quest->SetChosen(first);
        }
    }
}

TResultCode TozmTest::SaveToFile(const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TestFileError(FileAction::Create, path, file.errorString());
    // A reason left by an earlier save must not be reported for this one.
    m_saveFailureReason.clear();
    // Without commit() the file that was there before stays as it was.
    if (!writeTest(*this, file, StringForm::Scrambled) || !commitWholeFile(file, &m_saveFailureReason)) {
        // When writeTest fails, commitWholeFile is not called and the reason is still empty, so it
        // is taken from the file. A test too large for the layout causes no file error, and the
        // reason then stays empty.
        if (m_saveFailureReason.isEmpty() && file.error() != QFileDevice::NoError)
            m_saveFailureReason = file.errorString();
        return rcWriteError;
    }
    // The name changes only after a successful commit; a failed save keeps the previous one.
    m_fileName = path;
    return rcOk;
}

TResultCode TozmTest::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TestFileError(FileAction::Open, path, file.errorString());
    // Clearing waits until the file is open, so a file that cannot be opened leaves the current
    // test untouched. After a failed read the old content is gone and FileName stays empty.
    Clear();
    const TResultCode code = readTest(*this, file, StringForm::Scrambled);
    if (code == rcOk)
        m_fileName = path;
    return code;
}

void TozmTest::SaveToStream(QIODevice &stream) const
{
    if (!writeTest(*this, stream, StringForm::Plain))
        throw TestFileError("Cannot write the test to the stream");
}

TResultCode TozmTest::LoadFromStream(QIODevice &stream)
{
    // readTest adds questions to those already there, so the test has to be emptied first.
    Clear();
    return readTest(*this, stream, StringForm::Plain);
}
