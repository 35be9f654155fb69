// The remote testing window's students in a browser: rows of the client table after the student
// programs, started, lengthened and stopped with them, their results stored as theirs are.

#include "URemTesting.h"

#include "ClassroomSession.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "FormatGrid.h"
#include "RemoteServer.h"
#include "ResultStore.h"
#include "TestLayout.h"
#include "WebJoinPanel.h"
#include "WebTestServer.h"

#include <QBuffer>
#include <QItemSelectionModel>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace {

// The results in the form a student program sends them, for the one store of results.
QByteArray resultsBody(const TozmTest &result)
{
    QBuffer stream;
    // The buffer must be open for writing before the test is written into it.
    stream.open(QIODevice::WriteOnly);
    writeTestToBuffer(result, stream);
    // The frame starts with FrameLengthSize bytes of length; mid cuts them off, because the store
    // takes the body alone.
    return makeFrame(rmResults, stream.data()).mid(FrameLengthSize);
}

} // namespace

void TFRemTesting::openWebServer(quint16 port)
{
    // The old server lets its port and its students go before the new one takes them up.
    m_web.reset();
    m_web = std::make_unique<WebTestServer>(Test, *m_session);
    m_web->setObjectName(u"webServer"_s);
    // The lambda calls webPlaceFree anew each time it is asked, so the answer counts the student
    // programs served at that moment as well as the browsers.
    m_web->setPlaceCheck([this] { return webPlaceFree(); });
    connectGuarded(
        m_web.get(), &WebTestServer::studentJoined, this, [this](int session) { webStudentJoined(session); });
    connectGuarded(
        m_web.get(), &WebTestServer::onlineChanged, this, [this](int session) { webOnlineChanged(session); });
    connectGuarded(
        m_web.get(), &WebTestServer::finished, this, [this](int session) { webStudentFinished(session); });
    connectGuarded(m_web.get(), &WebTestServer::joinCodeWithdrawnChanged, this, [this] { showWebJoin(); });
    // The new server gets its number of places before it listens, so no browser can arrive ahead
    // of the limit.
    updatePlaces();
    // While the blocker lives, setting the port box from code sends no valueChanged, on the
    // failure path as well as on success.
    const QSignalBlocker quiet(m_webPortEdit);
    if (!m_web->listen(m_webAddress, port)) {
        m_webPortEdit->setValue(port);
        m_webPanel->showFailure(port, m_web->errorString());
        return;
    }
    m_webPortEdit->setValue(m_web->port());
    showWebJoin();
    // The students of an interrupted session, who may resume in their browsers.
    for (const int session : m_web->sessionIds()) {
        // A session that already has a row is passed over, since webStudentJoined appends a row
        // without looking for an earlier one.
        if (browserPosition(session) >= 0)
            continue;
        // The row must exist before the lines below: webStudentFinished and setBrowserStatus both
        // look it up and do nothing without it. webStudentJoined itself gives only Testing or
        // Ready, so an ended or absent student is put right afterwards.
        webStudentJoined(session);
        const WebSession *student = m_web->session(session);
        if (student->phase() == WebSession::Phase::Ended)
            webStudentFinished(session);
        else if (!m_web->online(session))
            setBrowserStatus(session, ClientStatus::ConnectionLost);
    }
}

// Runs after a successful listen and again at each joinCodeWithdrawnChanged, so the panel follows
// the server's state in both directions.
void TFRemTesting::showWebJoin()
{
    if (m_web->joinCodeWithdrawn())
        m_webPanel->showCodeWithdrawn();
    else
        m_webPanel->showListening(
            WebJoinPanel::pageAddresses(m_webAddress, m_web->port()), m_web->joinCode());
}

void TFRemTesting::changeWebPort()
{
    const auto port = quint16(m_webPortEdit->value());
    // Opening the same port again would throw the running server away for nothing.
    if (port == m_web->port())
        return;
    openWebServer(port);
}

bool TFRemTesting::webPlaceFree() const
{
    // Both kinds of student share one number. With 30 places, 18 programs and 11 browsers give 29
    // < 30 and one more may join; with 12 browsers 30 < 30 fails.
    return SerSocket->servedCount() + m_web->placesTaken() < m_placesEdit->value();
}

// With 30 places and 12 taken in browsers the student programs may have 18. If the box is then
// lowered to 10, the difference is -2 and qMax makes it 0.
void TFRemTesting::updatePlaces()
{
    // A place taken in a browser is one fewer for the student programs; a finished test gives its
    // place back.
    SerSocket->setMaxServed(qMax(0, m_placesEdit->value() - m_web->placesTaken()));
    // The web server is told the whole number, not what the programs leave; webPlaceFree does the
    // joint count.
    m_web->setPlaces(m_placesEdit->value());
}

int TFRemTesting::browserPosition(int session) const
{
    for (int position = 0; position < m_browser.size(); ++position) {
        if (m_browser.at(position).session == session)
            return position;
    }
    // Callers test for a negative position before they index m_browser.
    return -1;
}

void TFRemTesting::setBrowserStatus(int session, ClientStatus status)
{
    const int position = browserPosition(session);
    if (position < 0)
        return;
    m_browser[position].client.status = status;
    // showRow gets a number one higher than the model row. With 5 student programs, position 2 is
    // passed as 5 + 2 + 1 = 8, while selectedBrowserStudents maps model row 7 to the same student.
    showRow(int(m_clients.size()) + position + 1, m_browser.at(position).client);
    SGrid->viewport()->update();
    showCounts();
}

