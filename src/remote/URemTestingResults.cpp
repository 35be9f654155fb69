// The remote testing window's results: where they are written and what their client is shown
// when they have been stored.

#include "URemTesting.h"

#include "ClassroomSession.h"
#include "ClientCaptions.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "DirectoryEdit.h"
#include "Grading.h"
#include "RemoteConnection.h"
#include "RemoteServer.h"
#include "ResultStore.h"
#include "WebTestServer.h"
#include "tezUtils.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <utility>

using namespace ClientCaptions;
using namespace Qt::StringLiterals;

namespace {

// A client whose results could not be read this many times in a row is disconnected.
constexpr int MostUnreadableInARow = 3;

} // namespace

void TFRemTesting::storeResults(int index, const QByteArray &body)
{
    Client &client = m_clients[index];
    const int student = client.student;
    const bool late = m_session->isLate(student);
    // Without a delivery id, name and bytes tell a repeat, but only on a connection that has
    // delivered before: two students of one name may well send equal results.
    const bool mayBeRepeat = std::exchange(client.delivered, true);
    setStatus(index, ClientStatus::TakingResults);
    const QPointer<RemoteConnection> connection = SerSocket->connection(index);
    // The client's next frames wait until these results are answered.
    connection->holdReading();
    ClassroomSession *session = m_session.get();
    m_store->storeDelivery(
        client.name, body, late,
        [session, mayBeRepeat](
            const QByteArray &key, bool named) { return session->claim(key, named || mayBeRepeat); },
        resultFileNamer(client.name),
        [this, connection, student, late, body](const StoredResult &stored) {
            guarded(this, [&] { resultsStored(connection, student, stored, late, body); });
            if (connection)
                connection->resumeReading();
        });
}

void TFRemTesting::resultsStored(const QPointer<RemoteConnection> &connection, int student,
    const StoredResult &stored, bool late, const QByteArray &body)
{
    // The client may have moved up or gone while its results were stored, and again during a box.
    const auto currentIndex = [&] { return SerSocket->indexOf(connection); };
    if (stored.repeated) {
        // The first copy has been answered before this one: its taking holds for this one too.
        const std::optional<DeliveryState> state = m_session->deliveryState(stored.deliveryKey);
        if (currentIndex() < 0 || !state)
            return;
        setStatus(currentIndex(), statusOf(*state));
        if (*state != DeliveryState::Unstored && *state != DeliveryState::InFlight)
            sendResultsTaken({ connection });
        return;
    }
    if (stored.readCode != rcOk) {
        QString text = u"Не могу принять результаты тестирования для\r"_s
            + withVisibleControls(fromCp1251(m_session->student(student)->name));
        if (currentIndex() >= 0) {
            setStatus(currentIndex(), ClientStatus::Unreadable);
            // A client that sends nothing readable must not keep the teacher answering boxes.
            if (++m_clients[currentIndex()].unreadableInARow >= MostUnreadableInARow) {
                text += u"\rРезультаты этого компьютера не удалось принять %1 раза подряд: связь с ним "
                        u"разорвана."_s.arg(MostUnreadableInARow);
                connection->close(UnreadableResultsError);
            }
        }
        Dialogs::ask(this, { u"Ошибка"_s, text });
        return;
    }
    if (currentIndex() >= 0) {
        Client &client = m_clients[currentIndex()];
        client.unreadableInARow = 0;
        // A result without a name inside is simply filed under the accepted one.
        client.note = stored.sentName.isEmpty() || stored.sentName == client.name
            ? QString()
            : u"в результатах имя «%1»"_s.arg(withVisibleControls(fromCp1251(stored.sentName)));
    }
    if (!stored.kept()) {
        keepUnstored(student, stored, body);
        return;
    }
    if (!stored.written()) {
        m_session->settle(stored.deliveryKey, student, DeliveryState::Copied, stored.recoveryCopy);
        if (!stored.error.isEmpty()) {
            // The status stays and the client is not told: its results are not where they belong.
            showUnhandledError(this, stored.error + u'\r' + recoveryNote(stored));
            return;
        }
        Dialogs::ask(this, { u"Ошибка"_s, unwritableMessage(stored) });
        deliveryTaken(student, DeliveryState::Copied);
        return;
    }
    const DeliveryState state = stored.testName != Test.TestName() ? DeliveryState::StoredOtherTest
        : late                                                     ? DeliveryState::StoredLate
                                                                   : DeliveryState::Stored;
    m_session->settle(stored.deliveryKey, student, state, stored.path);
    if (currentIndex() < 0) {
        showCounts();
        return;
    }
    setStatus(currentIndex(), statusOf(state));
    sendResultsTaken({ connection });
}

