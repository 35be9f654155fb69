// The remote testing window's results: where they are written and what their client is shown
// when they have been stored.

#include "URemTesting.h"

#include "ClientCaptions.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "DirectoryEdit.h"
#include "Grading.h"
#include "RemoteConnection.h"
#include "RemoteServer.h"
#include "ResultStore.h"
#include "tezUtils.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>

using namespace ClientCaptions;
using namespace Qt::StringLiterals;

namespace {

// A client whose results could not be read this many times in a row is disconnected.
constexpr int MostUnreadableInARow = 3;

} // namespace

void TFRemTesting::storeResults(int index, const QByteArray &body)
{
    const QByteArray name = m_clients.at(index).name;
    const auto deadline = m_deadlines.constFind(name);
    const bool late = deadline != m_deadlines.cend() && SerSocket->now() > *deadline;
    setStatus(index, ClientStatus::TakingResults);
    const QPointer<RemoteConnection> connection = SerSocket->connection(index);
    // The client's next frames wait until these results are answered.
    connection->holdReading();
    // A delivery whose taking did not reach the student comes again: it is taken, not stored twice.
    const auto storedBefore = [known = m_deliveries](const QByteArray &key) { return known.contains(key); };
    m_store->storeDelivery(name, body, late, storedBefore, resultFileNamer(name),
        [this, connection, name, late](const StoredResult &stored) {
            guarded(this, [&] { resultsStored(connection, name, stored, late); });
            if (connection)
                connection->resumeReading();
        });
}

void TFRemTesting::resultsStored(const QPointer<RemoteConnection> &connection, const QByteArray &name,
    const StoredResult &stored, bool late)
{
    // The client may have moved up or gone while its results were stored, and again during a box.
    const auto currentIndex = [&] { return SerSocket->indexOf(connection); };
    if (stored.repeated) {
        if (currentIndex() >= 0) {
            setStatus(currentIndex(), m_deliveries.value(stored.deliveryKey));
            SerSocket->SendCode(currentIndex(), rmResultsTaken);
        }
        return;
    }
    if (stored.readCode != rcOk) {
        QString text
            = u"Не могу принять результаты тестирования для\r"_s + withVisibleControls(fromCp1251(name));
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
    if (currentIndex() >= 0)
        m_clients[currentIndex()].unreadableInARow = 0;
    if (!stored.error.isEmpty()) {
        // The status stays and the client is not told: its results are not where they belong.
        showUnhandledError(this, stored.error + u'\r' + recoveryNote(stored));
        return;
    }
    if (stored.writeCode != rcOk) {
        Dialogs::ask(this,
            { u"Ошибка"_s, ResultMessages[stored.writeCode].toString() + u'\r' + recoveryNote(stored) });
        if (currentIndex() < 0)
            return;
        setStatus(currentIndex(), ClientStatus::Unwritable);
        SerSocket->SendCode(currentIndex(), rmResultsTaken);
        return;
    }
    const ClientStatus result = stored.testName != Test.TestName() ? ClientStatus::StoredOtherTest
        : late                                                     ? ClientStatus::StoredLate
                                                                   : ClientStatus::Stored;
    m_deliveries.insert(stored.deliveryKey, result);
    ++m_storedCount;
    if (late)
        ++m_lateCount;
    if (currentIndex() < 0) {
        showCounts();
        return;
    }
    setStatus(currentIndex(), result);
    SerSocket->SendCode(currentIndex(), rmResultsTaken);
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