void TFRemTesting::webStudentJoined(int session)
{
    const WebSession *student = m_web->session(session);
    Client client;
    client.name = student->name();
    client.inBrowser = true;
    client.status
        = student->phase() == WebSession::Phase::Testing ? ClientStatus::Testing : ClientStatus::Ready;
    // Appending leaves the positions of the earlier browser rows, and so their table rows, as they
    // were.
    m_browser.append({ session, client });
    // The port stays while someone may come back to it.
    m_webPortEdit->setEnabled(false);
    updatePlaces();
    showTable();
    updateActions();
}

void TFRemTesting::webOnlineChanged(int session)
{
    const int position = browserPosition(session);
    const WebSession *student = m_web->session(session);
    // An ended session keeps the status its results gave it: a browser closed after the test must
    // not turn the row to ConnectionLost.
    if (position < 0 || student->phase() == WebSession::Phase::Ended)
        return;
    // The row does not remember its status from before the loss; on return it is worked out again
    // from the session's phase.
    if (!m_web->online(session))
        setBrowserStatus(session, ClientStatus::ConnectionLost);
    else
        setBrowserStatus(session,
            student->phase() == WebSession::Phase::Testing ? ClientStatus::Testing : ClientStatus::Ready);
}

void TFRemTesting::webStudentFinished(int session)
{
    if (browserPosition(session) < 0)
        return;
    updatePlaces();
    // A browser session ends once: its token names its one delivery.
    const QByteArray key = "browser\0"_ba + m_web->session(session)->token();
    // The claim lets one delivery through for each key. When it is refused, a settled state is
    // shown in the row again, as for a resumed session whose results were stored earlier; one
    // still InFlight is left to whoever holds it.
    if (!m_session->claim(key, true)) {
        if (const std::optional<DeliveryState> state = m_session->deliveryState(key);
            state && *state != DeliveryState::InFlight)
            deliveryTaken(session, *state);
        return;
    }
    // The row shows this until webResultsStored reports the outcome.
    setBrowserStatus(session, ClientStatus::TakingResults);
    TozmTest result;
    m_web->fillResult(session, result);
    const QByteArray body = resultsBody(result);
    // The callback holds its own copies of the key and the body, so it does not depend on this
    // method's locals still being there when it runs.
    m_store->store(result.StudName(), body, resultFileNamer(result.StudName()),
        [this, session, key, body](const StoredResult &stored) {
            guarded(this, [&] { webResultsStored(session, key, stored, body); });
        });
}

void TFRemTesting::webResultsStored(
    int session, const QByteArray &key, const StoredResult &result, const QByteArray &body)
{
    // The copy exists to carry the delivery key, which keepUnstored needs with the body.
    StoredResult stored = result;
    stored.deliveryKey = key;
    // Nothing is settled on this path: the key stays as claimed, and the result is handed over
    // with its body.
    if (!stored.kept()) {
        keepUnstored(session, stored, body);
        return;
    }
    // Copied comes before lateness: a late result that reached only the recovery copy is Copied,
    // not StoredLate.
    const DeliveryState state = !stored.written() ? DeliveryState::Copied
        : m_web->session(session)->late()         ? DeliveryState::StoredLate
                                                  : DeliveryState::Stored;
    // The session learns the outcome before the row shows it, with the path of the file that
    // really holds the result.
    m_session->settle(key, session, state, stored.written() ? stored.path : stored.recoveryCopy);
    deliveryTaken(session, state);
    // At most one message appears, and an error text goes before the plain notice about a copy.
    if (!stored.error.isEmpty())
        showUnhandledError(this, stored.error + u'\r' + recoveryNote(stored));
    else if (!stored.written())
        Dialogs::ask(this, { u"Ошибка"_s, unwritableMessage(stored) });
}

QList<int> TFRemTesting::selectedBrowserStudents() const
{
    QModelIndexList cells = SGrid->selectionModel()->selectedIndexes();
    // The current cell may lie outside the selection, so it is added; it may also be invalid,
    // which the loop checks.
    cells.append(SGrid->currentIndex());
    QList<int> sessions;
    for (const QModelIndex &cell : std::as_const(cells)) {
        const int position = cell.row() - int(m_clients.size());
        // Rows of student programs give a negative position: with 5 programs, row 3 gives -2 and
        // is skipped, and row 7 gives 2. Several cells of one row yield its session once.
        if (cell.isValid() && position >= 0 && position < m_browser.size()
            && !sessions.contains(m_browser.at(position).session))
            sessions.append(m_browser.at(position).session);
    }
    return sessions;
}

QStringList TFRemTesting::addBrowserExtraTime(const QList<int> &sessions, int minutes)
{
    QStringList names;
    for (const int session : sessions) {
        const WebSession *student = m_web->session(session);
        // The returned names are only of those who got the time; unknown and ended sessions are
        // left out.
        if (!student || student->phase() == WebSession::Phase::Ended)
            continue;
        // The server counts in seconds: 5 minutes are passed as 300.
        m_web->addTime(session, minutes * 60);
        names.append(fromCp1251(student->name()));
    }
    return names;
}
