#pragma once

#include "SocketData.h"
#include "StudentJournal.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QTcpSocket;
class QTimer;
class TozmTest;

// The student's side of one remote test: joins the teacher's computer under the student's name,
// takes the test, waits for the start, keeps the answers and the time left, delivers the results
// and waits until they are taken. A dropped connection is taken up again in the background, with
// growing pauses, for as long as something is still owed to the teacher's computer; the answers are
// kept in the journal from the start of answering until the results are taken.
//
// Time passes in ticks of one second: by its own timer, or by tick() alone when a test drives it.
class StudentSession : public QObject
{
    Q_OBJECT

public:
    enum class Stage {
        Idle, // not joined, or left
        Joining, // connecting, the name sent, waiting for the test
        Ready, // holds the test, waits for the start
        Answering,
        Delivering, // the answers are final and not yet taken
        Finished, // the teacher's computer has taken the results
        Refused, // the teacher's computer refused the name or took no more students
        Failed, // the test that came cannot be shown; failure() says why
    };
    Q_ENUM(Stage)
    enum class Link { Offline, Connecting, Online }; // Online once the name has gone out
    enum class Ticking { Timer, Manual };

    static constexpr int AliveInterval = 10; // ticks between signs of life; the teacher waits 120 s
    static constexpr int ConnectTimeout = 10; // ticks a connection attempt may take
    static constexpr int SilenceLimit = 60; // ticks without a frame after which a link counts as lost
    static constexpr int FirstRetryDelay = 1;
    static constexpr int LongestRetryDelay = 30;
    static constexpr int JournalInterval = 5; // ticks between journal writes of the time left
    // Ticks a named connection may wait for the whole test, counted from the connection; a teacher's
    // computer sends it at once, so a peer that does not is not one (a wrong address or port).
    static constexpr int TestWaitLimit = 60;
    // The longest frame taken from the teacher's computer. Only rmTest is long: a test with its
    // pictures stays far below this, and a claim beyond it is not a test but a peer that would
    // have the program hold gigabytes.
    static constexpr qint32 MaxFrameLength = 256 << 20;

    explicit StudentSession(
        StudentJournal journal, Ticking ticking = Ticking::Timer, QObject *parent = nullptr);
    ~StudentSession() override;

    // Connects and sends the name (1 to MaxNameCharacters bytes of code page 1251).
    void join(const QString &server, quint16 port, const QByteArray &name);
    // Takes up the test of the journal where it stopped; false when its test cannot be read.
    bool resume(const JournalRecord &record);
    // Records the student's answer to a question while answering.
    void setChosen(int question, qint32 variant);
    // The student ends answering; the results go out.
    void finish();
    // Says goodbye to the teacher's computer unless the results have been taken, and closes the
    // connection. The journal stays, so a test under way can be resumed.
    void leave();

    void tick();

    Stage stage() const { return m_stage; }
    Link link() const;
    const QString &server() const { return m_server; }
    quint16 port() const { return m_port; }
    const QByteArray &name() const { return m_name; }
    // The test once it has come: shuffled into the student's own order, with the answers given.
    const TozmTest &test() const { return *m_test; }
    quint16 totalSeconds() const { return m_totalSeconds; }
    quint16 secondsLeft() const { return m_secondsLeft; }
    // While offline: the ticks until the next attempt.
    int secondsToRetry() const { return m_retryIn; }
    // Why the last connection ended, or why the test failed.
    const QString &failure() const { return m_failure; }
    bool journalWritten() const { return m_journalWritten; }
    // The teacher's computer sent another test while this one was being answered or delivered: the
    // answers to this one go out as they are, and the new test is taken once they have been taken.
    bool testChanged() const { return m_testChanged; }

Q_SIGNALS:
    void stageChanged(StudentSession::Stage stage);
    // The link, the pause before the next attempt or the state of the journal changed.
    void statusChanged();
    void secondsLeftChanged(quint16 secondsLeft);

private:
    enum class Connection { None, Connecting, Named, Accepted };

    void connectNow();
    void onConnected();
    void onReadable();
    void onSocketProblem();
    // Ends the current connection; reconnects later while something is still owed.
    void dropLink(const QString &reason);
    void closeLink();
    bool owesTeacher() const;
    bool handleFrame(const QByteArray &body);
    void takeTest(const QByteArray &body);
    void takeNewTest(const QByteArray &body);
    void resultsTaken();
    void waitForTest();
    void giveUpOnPeer(const QString &reason);
    void startAnswering(quint16 limit);
    void deliver();
    void fail(const QString &reason);
    void send(const QByteArray &frame);
    // rmResults with the answers and this delivery's id.
    QByteArray resultsFrame() const;
    void setStage(Stage stage);
    void writeJournal();
    void refreshJournalTest();

    StudentJournal m_journal;
    QTcpSocket *m_socket;
    QTimer *m_ticker = nullptr;
    TSocketData m_receiving;
    Connection m_connection = Connection::None;
    int m_connectionSerial = 0; // changes whenever a connection ends, so a frame loop can tell
    Stage m_stage = Stage::Idle;
    QString m_server;
    quint16 m_port = 0;
    QByteArray m_name;
    std::unique_ptr<TozmTest> m_test;
    QByteArray m_testDigest; // of the test as it came; empty when not known
    QByteArray m_deliveryId; // of the answers to this test, drawn when answering starts
    QByteArray m_nextTest; // the body of a new test that waits until the answers have been taken
    bool m_testChanged = false;
    int m_waitingForTest = 0; // ticks since the name went out on this connection without a test
    QByteArray m_journalTest; // the test's stream form as of the last answer
    quint16 m_totalSeconds = 0;
    quint16 m_secondsLeft = 0;
    int m_retryIn = 0;
    int m_retryDelay = FirstRetryDelay;
    int m_connectingFor = 0;
    int m_aliveIn = AliveInterval;
    int m_silentFor = 0;
    int m_journalIn = JournalInterval;
    bool m_journalWritten = true;
    QString m_failure;
};
