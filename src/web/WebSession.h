#pragma once

#include "SocketData.h"

#include <QByteArray>
#include <QList>
#include <optional>

class TozmTest;

// One student in a browser: the name, the secret token that resumes the session, the order in
// which this student sees the questions and variants, the answers given, and the time allowed.
// Positions are those the student sees; the server maps them to the test's own indices.
class WebSession
{
public:
    enum class Phase { Ready, Testing, Ended };
    enum class Ending { None, Finished, TimeUp, Stopped };

    // Draws the student's own order of the test's questions and of each question's variants.
    WebSession(int id, const QByteArray &token, const QByteArray &name, const TozmTest &test);

    int id() const { return m_id; }
    const QByteArray &token() const { return m_token; }
    const QByteArray &name() const { return m_name; }
    Phase phase() const { return m_phase; }
    // Whether the teacher's computer has stored the result; nothing until it has reported.
    std::optional<bool> stored() const { return m_stored; }
    void setStored(bool stored) { m_stored = stored; }

    int questionCount() const { return int(m_questionOrder.size()); }
    int questionAt(int position) const { return m_questionOrder.at(position); }
    const QList<int> &variantOrder(int position) const { return m_variantOrder.at(position); }
    // The variant chosen at each position, -1 where none.
    const QList<qint32> &chosen() const { return m_chosen; }
    int answeredCount() const;

    // Takes an answer with the page's sequence number; an answer older than one already taken for
    // the question is acknowledged but changes nothing. False when the position or variant does not
    // exist or the testing is not going on.
    bool takeAnswer(int position, int variant, qint64 sequence);

    void start(Moment now, quint16 totalSeconds);
    // Extra time, given before the start or while the test goes on; a test without a limit stays
    // without one.
    void addTime(int seconds) { m_extraSeconds += seconds; }
    void end(Ending why)
    {
        m_phase = Phase::Ended;
        m_ending = why;
    }
    Ending ending() const { return m_ending; }
    // Milliseconds left, or nothing when there is no limit.
    std::optional<qint64> millisecondsLeft(Moment now) const;
    bool timeIsUp(Moment now) const;

    // The result as a student program returns it: the questions and variants in this student's
    // order, the chosen variants set, the student's name.
    void fillResult(const TozmTest &test, TozmTest &result) const;

private:
    int m_id;
    QByteArray m_token;
    QByteArray m_name;
    Phase m_phase = Phase::Ready;
    Ending m_ending = Ending::None;
    std::optional<bool> m_stored;
    QList<int> m_questionOrder;
    QList<QList<int>> m_variantOrder;
    QList<qint32> m_chosen;
    QList<qint64> m_sequence;
    Moment m_started {};
    qint64 m_limitSeconds = 0; // 0 means no limit
    qint64 m_extraSeconds = 0;
};