void TFRemTesting::keepUnstored(int student, const StoredResult &stored, const QByteArray &body)
{
    m_session->keepUnstored({ stored.deliveryKey, student, body });
    deliveryTaken(student, DeliveryState::Unstored);
    Dialogs::ask(this,
        { u"Ошибка"_s,
            unwritableMessage(stored)
                + u"\rРезультаты не потеряны: окно запишет их само, как только на диске освободится место."_s });
    retryUnstored();
}

void TFRemTesting::retryUnstored()
{
    for (const UnstoredDelivery &delivery : m_session->unstored()) {
        const QByteArray name = m_session->student(delivery.student)->name;
        ++m_retriesRunning;
        m_store->store(
            name, delivery.body, resultFileNamer(name), [this, delivery](const StoredResult &stored) {
                --m_retriesRunning;
                guarded(this, [&] { unstoredKept(delivery, stored); });
            });
    }
}

void TFRemTesting::unstoredKept(const UnstoredDelivery &delivery, const StoredResult &stored)
{
    if (!stored.kept() || m_session->deliveryState(delivery.key) != DeliveryState::Unstored)
        return;
    const DeliveryState state = !stored.written() ? DeliveryState::Copied
        : stored.testName != Test.TestName()      ? DeliveryState::StoredOtherTest
                                                  : DeliveryState::Stored;
    m_session->settle(
        delivery.key, delivery.student, state, stored.written() ? stored.path : stored.recoveryCopy);
    deliveryTaken(delivery.student, state);
}

void TFRemTesting::deliveryTaken(int student, DeliveryState state)
{
    const bool taken = state != DeliveryState::Unstored;
    if (m_session->student(student)->channel == Channel::Browser) {
        setBrowserStatus(student, statusOf(state));
        // The page is told once the delivery's record is committed.
        if (taken)
            m_session->whenStored(
                this, [this, student] { guarded(this, [&] { m_web->resultStored(student); }); });
        return;
    }
    QList<QPointer<RemoteConnection>> waiting;
    for (int index = 0; index < m_clients.size(); ++index) {
        const bool waits
            = status(index) == ClientStatus::TakingResults || status(index) == ClientStatus::Unwritable;
        if (m_clients.at(index).student != student || !waits)
            continue;
        setStatus(index, statusOf(state));
        if (taken)
            waiting.append(SerSocket->connection(index));
    }
    showCounts();
    sendResultsTaken(waiting);
}

void TFRemTesting::sendResultsTaken(const QList<QPointer<RemoteConnection>> &connections)
{
    if (connections.isEmpty())
        return;
    // Once every delivery's record is committed: a kill then loses nothing acknowledged.
    m_session->whenStored(this, [this, connections] {
        guarded(this, [&] {
            for (const QPointer<RemoteConnection> &connection : connections) {
                if (const int index = SerSocket->indexOf(connection); index >= 0)
                    SerSocket->SendCode(index, rmResultsTaken);
            }
        });
    });
}

TFRemTesting::ClientStatus TFRemTesting::statusOf(DeliveryState state)
{
    switch (state) {
    case DeliveryState::InFlight:
        return ClientStatus::TakingResults;
    case DeliveryState::Stored:
        return ClientStatus::Stored;
    case DeliveryState::StoredLate:
        return ClientStatus::StoredLate;
    case DeliveryState::StoredOtherTest:
        return ClientStatus::StoredOtherTest;
    case DeliveryState::Copied:
    case DeliveryState::Unstored:
        break;
    }
    return ClientStatus::Unwritable;
}

std::function<QString(const QByteArray &)> TFRemTesting::resultFileNamer(const QByteArray &name) const
{
    // The directory and the name as they are now; whether the file exists, when it is written. A
    // result goes under the name of the test it answers.
    return [directory = absoluteFromHome(DE->text().trimmed()), name](
               const QByteArray &testName) { return MakeResultFileName(directory, name, testName); };
}

QString TFRemTesting::ResultFileName(int row) const
{
    const Client *client = clientOfRow(row);
    return resultFileNamer(client ? client->name : QByteArray())(Test.TestName());
}

bool TFRemTesting::CheckResultsDir()
{
    QString dir = DE->text().trimmed();
    if (dir.isEmpty()) {
        Dialogs::ask(this,
            { u"Предупреждение"_s, u"Не выбран каталог\rдля записи результатов тестирования!"_s,
                Dialogs::Icon::Warning });
        DE->setFocus();
        return false;
    }
    dir = absoluteFromHome(dir);
    // One final separator goes; the root directory keeps its only one.
    if (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    // The field shows, and the results go to, exactly the directory that was checked.
    DE->setText(dir);
    DE->lineEdit()->setCursorPosition(0);
    if (QDir(dir).exists())
        return true;
    if (!Dialogs::confirm(this, u"Каталог \"%1\" не существует.\rВы хотите создать его?"_s.arg(dir)))
        return false;
    if (!CreateDirPath(dir)) {
        Dialogs::error(this, u"Не могу создать каталог!"_s);
        return false;
    }
    return true;
}
