/*
 * Runs one test for students in a browser, from the join code to the stored result. Each socket
 * starts in m_peers with session -1. join() or resume() ties it to a WebSession through bind(),
 * and from then on handleMessage() takes its answers and its finish. m_sessions owns the sessions
 * and keeps the ended ones, m_byToken finds them by token, and m_online holds the one socket now
 * serving each. Changes of phase and taken answers are saved to the ClassroomSession, which also
 * judges time. endSession() is the common way out for a finish, a timeout and a stop.
 */
#include "WebTestServer.h"

#include "ClassroomSession.h"
#include "ConnectionGate.h"
#include "Cp1251.h"
#include "Limits.h"
#include "PageServer.h"
#include "UGenOzmel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebSocket>

using namespace Qt::StringLiterals;

namespace {

// A page that leaves more than this unread beyond a few copies of the test is not reading at all.
constexpr qint64 SpareOutputBytes = 1 << 20;
constexpr int OutputCopiesOfTest = 4;

// Drawn from 0 to 9999 and padded with zeros, so 42 becomes "0042". The code is compared as text,
// so the leading zeros count.
QString randomJoinCode()
{
    return u"%1"_s.arg(QRandomGenerator::system()->bounded(10000), 4, 10, QLatin1Char('0'));
}

// Four 32-bit words make 16 bytes, or 32 hexadecimal digits. Being plain ASCII, the token passes
// through JSON and Latin-1 unchanged.
QByteArray randomToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

// Why the name cannot be taken, or nothing when it can: the rules of the student program, whose
// name fits its name message and a result file.
std::optional<QString> nameRefusal(const QString &name)
{
    if (name.isEmpty())
        return u"Введите фамилию и имя."_s;
    if (name.size() > MaxNameCharacters)
        return u"Имя длиннее %1 знаков."_s.arg(MaxNameCharacters);
    // join() converts the accepted name without looking at the outcome, so this loop has to turn
    // away whatever Windows-1251 cannot hold. A control character such as a tab has no visible
    // form and is shown in the refusal as "?".
    for (const QChar character : name) {
        if (character.category() == QChar::Other_Control || !cp1251CanHold(character))
            return u"Знак «%1» в имени недопустим: используйте русские и латинские буквы, цифры и обычные знаки."_s
                .arg(character.isPrint() ? QString(character) : u"?"_s);
    }
    return std::nullopt;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A session still going on has the ending None and gives an empty string, which sendState() passes
// on as it is.
QString endingName(WebSession::Ending ending)
{
    switch (ending) {
    case WebSession::Ending::None:
        break;
    case WebSession::Ending::Finished:
        return u"finished"_s;
    case WebSession::Ending::TimeUp:
        return u"time"_s;
    case WebSession::Ending::Stopped:
        return u"stopped"_s;
    }
    return {};
}

QString phaseName(WebSession::Phase phase)
{
    switch (phase) {
    case WebSession::Phase::Ready:
        return u"ready"_s;
    case WebSession::Phase::Testing:
        return u"testing"_s;
    case WebSession::Phase::Ended:
        break;
    }
    return u"ended"_s;
}

// A whole number that JSON carries as a double, when it is one within the range.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 least, qint64 most)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is checked before the cast, because casting a double beyond qint64 is undefined;
    // the negated form also turns away NaN. With the range 0 to 4, 3.0 gives 3, 2.5 fails as it
    // differs from its cast 2.0, and 5 is out of range.
    if (!(number >= double(least) && number <= double(most)) || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

} // namespace

// The order of the members in the class matters here: m_clock has to be built before m_guard and
// m_gate, which are given it.
WebTestServer::WebTestServer(const TozmTest &test, ClassroomSession &session, QObject *parent)
    : QObject(parent),
      m_test(test),
      m_session(session),
      m_content(test),
      m_clock([&session] { return session.now(); }),
      m_guard(m_clock),
      m_joinCode(randomJoinCode()),
      m_gate(new ConnectionGate(m_clock, this)),
      m_pages(new PageServer(this))
{
    connect(&m_gate->webSockets(), &QWebSocketServer::newConnection, this, &WebTestServer::acceptSockets);
    connect(&m_ticker, &QTimer::timeout, this, &WebTestServer::tick);
    m_ticker.start(500);
    // Students of an interrupted session get back their token and state but no socket, so they
    // count as offline until they resume. One whose state cannot be restored is left out, and its
    // token is answered as unknown.
    for (const int id : m_session.browserStudents()) {
        const SessionStudent &student = *m_session.student(id);
        std::unique_ptr<WebSession> kept
            = WebSession::restored(id, student.token, student.name, student.browserState, m_test);
        if (!kept)
            continue;
        m_byToken.insert(student.token, id);
        m_sessions.emplace(id, std::move(kept));
    }
}

WebTestServer::~WebTestServer()
{
    // The sockets tell of their end while they go; nobody needs to hear it any more.
    for (QWebSocket *socket : m_peers.keys())
        socket->disconnect(this);
}

bool WebTestServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_gate->listen(address, port)) {
        m_error = m_gate->errorString();
        return false;
    }
    // Done only once the gate listens; after a failure the pages stay unbound and m_error has the
    // gate's reason.
    m_pages->bind(m_gate);
    return true;
}

