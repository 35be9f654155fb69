#pragma once

#include <QByteArray>
#include <QList>
#include <memory>

class TozmTest;

// One student in a browser: the name, the secret token that resumes the session, the order in
// which this student sees the questions and variants, and the answers given; the time allowed is
// the classroom session's. Positions are those the student sees; the server maps them to the
// test's own indices.
class WebSession
{
public:
    enum class Phase { Ready, Testing, Ended };
    enum class Ending { None, Finished, TimeUp, Stopped };

    // Draws the student's own order of the test's questions and of each question's variants.
    WebSession(int id, const QByteArray &token, const QByteArray &name, const TozmTest &test);
    // A session as saved() kept it, for the same test; nothing when the state does not fit it.
    static std::unique_ptr<WebSession> restored(int id, const QByteArray &token, const QByteArray &name,
        const QByteArray &state, const TozmTest &test);
    // The order, the answers and the phase, for the session store.
    QByteArray saved() const;

    int id() const { return m_id; }
    const QByteArray &token() const { return m_token; }
    const QByteArray &name() const { return m_name; }
    Phase phase() const { return m_phase; }
    // Whether a copy of the result exists on the teacher's computer.
    bool stored() const { return m_stored; }
    void setStored() { m_stored = true; }
    // Whether an answer was taken after the deadline, in its grace: the result is then late.
    bool late() const { return m_late; }
    void setLate() { m_late = true; }

    int questionCount() const { return int(m_questionOrder.size()); }
    int questionAt(int position) const { return m_questionOrder.at(position); }
    const QList<int> &variantOrder(int position) const { return m_variantOrder.at(position); }
    // The variant chosen at each position, -1 where none.
    const QList<qint32> &chosen() const { return m_chosen; }
    int answeredCount() const;

    // Taken: the answer is the one kept for its question (new, or a copy of it); Outdated: a later
    // answer to the question is kept; Invalid: the position or variant does not exist or the
    // testing is not going on.
    enum class Taking { Taken, Outdated, Invalid };
    // Takes an answer with the page's sequence number; one numbered below the answer kept for the
    // question changes nothing.
    Taking takeAnswer(int position, int variant, qint64 sequence);
    // The highest sequence number taken: a page that lost its own count goes on above it.
    qint64 lastSequence() const;

    void start() { m_phase = Phase::Testing; }
    void end(Ending why)
    {
        m_phase = Phase::Ended;
        m_ending = why;
    }
    Ending ending() const { return m_ending; }

    // The result as a student program returns it: the questions and variants in this student's
    // order, the chosen variants set, the student's name.
    void fillResult(const TozmTest &test, TozmTest &result) const;

private:
    WebSession(int id, const QByteArray &token, const QByteArray &name);

    int m_id;
    QByteArray m_token;
    QByteArray m_name;
    Phase m_phase = Phase::Ready;
    Ending m_ending = Ending::None;
    bool m_stored = false;
    bool m_late = false;
    QList<int> m_questionOrder;
    QList<QList<int>> m_variantOrder;
    QList<qint32> m_chosen;
    QList<qint64> m_sequence;
};
