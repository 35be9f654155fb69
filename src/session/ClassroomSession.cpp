/*
 * Keeps one testing session in memory: the students, their deadlines and the deliveries received.
 * Changes also go to a store when an open one was given, and resume() rebuilds the session from
 * it. Deadlines are moments of the clock passed in and are converted to wall-clock milliseconds
 * for the store. A delivery is first claimed and then settled, kept as unstored or forgotten. The
 * mutex guards the map of deliveries; the student records are used without it.
 */
#include "ClassroomSession.h"

#include "Limits.h"
#include "TestLayout.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QMutexLocker>
#include <algorithm>

using namespace std::chrono;

namespace {

// A delivery counts once, whatever became of it, unless it could not be read.
bool counts(DeliveryState state)
{
    // States such as InFlight and Unstored are left out: they neither raise the counters nor reach
    // the store.
    return state == DeliveryState::Stored || state == DeliveryState::StoredLate
        || state == DeliveryState::StoredOtherTest || state == DeliveryState::Copied;
}

} // namespace

// A store that is not open is treated as none, so the other methods only need to test the pointer.
ClassroomSession::ClassroomSession(const TozmTest &test, Clock clock, SessionStore *store)
    : m_clock(std::move(clock)),
      m_store(store && store->isOpen() ? store : nullptr),
      m_testDigest(testDigest(test))
{
}

ClassroomSession::Batch::Batch(ClassroomSession &session) : m_session(session)
{
    // Batches may nest, and only the outermost one reaches the store: the depth goes from 0 to 1
    // and begins the batch, an inner one makes it 2 and back to 1, and the return to 0 ends it.
    if (m_session.m_store && m_session.m_batchDepth++ == 0)
        m_session.m_store->beginBatch();
}

ClassroomSession::Batch::~Batch()
{
    if (m_session.m_store && --m_session.m_batchDepth == 0)
        m_session.m_store->endBatch();
}

void ClassroomSession::whenStored(const QObject *context, std::function<void()> then)
{
    // Without a store there is nothing to wait for, so `then` runs before this call returns.
    if (m_store)
        m_store->whenStored(context, std::move(then));
    else
        then();
}

QByteArray ClassroomSession::testDigest(const TozmTest &test)
{
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    writeTestToBuffer(test, stream);
    return QCryptographicHash::hash(stream.data(), QCryptographicHash::Sha256);
}

void ClassroomSession::begin(const QString &testName, const QString &resultsDir)
{
    if (m_store)
        m_sessionId = m_store->begin(m_testDigest, testName, resultsDir);
}

void ClassroomSession::resume(const SavedSession &saved)
{
    m_sessionId = saved.id;
    // Wall-clock times of the store become moments of this run's steady clock.
    const Moment now = m_clock();
    // Both clocks are read once, so all restored times shift by the same amount. A deadline saved
    // as 90 seconds after the present wall time becomes now + 90 s; one that passed 30 seconds ago
    // stays 30 seconds in the past, so time spent with the program closed counts.
    const qint64 wallNow = QDateTime::currentMSecsSinceEpoch();
    const auto moment = [&](qint64 wallMs) { return now + milliseconds(wallMs - wallNow); };
    m_testing = saved.testing;
    m_commonLimit = saved.commonLimit;
    m_testingSince = moment(saved.testingSinceMs);
    for (const SavedStudent &kept : saved.students) {
        // Filled in directly and not through addStudent, which would give a new id and write the
        // record back to the store.
        SessionStudent &student = m_students[kept.id];
        student.id = kept.id;
        student.channel = kept.channel;
        student.name = kept.name;
        student.token = kept.token;
        student.extraSeconds = kept.extraSeconds;
        student.started = kept.started;
        if (kept.deadlineMs)
            student.deadline = moment(*kept.deadlineMs);
        student.browserState = kept.browserState;
        if (kept.channel == Channel::Program)
            m_programByName.insert(kept.name, kept.id);
        // New ids must stay above the restored ones: after students 1 and 4 the next is 5.
        m_nextStudent = qMax(m_nextStudent, kept.id + 1);
    }
    const QMutexLocker lock(&m_deliveriesLock);
    // settle() saves only states that count, so each saved delivery raises the stored count
    // without another check.
    for (const SavedDelivery &delivery : saved.deliveries) {
        m_deliveries.insert(delivery.key, delivery.state);
        ++m_storedCount;
        if (delivery.state == DeliveryState::StoredLate)
            ++m_lateCount;
    }
}

void ClassroomSession::close()
{
    if (m_store)
        m_store->close(m_sessionId);
}

void ClassroomSession::setResultsDir(const QString &resultsDir)
{
    if (m_store)
        m_store->saveResultsDir(m_sessionId, resultsDir);
}

int ClassroomSession::programStudent(const QByteArray &acceptedName)
{
    // A program student is known by the accepted name, so one who connects again gets the same id
    // and keeps the deadline and extra time.
    if (const std::optional<int> found = findProgramStudent(acceptedName))
        return *found;
    const int id = addStudent(Channel::Program, acceptedName, {}).id;
    m_programByName.insert(acceptedName, id);
    return id;
}