quint16 WebTestServer::port() const
{
    return m_gate->serverPort();
}

const WebSession *WebTestServer::session(int id) const
{
    const auto found = m_sessions.find(id);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

void WebTestServer::acceptSockets()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (m_gate->webSockets().hasPendingConnections()) {
        QWebSocket *socket = m_gate->webSockets().nextPendingConnection();
        socket->setParent(this);
        settle(socket, false);
        socket->setMaxAllowedIncomingMessageSize(MaxMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(MaxMessageBytes);
        // The time noted here is what tick() measures JoinTimeout from; -1 means that the socket
        // belongs to no session yet.
        m_peers.insert(socket, Peer { -1, m_clock() });
        connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString &text) { handleMessage(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, socket, [socket] { socket->abort(); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { socketGone(socket); });
    }
}

// Text that is not a JSON object gives an empty object, whose type matches no branch, so it is
// ignored without a reply.
void WebTestServer::handleMessage(QWebSocket *socket, const QString &text)
{
    const auto peer = m_peers.constFind(socket);
    if (peer == m_peers.cend())
        return;
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(u"t"_s).toString();
    // An unbound socket can only join or resume, and a bound one can do neither, so a connection
    // never changes its session. join() and resume() alter m_peers, so `peer` must not be used
    // after them.
    if (peer->session < 0) {
        if (type == u"join"_s)
            join(socket, message);
        else if (type == u"resume"_s)
            resume(socket, message);
        return;
    }
    WebSession &session = *m_sessions.at(peer->session);
    // A finish is heeded only while testing, so a repeated one does not end the test twice. One
    // that arrives with the time already up is recorded as TimeUp, not Finished.
    if (type == u"answer"_s)
        answer(socket, session, message);
    else if (type == u"finish"_s && session.phase() == WebSession::Phase::Testing)
        endSession(session,
            m_session.timeIsUp(session.id()) ? WebSession::Ending::TimeUp : WebSession::Ending::Finished);
}

// Returns an empty string when the student may join. The order of the checks matters: a withdrawn
// code or a running wait refuses even the right code, and the name is judged last, so a mistyped
// name never counts as a wrong code.
QString WebTestServer::joinRefusal(const QHostAddress &address, const QString &code, const QString &name)
{
    if (m_guard.codeWithdrawn())
        return u"Код подключения больше не действует: его пытались подобрать. Попросите преподавателя "
               u"показать новый код."_s;
    if (const int wait = m_guard.secondsToWait(address); wait > 0)
        return u"Слишком много неверных кодов. Повторите через %1 с."_s.arg(wait);
    if (code != m_joinCode) {
        m_guard.wrongCode(address);
        // A code already withdrawn has returned above, so the signal comes just once, with the
        // guess that used up the last chance.
        if (m_guard.codeWithdrawn())
            Q_EMIT joinCodeWithdrawnChanged();
        return u"Неверный код подключения. Код показан на экране преподавателя."_s;
    }
    m_guard.rightCode(address);
    if (std::optional<QString> refusal = nameRefusal(name))
        return *refusal;
    return {};
}

// Names are compared byte for byte in Windows-1251. If several sessions fit, the one with the
// lowest id is taken, as the map is sorted by id.
WebSession *WebTestServer::openSessionAway(const QByteArray &name) const
{
    for (const auto &[id, session] : m_sessions) {
        if (session->name() == name && session->phase() != WebSession::Phase::Ended && !online(id))
            return session.get();
    }
    return nullptr;
}

void WebTestServer::join(QWebSocket *socket, const QJsonObject &message)
{
    const QString name = message.value(u"name"_s).toString().trimmed();
    const QString refusal = joinRefusal(socket->peerAddress(), message.value(u"code"_s).toString(), name);
    if (!refusal.isEmpty()) {
        send(socket, compact({ { u"t"_s, u"refused"_s }, { u"why"_s, refusal } }));
        return;
    }
    const QByteArray accepted = *toCp1251(name);
    // A browser that lost its token comes back under its name: the session it left is offered,
    // never a second one.
    if (WebSession *away = openSessionAway(accepted)) {
        // Taking up the old session needs two joins: the first is answered with "continue" and
        // binds nothing, the second must carry "continue": true and passes the code check again.
        if (!message.value(u"continue"_s).toBool()) {
            send(socket, compact({ { u"t"_s, u"continue"_s }, { u"name"_s, name } }));
            return;
        }
        bind(socket, *away);
        Q_EMIT onlineChanged(away->id());
        return;
    }
    // Checked after the search for a session left behind, so a returning student is not refused in
    // a full room. Ended sessions count towards MaxSessions, as they stay in the map.
    if (sessionCount() >= MaxSessions || (m_hasPlace && !m_hasPlace())) {
        send(socket,
            compact({ { u"t"_s, u"refused"_s },
                { u"why"_s, u"Все места для учащихся заняты. Обратитесь к преподавателю."_s } }));
        return;
    }
    const QByteArray token = randomToken();
    const int id = m_session.addBrowserStudent(accepted, token);
    auto created = std::make_unique<WebSession>(id, token, accepted, m_test);
    WebSession &session = *created;
    m_byToken.insert(session.token(), id);
    m_sessions.emplace(id, std::move(created));
    // Both branches save, startSession() by itself. This comes before bind(), so that the first
    // state the page receives already shows the right phase.
    if (m_testing)
        startSession(session);
    else
        save(session);
    bind(socket, session);
    Q_EMIT studentJoined(id);
}

void WebTestServer::resume(QWebSocket *socket, const QJsonObject &message)
{
    const auto found = m_byToken.constFind(message.value(u"token"_s).toString().toLatin1());
    if (found == m_byToken.cend()) {
        send(socket, compact({ { u"t"_s, u"unknown"_s } }));
        return;
    }
    WebSession &session = *m_sessions.at(*found);
    // The newest connection wins. The earlier socket is forgotten and disconnected from the server
    // before the abort, or socketGone() would report the student offline in the middle of the
    // change. As socketGone() is bypassed, the socket has to be deleted here.
    if (QWebSocket *earlier = m_online.value(session.id())) {
        m_peers.remove(earlier);
        earlier->disconnect(this);
        earlier->abort();
        earlier->deleteLater();
    }
    bind(socket, session);
    Q_EMIT onlineChanged(session.id());
}

// m_online must be filled before sendState(), which looks the socket up there. An ended session
// gets its token and state but not the test.
void WebTestServer::bind(QWebSocket *socket, WebSession &session)
{
    m_peers[socket].session = session.id();
    m_online.insert(session.id(), socket);
    settle(socket, session.phase() != WebSession::Phase::Ended);
    send(socket,
        compact({ { u"t"_s, u"session"_s }, { u"token"_s, QString::fromLatin1(session.token()) },
            { u"name"_s, fromCp1251(session.name()) } }));
    if (session.phase() != WebSession::Phase::Ended)
        send(socket, m_content.testMessage(session));
    sendState(session);
}

void WebTestServer::answer(QWebSocket *socket, WebSession &session, const QJsonObject &message)
{
    const std::optional<qint64> position = wholeNumber(message.value(u"q"_s), 0, session.questionCount() - 1);
    const std::optional<qint64> variant
        = wholeNumber(message.value(u"a"_s), 0, std::numeric_limits<int>::max());
    // Up to 2^52 a double holds every whole number exactly, so no sequence number is rounded on
    // its way through JSON.
    const std::optional<qint64> sequence = wholeNumber(message.value(u"n"_s), 0, qint64(1) << 52);
    // The page's stamp: the milliseconds left on its clock when the answer was given.
    const std::optional<qint64> leftWhenGiven
        = wholeNumber(message.value(u"left"_s), 0, qint64(MaxTimeLimitSeconds) * 1000);
    // The stamp may be missing, and the timing is then judged without it; the other three are
    // required, and a message lacking one gets no reply.
    if (!position || !variant || !sequence)
        return;
    const QJsonObject reply { { u"q"_s, *position }, { u"n"_s, *sequence } };
    const ClassroomSession::AnswerTiming timing = session.phase() == WebSession::Phase::Ended
        ? ClassroomSession::AnswerTiming::Refused
        : m_session.answerTiming(session.id(),
            leftWhenGiven ? std::optional(std::chrono::milliseconds(*leftWhenGiven)) : std::nullopt);
    if (timing == ClassroomSession::AnswerTiming::Refused) {
        // The first refused answer may arrive before tick() has noticed the timeout, so the test
        // is ended here. The page then receives the ended state first and "late" after it.
        if (session.phase() == WebSession::Phase::Testing)
            endSession(session, WebSession::Ending::TimeUp);
        QJsonObject late = reply;
        late.insert(u"t"_s, u"late"_s);
        send(socket, compact(late));
        return;
    }
    const WebSession::Taking taking = session.takeAnswer(int(*position), int(*variant), *sequence);
    if (taking == WebSession::Taking::Invalid)
        return;
    // Only what is kept is acknowledged: a page numbering below the record (its storage lost its
    // last writes) is told the record and goes on above it.
    if (taking == WebSession::Taking::Outdated) {
        sendState(session);
        return;
    }
    if (timing == ClassroomSession::AnswerTiming::Late)
        session.setLate();
    save(session);
    QJsonObject ack = reply;
    ack.insert(u"t"_s, u"ack"_s);
    // Acknowledged once the answer is kept where a restart finds it.
    m_session.whenStored(socket, [this, socket, ack = compact(ack)] { send(socket, ack); });
    Q_EMIT answered(session.id());
}

void WebTestServer::socketGone(QWebSocket *socket)
{
    const Peer peer = m_peers.take(socket);
    socket->deleteLater();
    // After a takeover the session may already have another socket, so only the one still
    // registered marks the student offline.
    if (peer.session >= 0 && m_online.value(peer.session) == socket) {
        m_online.remove(peer.session);
        Q_EMIT onlineChanged(peer.session);
    }
}

// The limit is stored before the loop because startSession() reads it, here and for students who
// join later. Only Ready sessions are started, so a second call restarts nobody.
void WebTestServer::start(quint16 totalSeconds)
{
    m_testing = true;
    m_totalSeconds = totalSeconds;
    const ClassroomSession::Batch batch(m_session);
    for (const auto &[id, session] : m_sessions) {
        if (session->phase() != WebSession::Phase::Ready)
            continue;
        startSession(*session);
        sendState(*session);
    }
}

// Saved last, so that the stored state already has the Testing phase. The page is not told here:
// start() sends the state itself, and join() does so through bind().
void WebTestServer::startSession(WebSession &session)
{
    session.start();
    m_session.start(session.id(), m_totalSeconds);
    save(session);
}

void WebTestServer::save(const WebSession &session)
{
    m_session.saveBrowserState(session.id(), session.saved());
}

QList<int> WebTestServer::sessionIds() const
{
    QList<int> ids;
    for (const auto &[id, session] : m_sessions)
        ids.append(id);
    return ids;
}

void WebTestServer::addTime(int id, int seconds)
{
    const auto found = m_sessions.find(id);
    if (found == m_sessions.end() || found->second->phase() == WebSession::Phase::Ended)
        return;
    m_session.addExtraSeconds(id, seconds);
    sendState(*found->second);
}

void WebTestServer::stop()
{
    // Closed first, so that a student joining afterwards is not started. Ready sessions are left
    // as they are and wait for the next start().
    closeStart();
    const ClassroomSession::Batch batch(m_session);
    for (const auto &[id, session] : m_sessions) {
        if (session->phase() == WebSession::Phase::Testing)
            endSession(*session, WebSession::Ending::Stopped);
    }
}

void WebTestServer::tick()
{
    const Moment now = m_clock();
    // A page ends its test itself when its clock runs out, after the answers it holds; one that
    // is away may still bring answers given in time until the grace is over.
    for (const auto &[id, session] : m_sessions) {
        if (session->phase() == WebSession::Phase::Testing && m_session.isLate(id))
            endSession(*session, WebSession::Ending::TimeUp);
    }
    // Collected first and aborted afterwards: an abort can run socketGone() at once, which removes
    // the entry from m_peers and would break the loop above.
    QList<QWebSocket *> silent;
    for (auto peer = m_peers.cbegin(); peer != m_peers.cend(); ++peer) {
        if (peer->session < 0 && now - peer->connected >= JoinTimeout)
            silent.append(peer.key());
    }
    for (QWebSocket *socket : std::as_const(silent))
        socket->abort();
    m_gate->closeExpired();
}

// Callers make sure that the session is in Testing. The ending is set first because the saved
// state and the message to the page both read it, and finished() comes last, so its receivers find
// the session ended and saved.
void WebTestServer::endSession(WebSession &session, WebSession::Ending why)
{
    session.end(why);
    if (QWebSocket *socket = m_online.value(session.id()))
        settle(socket, false);
    save(session);
    sendState(session);
    Q_EMIT finished(session.id());
}

// The id must be that of an existing session, as at() throws for an unknown one.
void WebTestServer::fillResult(int id, TozmTest &result) const
{
    m_sessions.at(id)->fillResult(m_test, result);
}

void WebTestServer::resultStored(int id)
{
    const auto found = m_sessions.find(id);
    if (found == m_sessions.end())
        return;
    found->second->setStored();
    save(*found->second);
    // The session is looked up again by its id, since the callback may run after this method has
    // returned.
    m_session.whenStored(this, [this, id] {
        if (const auto stored = m_sessions.find(id); stored != m_sessions.end())
            sendState(*stored->second);
    });
}

// Sends the whole state rather than a change, so a page that missed messages is put right by one.
// "left" is in milliseconds, 555000 with 9:15 to go, or null when the classroom session gives no
// time.
void WebTestServer::sendState(const WebSession &session)
{
    QWebSocket *socket = m_online.value(session.id());
    if (!socket)
        return;
    QJsonArray answers;
    for (const qint32 variant : session.chosen())
        answers.append(variant);
    const std::optional<std::chrono::milliseconds> left = m_session.timeLeft(session.id());
    send(socket,
        compact({ { u"t"_s, u"state"_s }, { u"phase"_s, phaseName(session.phase()) },
            { u"left"_s, left ? QJsonValue(qint64(left->count())) : QJsonValue() }, { u"answers"_s, answers },
            { u"result"_s, session.stored() ? u"stored"_s : u"pending"_s },
            { u"sequence"_s, session.lastSequence() }, { u"ending"_s, endingName(session.ending()) } }));
}

void WebTestServer::setPlaces(int places)
{
    m_gate->setPlaces(places);
}

// With 30 sessions of which 12 have ended this gives 18, while sessionCount() stays at 30.
int WebTestServer::placesTaken() const
{
    return int(std::count_if(m_sessions.cbegin(), m_sessions.cend(),
        [](const auto &entry) { return entry.second->phase() != WebSession::Phase::Ended; }));
}

void WebTestServer::renewJoinCode()
{
    const QString withdrawn = m_joinCode;
    // Draws again until the code differs, so the withdrawn one is never handed out straight away.
    // The signal follows the guard's reset, so a receiver reads the new code and finds it valid.
    while (m_joinCode == withdrawn)
        m_joinCode = randomJoinCode();
    m_guard.newCode();
    Q_EMIT joinCodeWithdrawnChanged();
}

void WebTestServer::settle(QWebSocket *socket, bool member)
{
    m_gate->markWebSocket(socket->peerAddress(), socket->peerPort(), member);
}

void WebTestServer::send(QWebSocket *socket, const QByteArray &message)
{
    socket->sendTextMessage(QString::fromUtf8(message));
    // For a test of 300,000 bytes the limit is 4 × 300,000 + 1,048,576 = 2,248,576 bytes waiting.
    // The abort does not delete the socket, and socketGone() only schedules that, so callers such
    // as bind() may go on using the pointer.
    if (socket->bytesToWrite() > OutputCopiesOfTest * m_content.size() + SpareOutputBytes)
        socket->abort();
}
