// The remote testing window's session: starting and stopping the testing, its clock, the probes
// of the served clients and extra time for some of them.

#include "URemTesting.h"

#include "ClassroomSession.h"
#include "ClockFace.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "DirectoryEdit.h"
#include "ExtraTimeDialog.h"
#include "Limits.h"
#include "MinutesEdit.h"
#include "RemoteConnection.h"
#include "RemoteServer.h"
#include "SessionStore.h"
#include "WebTestServer.h"

#include <QAction>
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto SilenceLimit = 120000ms;

} // namespace

void TFRemTesting::addExtraTime()
{
    const QList<QPointer<RemoteConnection>> clients = selectedClients();
    const QList<int> browserStudents = selectedBrowserStudents();
    if (clients.isEmpty() && browserStudents.isEmpty())
        return;
    ExtraTimeDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog ran a nested loop: clients may have moved or gone.
    const int minutes = dialog.minutes();
    QStringList lengthened;
    QStringList started;
    for (const QPointer<RemoteConnection> &client : clients) {
        const int index = SerSocket->indexOf(client);
        if (index < 0)
            continue;
        const QString shown = shownName(index);
        // A student program is told its limit once, with rmStart.
        if (client->data().Started) {
            started.append(shown);
            continue;
        }
        if (m_clients.at(index).student >= 0) {
            m_session->addExtraSeconds(m_clients.at(index).student, minutes * 60);
            lengthened.append(shown);
        }
    }
    const QStringList lengthenedNow = addBrowserExtraTime(browserStudents, minutes);
    QString text = u"Дополнительное время (%1 мин) получат при запуске: %2"_s.arg(minutes).arg(
        lengthened.isEmpty() ? u"никто"_s : lengthened.join(u", "_s));
    if (!lengthenedNow.isEmpty()) {
        const QString now
            = u"В браузере время продлено сразу (%1 мин): "_s.arg(minutes) + lengthenedNow.join(u", "_s);
        text = clients.isEmpty() ? now : text + u'\r' + now;
    }
    if (!started.isEmpty())
        text += u"\rТест уже запущен, время не изменится: "_s + started.join(u", "_s);
    Dialogs::ask(this, { u"Добавить время"_s, text, Dialogs::Icon::Information });
}

void TFRemTesting::showClock()
{
    clockbox->setTime(m_totalSeconds, m_clockSeconds);
}

void TFRemTesting::Ac_TStartExecute()
{
    RxCalcEdit1->interpretText();
    if (!CheckResultsDir())
        return;
    Panel1->setEnabled(false);
    m_totalSeconds = m_clockSeconds = quint16(RxCalcEdit1->value() * 60);
    const ClassroomSession::Batch batch(*m_session);
    m_session->setResultsDir(DE->text());
    m_session->setTesting(true, m_totalSeconds);
    showClock();
    for (int index = 0; index < SerSocket->servedCount(); ++index) {
        if (status(index) == ClientStatus::Ready)
            startClient(index);
    }
    m_web->start(m_totalSeconds);
    for (const BrowserStudent &student : std::as_const(m_browser)) {
        if (student.client.status == ClientStatus::Ready)
            setBrowserStatus(student.session, ClientStatus::Testing);
    }
    m_testing = true;
    TimerTick->start();
    updateActions();
}

void TFRemTesting::Ac_TStopExecute()
{
    m_testing = false;
    SerSocket->SendStopAll();
    m_web->stop();
    EndTesting();
}

void TFRemTesting::EndTesting()
{
    TimerTick->stop();
    // Those being tested go on to their own limits; who joins now waits for the next start.
    m_web->closeStart();
    m_totalSeconds = 0;
    m_clockSeconds = 0;
    showClock();
    m_testing = false;
    m_session->setTesting(false, 0);
    Panel1->setEnabled(true);
    updateActions();
}

void TFRemTesting::TimerTickTimer()
{
    if (m_totalSeconds == 0) {
        ++m_clockSeconds;
        showClock();
        return;
    }
    // The clock runs to the longest limit of every student, extra time included; students who
    // join later get the whole common limit.
    const qint64 longest = m_session->longestTimeLeft().count();
    if (m_clockSeconds == 0 && longest <= 0) {
        EndTesting();
        return;
    }
    m_clockSeconds
        = quint16(qMin<qint64>(MaxTimeLimitSeconds, qMax<qint64>(qMax(0, m_clockSeconds - 1), longest)));
    showClock();
}

void TFRemTesting::offerToResume()
{
    if (!m_sessionStore->isOpen())
        Dialogs::warning(this,
            u"Ход тестирования не будет сохранён на случай сбоя программы:\r"_s + m_sessionStore->error());
    const std::optional<SavedSession> saved = m_sessionStore->interrupted(ClassroomSession::testDigest(Test));
    if (saved) {
        const QDateTime opened = QDateTime::fromMSecsSinceEpoch(saved->openedMs);
        const QString question = u"Продолжить прерванное тестирование «%1», начатое %2 в %3?"_s.arg(
            fromCp1251(Test.TestName()), opened.toString(u"dd.MM.yyyy"_s), opened.toString(u"hh:mm"_s));
        if (Dialogs::ask(this,
                { u"Подтверждение"_s, question, Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No,
                    Dialogs::Yes })
            == Dialogs::Yes) {
            m_session->resume(*saved);
            if (!saved->resultsDir.isEmpty())
                DE->setText(saved->resultsDir);
            return;
        }
        m_sessionStore->close(saved->id);
    }
    m_session->begin(fromCp1251(Test.TestName()), DE->text());
}

void TFRemTesting::takeUpTesting()
{
    if (!m_session->testing())
        return;
    m_totalSeconds = m_session->commonLimit();
    const auto left = m_session->longestTimeLeft();
    // Every limit of the interrupted testing has run out meanwhile.
    if (m_totalSeconds > 0 && left.count() <= 0) {
        m_session->setTesting(false, 0);
        m_totalSeconds = 0;
        return;
    }
    m_clockSeconds = quint16(qMin<qint64>(
        MaxTimeLimitSeconds, m_totalSeconds > 0 ? left.count() : m_session->sinceStart().count()));
    Panel1->setEnabled(false);
    m_web->start(m_totalSeconds);
    m_testing = true;
    showClock();
    TimerTick->start();
}

void TFRemTesting::CircledTickTimer()
{
    // A result that no copy holds yet is tried again, once the last try has come back.
    if (m_retriesRunning == 0)
        retryUnstored();
    // Closing renumbers the connections, so it comes before the loop over them.
    SerSocket->closeNameless();
    const Moment now = SerSocket->now();
    for (int index = 0; index < SerSocket->servedCount(); ++index) {
        TSocketData &record = SerSocket->socketData(index);
        // A client whose frame is still coming in, waits for memory or is being handled, is not
        // silent.
        if (now - record.LastSeen > SilenceLimit && !record.Receiving && !SerSocket->isHandlingFrame(index)
            && !SerSocket->isWaitingForMemory(index)) {
            setStatus(index, ClientStatus::ConnectionLost);
            record.LastSeen = now;
        }
        SerSocket->SendCode(index, rmPing);
    }
}