std::optional<int> ClassroomSession::findProgramStudent(const QByteArray &acceptedName) const
{
    const auto found = m_programByName.constFind(acceptedName);
    return found == m_programByName.cend() ? std::nullopt : std::optional<int>(*found);
}

// Does not look for the name: each call makes a new student, even when another has the same one.
int ClassroomSession::addBrowserStudent(const QByteArray &name, const QByteArray &token)
{
    return addStudent(Channel::Browser, name, token).id;
}

SessionStudent &ClassroomSession::addStudent(Channel channel, const QByteArray &name, const QByteArray &token)
{
    const int id = m_nextStudent++;
    SessionStudent &student = m_students[id];
    student.id = id;
    student.channel = channel;
    student.name = name;
    student.token = token;
    save(student);
    return student;
}

const SessionStudent *ClassroomSession::student(int id) const
{
    const auto found = m_students.find(id);
    return found == m_students.end() ? nullptr : &found->second;
}

QList<int> ClassroomSession::browserStudents() const
{
    QList<int> ids;
    for (const auto &[id, student] : m_students) {
        if (student.channel == Channel::Browser)
            ids.append(id);
    }
    return ids;
}

void ClassroomSession::save(const SessionStudent &student)
{
    if (!m_store)
        return;
    // The browser state is not filled in here; saveBrowserState hands it to the store separately.
    SavedStudent saved;
    saved.id = student.id;
    saved.channel = student.channel;
    saved.name = student.name;
    saved.token = student.token;
    saved.extraSeconds = student.extraSeconds;
    saved.started = student.started;
    // The reverse of the conversion in resume(): what is left on the session's clock is added to
    // the wall time. A deadline already passed gives a negative difference and so a time in the
    // past.
    if (student.deadline)
        saved.deadlineMs = QDateTime::currentMSecsSinceEpoch()
            + duration_cast<milliseconds>(*student.deadline - m_clock()).count();
    m_store->saveStudent(m_sessionId, saved);
}

void ClassroomSession::setTesting(bool testing, quint16 commonLimit)
{
    // Only the change from off to on sets the start. A new limit during testing, or the end of
    // testing, leaves it as it was.
    if (testing && !m_testing)
        m_testingSince = m_clock();
    m_testing = testing;
    m_commonLimit = commonLimit;
    if (m_store)
        m_store->saveTesting(m_sessionId, testing, commonLimit,
            QDateTime::currentMSecsSinceEpoch()
                + duration_cast<milliseconds>(m_testingSince - m_clock()).count());
}

seconds ClassroomSession::sinceStart() const
{
    return duration_cast<seconds>(m_clock() - m_testingSince);
}

quint16 ClassroomSession::limitFor(int id, quint16 commonLimit) const
{
    // 0 means no limit, and extra seconds do not turn it into one.
    if (commonLimit == 0)
        return 0;
    const SessionStudent *found = student(id);
    // The sum is made as int and capped before it is narrowed; in 16 bits, 65000 + 1000 would wrap
    // round to 464. An unknown student gets the common limit without extra time.
    return quint16(qMin(MaxTimeLimitSeconds, int(commonLimit) + (found ? found->extraSeconds : 0)));
}

void ClassroomSession::addExtraSeconds(int id, int seconds)
{
    const auto found = m_students.find(id);
    if (found == m_students.end())
        return;
    SessionStudent &student = found->second;
    const int before = student.extraSeconds;
    student.extraSeconds = qMin(MaxTimeLimitSeconds, before + seconds);
    // A student already answering gets the time at once.
    if (student.deadline)
        *student.deadline += std::chrono::seconds(student.extraSeconds - before);
    save(student);
}

quint16 ClassroomSession::start(int id, quint16 commonLimit)
{
    const quint16 limit = limitFor(id, commonLimit);
    // The id must be a known one, as at() does not add a missing student.
    SessionStudent &student = m_students.at(id);
    student.started = true;
    // A new start replaces the old deadline. Extra time is not lost, since limitFor() has counted
    // it in, and without a limit an earlier deadline must go, or the student would still run out
    // of time.
    if (limit > 0)
        student.deadline = m_clock() + seconds(limit);
    else
        student.deadline.reset();
    save(student);
    return limit;
}

void ClassroomSession::resumeAnswering(int id, std::optional<quint32> claimedSecondsLeft)
{
    SessionStudent &student = m_students.at(id);
    student.started = true;
    // Without a claim the deadline stays as it is, whether set or not.
    if (claimedSecondsLeft) {
        const Moment claimed = m_clock() + seconds(qMin<quint32>(*claimedSecondsLeft, MaxTimeLimitSeconds));
        // Without a record of its own the teacher's side allows no more than the longest limit of
        // the session.
        std::optional<Moment> allowed = student.deadline;
        // The fallback counts from the start of testing, with the student's extra seconds
        // included. When no limit is in force there is no bound, and the capped claim is taken.
        if (!allowed && m_testing && m_commonLimit > 0)
            allowed = m_testingSince + seconds(limitFor(id, m_commonLimit));
        // A claim can shorten the time but not lengthen it: with 200 seconds left on record, a
        // claim of 500 gives 200 and a claim of 150 gives 150.
        student.deadline = allowed ? std::min(claimed, *allowed) : claimed;
    }
    save(student);
}

