#include "WebSession.h"

#include "ProgramRandom.h"
#include "UGenOzmel.h"

#include <algorithm>
#include <numeric>

namespace {

QList<int> shuffledIndices(int count)
{
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    for (int last = count - 1; last > 0; --last)
        std::swap(order[last], order[Random(last + 1)]);
    return order;
}

} // namespace

WebSession::WebSession(int id, const QByteArray &token, const QByteArray &name, const TozmTest &test)
    : m_id(id),
      m_token(token),
      m_name(name),
      m_questionOrder(shuffledIndices(test.QuestCount())),
      m_chosen(test.QuestCount(), -1),
      m_sequence(test.QuestCount(), -1)
{
    m_variantOrder.reserve(test.QuestCount());
    for (const int question : std::as_const(m_questionOrder))
        m_variantOrder.append(shuffledIndices(test.GetQuest(question).AnswerCount()));
}

int WebSession::answeredCount() const
{
    return int(
        std::count_if(m_chosen.cbegin(), m_chosen.cend(), [](qint32 variant) { return variant >= 0; }));
}

bool WebSession::takeAnswer(int position, int variant, qint64 sequence)
{
    if (m_phase != Phase::Testing || position < 0 || position >= questionCount() || variant < 0
        || variant >= m_variantOrder.at(position).size())
        return false;
    if (sequence > m_sequence.at(position)) {
        m_sequence[position] = sequence;
        m_chosen[position] = variant;
    }
    return true;
}

void WebSession::start(Moment now, quint16 totalSeconds)
{
    m_phase = Phase::Testing;
    m_started = now;
    m_limitSeconds = totalSeconds;
}

std::optional<qint64> WebSession::millisecondsLeft(Moment now) const
{
    if (m_limitSeconds == 0)
        return std::nullopt;
    const auto end = m_started + std::chrono::seconds(m_limitSeconds + m_extraSeconds);
    return qMax<qint64>(0, std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
}

bool WebSession::timeIsUp(Moment now) const
{
    const std::optional<qint64> left = millisecondsLeft(now);
    return m_phase == Phase::Testing && left && *left == 0;
}

void WebSession::fillResult(const TozmTest &test, TozmTest &result) const
{
    result.Clear();
    result.setTestName(test.TestName());
    result.setStudName(m_name);
    for (int position = 0; position < questionCount(); ++position) {
        const TQuest &source = test.GetQuest(m_questionOrder.at(position));
        TQuest &quest = result.GetQuest(result.AddQuest());
        quest.SetText(source.Text());
        quest.Picture() = source.Picture();
        for (const int variant : m_variantOrder.at(position))
            quest.AddAnswer(source.GetAnswer(variant), source.GetPoints(variant));
        quest.SetSpareIndex(source.SpareIndex());
        quest.SetChosen(m_chosen.at(position));
    }
}
