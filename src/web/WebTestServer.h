#pragma once

#include "JoinGuard.h"
#include "SteadyClock.h"
#include "WebSession.h"
#include "WebTestContent.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class ClassroomSession;
class ConnectionGate;
class PageServer;
class QWebSocket;
class TozmTest;

// Hands one test to students in a browser: serves the page on the room's network, lets a student
// join with a name and the join code, sends the test without its points in the student's own
// order, takes and acknowledges each answer once the classroom session has kept it, keeps the
// session's time limit and ends the test when the student finishes, the time is up or the teacher
// stops it. The page speaks JSON over a WebSocket; the answer key and the grading never leave this
// side. Every student is one of the classroom session's, with its limit and extra time there.
class WebTestServer : public QObject
{
    Q_OBJECT

public:
    // Longer than any message a page sends: a join with a name of MaxNameCharacters fits many times.
    static constexpr int MaxMessageBytes = 4096;
    static constexpr int MaxSessions = 250;
    // A connection that has neither joined nor resumed by then is closed.
    static constexpr std::chrono::seconds JoinTimeout { 10 };

    // `test` and `session` must outlive the server. The browser students the session holds already
    // (an interrupted session taken up) can resume with their tokens.
    WebTestServer(const TozmTest &test, ClassroomSession &session, QObject *parent = nullptr);
    ~WebTestServer() override;

    // False, with the reason in errorString(), when the port cannot be listened on.
    bool listen(const QHostAddress &address, quint16 port);
    QString errorString() const { return m_error; }
    quint16 port() const;
    // Four digits that a student types with the name.
    const QString &joinCode() const { return m_joinCode; }

    // Asked before a new student joins; a student is refused when it says no (all places taken).
    void setPlaceCheck(std::function<bool()> hasPlace) { m_hasPlace = std::move(hasPlace); }
    // The places of the room, which set how many connections one address may hold.
    void setPlaces(int places);
    // The sessions that hold a place: those whose test has not ended.
    int placesTaken() const;

    // Whether the join code has had too many wrong guesses to be taken any more.
    bool joinCodeWithdrawn() const { return m_guard.codeWithdrawn(); }
    // Makes a new join code; the sessions go on.
    void renewJoinCode();

    // Nothing when no session has that id.
    const WebSession *session(int id) const;
    bool online(int id) const { return m_online.contains(id); }
    int sessionCount() const { return int(m_sessions.size()); }

    // Starts every student who is ready, and every one who joins later, with the limit (0: none).
    void start(quint16 totalSeconds);
    // Lengthens the limit of a student who is ready or being tested.
    void addTime(int id, int seconds);
    // The ids of the sessions, in the order they joined.
    QList<int> sessionIds() const;
    // Students who join from now on wait for the next start; those being tested go on.
    void closeStart() { m_testing = false; }
    // Ends the test of every student who is being tested, and closes the start.
    void stop();
    // The session's result: the test in the student's order with the chosen variants and the name.
    void fillResult(int id, TozmTest &result) const;
    // Tells the page that a copy of its result exists; until then it is told the result is pending.
    void resultStored(int id);

    // Ends the tests whose time and its grace are over (each answer is checked against the
    // deadline as it arrives) and closes connections that never joined or are slow to bring their
    // request; run by a timer twice a second, and by tests with a clock of their own.
    void tick();

Q_SIGNALS:
    void studentJoined(int id);
    // So many wrong codes came that the join code is taken no more; renewJoinCode() makes another.
    void joinCodeWithdrawnChanged();
    void onlineChanged(int id);
    void answered(int id);
    // The student finished, the time was up or the test was stopped: the result can be stored.
    void finished(int id);

private:
    struct Peer
    {
        int session = -1;
        Moment connected {};
    };

    void acceptSockets();
    void handleMessage(QWebSocket *socket, const QString &text);
    void join(QWebSocket *socket, const QJsonObject &message);
    void resume(QWebSocket *socket, const QJsonObject &message);
    void answer(QWebSocket *socket, WebSession &session, const QJsonObject &message);
    void bind(QWebSocket *socket, WebSession &session);
    void socketGone(QWebSocket *socket);
    void startSession(WebSession &session);
    void endSession(WebSession &session, WebSession::Ending why);
    void save(const WebSession &session);
    void sendState(const WebSession &session);
    void send(QWebSocket *socket, const QByteArray &message);
    // Tells the gate whether the socket is the WebSocket of a session still going on.
    void settle(QWebSocket *socket, bool member);
    QString joinRefusal(const QHostAddress &address, const QString &code, const QString &name);
    // The session of that name whose test goes on while no page is connected to it.
    WebSession *openSessionAway(const QByteArray &name) const;

    const TozmTest &m_test;
    ClassroomSession &m_session;
    WebTestContent m_content;
    Clock m_clock;
    JoinGuard m_guard;
    QString m_joinCode;
    QString m_error;
    ConnectionGate *m_gate;
    PageServer *m_pages;
    QTimer m_ticker;
    std::function<bool()> m_hasPlace;
    std::map<int, std::unique_ptr<WebSession>> m_sessions;
    QHash<QByteArray, int> m_byToken;
    QHash<QWebSocket *, Peer> m_peers;
    QHash<int, QWebSocket *> m_online;
    bool m_testing = false;
    quint16 m_totalSeconds = 0;
};