std::optional<milliseconds> ClassroomSession::timeLeft(int id) const
{
    const SessionStudent *found = student(id);
    if (!found || !found->deadline)
        return std::nullopt;
    // Nothing means no deadline, while 0 means the time is over. Less than a millisecond is cut to
    // 0, which timeIsUp() already takes as the end.
    return std::max(milliseconds(0), duration_cast<milliseconds>(*found->deadline - m_clock()));
}

bool ClassroomSession::timeIsUp(int id) const
{
    const std::optional<milliseconds> left = timeLeft(id);
    return left && left->count() == 0;
}

bool ClassroomSession::isLate(int id) const
{
    const SessionStudent *found = student(id);
    // The grace comes on top of the deadline, so a student can be out of time by timeIsUp() and
    // not yet late here.
    return found && found->deadline && m_clock() > *found->deadline + LatenessGrace;
}

ClassroomSession::AnswerTiming ClassroomSession::answerTiming(
    int id, std::optional<milliseconds> leftWhenGiven) const
{
    const SessionStudent *found = student(id);
    // Before the deadline, or without one, the time reported with the answer plays no part.
    if (!found || !found->deadline || m_clock() < *found->deadline)
        return AnswerTiming::InTime;
    // Past the deadline an answer is still taken if it was given with time left and arrives within
    // the grace. One given with 2 seconds left that arrives just after the deadline is Late; the
    // same answer without a reported time, or with 0, is Refused.
    if (leftWhenGiven && leftWhenGiven->count() > 0 && m_clock() <= *found->deadline + LatenessGrace)
        return AnswerTiming::Late;
    return AnswerTiming::Refused;
}

seconds ClassroomSession::longestTimeLeft() const
{
    // Starting from 0 keeps passed deadlines from making the result negative; it is also the
    // answer when nobody has a deadline.
    seconds longest(0);
    for (const auto &[id, student] : m_students) {
        if (student.deadline)
            longest = std::max(longest, duration_cast<seconds>(*student.deadline - m_clock()));
    }
    return longest;
}

void ClassroomSession::saveBrowserState(int id, const QByteArray &state)
{
    const auto found = m_students.find(id);
    if (found == m_students.end())
        return;
    found->second.browserState = state;
    if (m_store)
        m_store->saveBrowserState(m_sessionId, id, state);
}

bool ClassroomSession::claim(const QByteArray &key, bool mayBeRepeat)
{
    // Looking up and marking happen under one lock, so two threads with the same key cannot both
    // claim it as new.
    const QMutexLocker lock(&m_deliveriesLock);
    const auto known = m_deliveries.constFind(key);
    if (known != m_deliveries.cend() && mayBeRepeat)
        return false;
    // Also reached for a known key when the caller rules out a repeat; its earlier state is then
    // overwritten.
    m_deliveries.insert(key, DeliveryState::InFlight);
    return true;
}

void ClassroomSession::settle(const QByteArray &key, int student, DeliveryState state, const QString &path)
{
    {
        // The lock covers the map alone and is released before the store is called, so other
        // threads asking for a state do not wait for the write.
        const QMutexLocker lock(&m_deliveriesLock);
        m_deliveries.insert(key, state);
    }
    // Whatever the outcome, a copy kept for another try is now out of date.
    m_unstored.removeIf([&](const UnstoredDelivery &kept) { return kept.key == key; });
    if (!counts(state))
        return;
    ++m_storedCount;
    if (state == DeliveryState::StoredLate)
        ++m_lateCount;
    if (m_store)
        m_store->saveDelivery(m_sessionId, { key, student, state, path });
}

void ClassroomSession::forget(const QByteArray &key)
{
    const QMutexLocker lock(&m_deliveriesLock);
    // Afterwards the key is unknown again, so claim() accepts it even from a sender that may be
    // repeating.
    m_deliveries.remove(key);
}

std::optional<DeliveryState> ClassroomSession::deliveryState(const QByteArray &key) const
{
    const QMutexLocker lock(&m_deliveriesLock);
    const auto found = m_deliveries.constFind(key);
    if (found == m_deliveries.cend())
        return std::nullopt;
    return *found;
}

void ClassroomSession::keepUnstored(UnstoredDelivery delivery)
{
    {
        const QMutexLocker lock(&m_deliveriesLock);
        m_deliveries.insert(delivery.key, DeliveryState::Unstored);
    }
    // A second failure with the same key replaces the copy kept before. The move has to come last,
    // because the comparison still reads delivery.key.
    m_unstored.removeIf([&](const UnstoredDelivery &kept) { return kept.key == delivery.key; });
    m_unstored.append(std::move(delivery));
}
