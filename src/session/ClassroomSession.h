#pragma once

#include "SessionStore.h"
#include "SteadyClock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

class QObject;
class TozmTest;

// One student of the session: who was accepted, how much extra time they have, when their limit
// runs out. A student program is one student per accepted name, whatever connection it comes on;
// a browser student is one per browser session.
struct SessionStudent
{
    int id = -1;
    Channel channel = Channel::Program;
    QByteArray name; // accepted, in code page 1251
    QByteArray token; // of a browser student
    int extraSeconds = 0;
    bool started = false;
    std::optional<Moment> deadline; // the limit given runs out then; nothing without a limit
    QByteArray browserState;
};

// A delivery that no copy holds yet: kept here until a retry has stored it.
struct UnstoredDelivery
{
    QByteArray key;
    int student = -1;
    QByteArray body; // the rmResults body, as the student program sends it
};

// The teacher's side of one classroom session, without widgets or sockets: the students both
// servers accept, the one rule for their limits, and the deliveries of results, stored or being
// stored. Every change is written to the store as it happens, so an interrupted session can be
// continued. The window shows it and forwards the teacher's commands; the servers feed it.
//
// The deliveries may be claimed from the thread that stores results; everything else runs on the
// window's thread.
class ClassroomSession
{
public:
    // `store` may be null or not open: the session then lives in memory only. It must outlive the
    // session.
    ClassroomSession(const TozmTest &test, Clock clock = steadyNow, SessionStore *store = nullptr);

    // The test's identity in the store: a digest of its stream form.
    static QByteArray testDigest(const TozmTest &test);

    // Starts a new session in the store, or takes up an interrupted one with its students,
    // deadlines and deliveries.
    void begin(const QString &testName, const QString &resultsDir);
    void resume(const SavedSession &saved);
    // The teacher closed the window: the session is no longer offered to continue.
    void close();
    void setResultsDir(const QString &resultsDir);

    Moment now() const { return m_clock(); }

    // While one lives, the changes are written to the store together when the outermost one goes:
    // starting a whole class waits for the disk once.
    class Batch
    {
    public:
        explicit Batch(ClassroomSession &session);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        ClassroomSession &m_session;
    };

    // `then` runs on this thread once every change before it is in the store (at once without a
    // store): an acknowledgement that depends on a change goes out only then. Not after `context`
    // has gone.
    void whenStored(const QObject *context, std::function<void()> then);

    // The student program that was accepted under this name; found again on every connection.
    int programStudent(const QByteArray &acceptedName);
    // The student program accepted under this name, or nothing.
    std::optional<int> findProgramStudent(const QByteArray &acceptedName) const;
    int addBrowserStudent(const QByteArray &name, const QByteArray &token);
    const SessionStudent *student(int id) const;
    QList<int> browserStudents() const;

    // The common part of the limits: whether Пуск has been pressed, with which limit (0: none).
    bool testing() const { return m_testing; }
    quint16 commonLimit() const { return m_commonLimit; }
    void setTesting(bool testing, quint16 commonLimit);
    // How long the testing has gone on since Пуск, for a clock without a limit.
    std::chrono::seconds sinceStart() const;

    // The one rule for limits: the common limit lengthened by the student's extra time, at most
    // MaxTimeLimitSeconds; no limit stays none.
    quint16 limitFor(int id, quint16 commonLimit) const;
    void addExtraSeconds(int id, int seconds);
    // The student starts now with limitFor; gives that limit.
    quint16 start(int id, quint16 commonLimit);
    // A student already answering (after a reconnection or a restart) says how long is left: the
    // deadline becomes the earlier of that claim and the record, never later than the record.
    void resumeAnswering(int id, std::optional<quint32> claimedSecondsLeft);
    std::optional<std::chrono::milliseconds> timeLeft(int id) const;
    bool timeIsUp(int id) const;
    // After the deadline and LatenessGrace.
    bool isLate(int id) const;
    // How an answer arriving now is taken: in time before the deadline; after it only when the
    // answering side stamped it as given with time left, and no later than the grace, whatever
    // the stamp says.
    enum class AnswerTiming { InTime, Late, Refused };
    AnswerTiming answerTiming(int id, std::optional<std::chrono::milliseconds> leftWhenGiven) const;
    // The longest time left of any student, for the window's clock.
    std::chrono::seconds longestTimeLeft() const;

    void saveBrowserState(int id, const QByteArray &state);

    // Claims a delivery before it is stored. True when it is to be stored now; false when a
    // delivery of that key is stored already or still being stored (a repeat). With
    // `mayBeRepeat` false a known key is stored again: the rule of name and bytes must not drop
    // the first delivery of a connection. Safe from any thread.
    bool claim(const QByteArray &key, bool mayBeRepeat);
    // What the claimed delivery became; a delivery that could not be read is forgotten, so that a
    // readable copy of it is taken later.
    void settle(const QByteArray &key, int student, DeliveryState state, const QString &path = {});
    void forget(const QByteArray &key);
    std::optional<DeliveryState> deliveryState(const QByteArray &key) const;

    void keepUnstored(UnstoredDelivery delivery);
    const QList<UnstoredDelivery> &unstored() const { return m_unstored; }

    int storedCount() const { return m_storedCount; }
    int lateCount() const { return m_lateCount; }

private:
    SessionStudent &addStudent(Channel channel, const QByteArray &name, const QByteArray &token);
    void save(const SessionStudent &student);

    Clock m_clock;
    SessionStore *m_store;
    QByteArray m_testDigest;
    qint64 m_sessionId = 0;
    std::map<int, SessionStudent> m_students;
    QHash<QByteArray, int> m_programByName;
    int m_nextStudent = 0;
    int m_batchDepth = 0;
    bool m_testing = false;
    quint16 m_commonLimit = 0;
    Moment m_testingSince {};

    mutable QMutex m_deliveriesLock;
    QHash<QByteArray, DeliveryState> m_deliveries;
    QList<UnstoredDelivery> m_unstored;
    int m_storedCount = 0;
    int m_lateCount = 0;
};
