/*
 * Keeps a student's run through the test in parallel lists with one entry for each position.
 * m_questionOrder leads from a position to the test's question and m_variantOrder from a shown
 * variant to the test's variant, while m_chosen holds the shown variant, not the test's. saved and
 * restored carry these lists through a byte array, and fillResult turns them into a test in the
 * student's order.
 */
#include "WebSession.h"

#include "ProgramRandom.h"
#include "UGenOzmel.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <numeric>

namespace {

// Version 2 adds whether the result is late; a state of version 1 has no late answers.
constexpr quint8 StateVersion = 2;
// Fixed, so that a state reads back the same when a newer Qt changes its default format.
constexpr QDataStream::Version StateStreamVersion = QDataStream::Qt_6_4;

QList<int> shuffledIndices(int count)
{
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Each place from the end swaps with one at or before it, which relies on Random(n) staying
    // below n. With no or one element the loop does not run.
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
    // Appended by position: entry 0 belongs to the question shown first, not to the test's
    // question 0.
    for (const int question : std::as_const(m_questionOrder))
        m_variantOrder.append(shuffledIndices(test.GetQuest(question).AnswerCount()));
}

std::unique_ptr<WebSession> WebSession::restored(
    int id, const QByteArray &token, const QByteArray &name, const QByteArray &state, const TozmTest &test)
{
    auto session = std::unique_ptr<WebSession>(new WebSession(id, token, name));
    QDataStream in(state);
    in.setVersion(StateStreamVersion);
    quint8 version = 0;
    quint8 phase = 0;
    quint8 ending = 0;
    in >> version >> phase >> ending >> session->m_stored >> session->m_questionOrder
        >> session->m_variantOrder >> session->m_chosen >> session->m_sequence;
    if (version == StateVersion)
        in >> session->m_late;
    const int count = test.QuestCount();
    // The list sizes are checked before the loop below indexes them, and a state cut short shows
    // in the stream's status.
    if (in.status() != QDataStream::Ok || version < 1 || version > StateVersion
        || phase > quint8(Phase::Ended) || ending > quint8(Ending::Stopped)
        || session->m_questionOrder.size() != count || session->m_variantOrder.size() != count
        || session->m_chosen.size() != count || session->m_sequence.size() != count)
        return nullptr;
    for (int position = 0; position < count; ++position) {
        const int question = session->m_questionOrder.at(position);
        // The question's range comes first, since GetQuest is asked with it next. A chosen variant
        // below 0 passes, as it means no answer.
        if (question < 0 || question >= count
            || session->m_variantOrder.at(position).size() != test.GetQuest(question).AnswerCount()
            || session->m_chosen.at(position) >= session->m_variantOrder.at(position).size())
            return nullptr;
    }
    session->m_phase = Phase(phase);
    session->m_ending = Ending(ending);
    return session;
}

QByteArray WebSession::saved() const
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out.setVersion(StateStreamVersion);
    // restored reads the fields in this very order; a new one goes at the end with a higher
    // StateVersion.
    out << StateVersion << quint8(m_phase) << quint8(m_ending) << m_stored << m_questionOrder
        << m_variantOrder << m_chosen << m_sequence << m_late;
    return state;
}

WebSession::WebSession(int id, const QByteArray &token, const QByteArray &name)
    : m_id(id), m_token(token), m_name(name)
{
}

int WebSession::answeredCount() const
{
    return int(
        std::count_if(m_chosen.cbegin(), m_chosen.cend(), [](qint32 variant) { return variant >= 0; }));
}

WebSession::Taking WebSession::takeAnswer(int position, int variant, qint64 sequence)
{
    if (m_phase != Phase::Testing || position < 0 || position >= questionCount() || variant < 0
        || variant >= m_variantOrder.at(position).size())
        return Taking::Invalid;
    // Sequences start at -1, so 0 is already new. If number 5 chose variant 2, a late number 4
    // with variant 1 is Outdated, while number 5 sent again with variant 2 is Taken and changes
    // nothing.
    if (sequence > m_sequence.at(position)) {
        m_sequence[position] = sequence;
        m_chosen[position] = variant;
        return Taking::Taken;
    }
    return variant == m_chosen.at(position) ? Taking::Taken : Taking::Outdated;
}

qint64 WebSession::lastSequence() const
{
    // An empty list has no largest element to dereference.
    return m_sequence.isEmpty() ? -1 : *std::max_element(m_sequence.cbegin(), m_sequence.cend());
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
        // Needs no mapping, because the answers were added above in the order shown.
        quest.SetChosen(m_chosen.at(position));
    }
}
