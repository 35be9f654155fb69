// The remote testing window's client table: a Client record for every student program, what the
// server reports about it, and the row of the table that shows it.

#include "URemTesting.h"

#include "ClassroomSession.h"
#include "ClientCaptions.h"
#include "Cp1251.h"
#include "FormatGrid.h"
#include "RemoteConnection.h"
#include "RemoteServer.h"

#include <QLabel>
#include <QMap>
#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ClientCaptions {

const QString WaitingForInfo = u"Ожидание информации"_s;
const QString WaitingForTest = u"Ожидание теста"_s;
const QString ReadyForTesting = u"Готов к тестированию"_s;
const QString TestingUnderWay = u"Идёт тестирование"_s;
const QString TakingResults = u"Принимаю результаты тестирования"_s;
const QString ResultsStored = u"Успешное завершение"_s;
const QString ResultsStoredLate = u"Результаты записаны с опозданием"_s;
const QString ResultsOfOtherTest = u"Записаны результаты другого теста"_s;
const QString ResultsUnwritable = u"Не могу записать результаты"_s;
const QString ResultsUnreadable = u"Не смог принять результаты"_s;
const QString ConnectionLost = u"Прервана связь"_s;
const QString WaitingAgain = u"Ожидание"_s;
const QString Leaving = u"Отключился"_s;

// Each character of category Cc becomes \x and its code in at least two hex digits, zero padded: a
// line feed turns into \x0a, so a name sent by a client cannot break a cell or a message box into
// extra lines. A backslash already in the text stays single, so the result is for display and
// cannot be turned back into the name.
QString withVisibleControls(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar character : text) {
        if (character.category() == QChar::Other_Control)
            shown += u"\\x%1"_s.arg(uint(character.unicode()), 2, 16, QChar(u'0'));
        else
            shown += character;
    }
    return shown;
}

} // namespace ClientCaptions

using namespace ClientCaptions;

// Returns guarded pointers instead of indexes because addExtraTime runs a dialog before it uses
// them: an index could by then mean another client, while a pointer can be looked up again with
// indexOf.
QList<QPointer<RemoteConnection>> TFRemTesting::selectedClients() const
{
    QList<QPointer<RemoteConnection>> clients;
    QList<int> rows;
    // The current row counts as chosen, also when the keyboard has moved to it without selecting.
    QModelIndexList cells = SGrid->selectionModel()->selectedIndexes();
    cells.append(SGrid->currentIndex());
    for (const QModelIndex &cell : std::as_const(cells)) {
        // A selection has one entry per cell, so a row selected across several columns would
        // otherwise be listed several times. Rows from connectionCount() on hold no student
        // program; students in a browser are gathered by selectedBrowserStudents.
        if (cell.isValid() && !rows.contains(cell.row()) && cell.row() < SerSocket->connectionCount())
            rows.append(cell.row());
    }
    // The current row was appended last and the selection has its own order; sorting puts the
    // clients in table order.
    std::sort(rows.begin(), rows.end());
    for (const int index : std::as_const(rows))
        clients.append(SerSocket->connection(index));
    return clients;
}

QString TFRemTesting::caption(const Client &client) const
{
    switch (client.status) {
    case ClientStatus::WaitingForInfo:
        return WaitingForInfo;
    case ClientStatus::WaitingForTest:
        return WaitingForTest;
    case ClientStatus::Ready:
        return ReadyForTesting;
    case ClientStatus::Testing:
        return TestingUnderWay;
    case ClientStatus::TakingResults:
        return TakingResults;
    case ClientStatus::Stored:
        return ResultsStored;
    case ClientStatus::StoredLate:
        return ResultsStoredLate;
    case ClientStatus::StoredOtherTest:
        return ResultsOfOtherTest;
    case ClientStatus::Unwritable:
        return ResultsUnwritable;
    case ClientStatus::Unreadable:
        return ResultsUnreadable;
    case ClientStatus::ConnectionLost:
        return ConnectionLost;
    case ClientStatus::WaitingAgain:
        return WaitingAgain;
    case ClientStatus::Leaving:
        return Leaving;
    case ClientStatus::Failed:
        // Only this caption needs more than the status: an errorCode of 104 reads "ошибка 104
        // клиента".
        return u"ошибка %1 клиента"_s.arg(client.errorCode);
    }
    return {};
}

// The index counts student programs from 0 and must be valid; code that holds a connection asks
// indexOf first. Students in a browser go through setBrowserStatus.
void TFRemTesting::setStatus(int index, ClientStatus status)
{
    m_clients[index].status = status;
    showClient(index);
    // The name takes the colour of its status.
    SGrid->viewport()->update();
    showCounts();
}

void TFRemTesting::showClient(int index)
{
    showRow(index + 1, m_clients.at(index));
}

void TFRemTesting::showRow(int row, const Client &client)
{
    // The note follows the caption in brackets and stays there through later status changes until
    // the client's note itself is replaced.
    SGrid->SetCellText(
        1, row, client.note.isEmpty() ? caption(client) : caption(client) + u" ("_s + client.note + u')');
    const QString name = withVisibleControls(fromCp1251(client.name));
    SGrid->SetCellText(2, row, client.inBrowser ? name + u" (браузер)"_s : name);
}

// Rebuilds every row, because one client coming or going shifts the rows below it, including all
// the browser students. With 3 programs and 2 browser students the grid gets 6 rows, the heading
// and rows 1 to 5; with nobody it gets 2.
void TFRemTesting::showTable()
{
    const int rows = int(m_clients.size() + m_browser.size());
    SGrid->setRowCount(qMax(rows, 1) + 1);
    m_allClientsGone = rows == 0;
    for (int row = 1; row <= rows; ++row)
        SGrid->SetCellText(0, row, QString::number(row));
    if (rows == 0) {
        // The empty table keeps one row, numbered 0.
        SGrid->SetCellText(0, 1, u"0"_s);
        // The row that remains may still show the last client that left.
        SGrid->SetCellText(1, 1, QString());
        SGrid->SetCellText(2, 1, QString());
    }
    for (int row = 1; row <= rows; ++row)
        showRow(row, *clientOfRow(row));
    showCounts();
}

// Undoes the numbering of showTable: with 3 programs and 2 browser students, row 5 gives index 4
// and so browser position 1. Row 0 and rows past the end give null. The pointer leads into a list,
// so it must not be kept across a change of that list.
const TFRemTesting::Client *TFRemTesting::clientOfRow(int row) const
{
    const int index = row - 1;
    if (index >= 0 && index < m_clients.size())
        return &m_clients.at(index);
    const int position = index - int(m_clients.size());
    if (position >= 0 && position < m_browser.size())
        return &m_browser.at(position).client;
    return nullptr;
}

QString TFRemTesting::shownName(int index) const
{
    const QString name = withVisibleControls(fromCp1251(m_clients.at(index).name));
    // The fallback is the number the client's row carries in the table.
    return name.isEmpty() ? u"№ %1"_s.arg(index + 1) : name;
}

// The ready, testing and lost counts come from the rows, browser students included. The stored and
// late counts come from the session, so removing the row of a client that left does not lower
// them.
void TFRemTesting::showCounts()
{
    QMap<ClientStatus, int> byStatus;
    for (const Client &client : std::as_const(m_clients))
        ++byStatus[client.status];
    for (const BrowserStudent &student : std::as_const(m_browser))
        ++byStatus[student.client.status];
    m_counts->setText(u"Подключено: %1   готовы: %2   идёт тестирование: %3   результаты записаны: %4   "
                      u"прервана связь: %5"_s.arg(SerSocket->connectionCount() + m_browser.size())
                          .arg(byStatus.value(ClientStatus::Ready))
                          .arg(byStatus.value(ClientStatus::Testing))
                          .arg(m_session->storedCount())
                          .arg(byStatus.value(ClientStatus::ConnectionLost))
        + (m_session->lateCount() > 0 ? u"   с опозданием: %1"_s.arg(m_session->lateCount()) : QString())
        + (m_browser.isEmpty() ? QString() : u"   из них в браузере: %1"_s.arg(m_browser.size())));
}

void TFRemTesting::SerSocketClientConnect(int index)
{
    // A client's place in m_clients equals its connection's index in the server; every method
    // taking an index relies on this.
    Q_ASSERT(index == m_clients.size());
    m_clients.append(Client());
    showTable();
}

void TFRemTesting::SerSocketClientDisconnect(int index)
{
    // Later clients move up by one, so an index remembered from before now means another client.
    m_clients.removeAt(index);
    showTable();
}

void TFRemTesting::SerSocketClientError(int index, int code)
{
    // The code is set first because setStatus writes the caption, which contains it, at once.
    m_clients[index].errorCode = code;
    setStatus(index, ClientStatus::Failed);
}

void TFRemTesting::clientStarted(int index, quint16 limit)
{
    setStatus(index, ClientStatus::Testing);
    // The clock runs until the longest limit given has run out.
    if (m_totalSeconds > 0 && limit > m_clockSeconds) {
        // The clock is only ever raised here: at 1500 seconds left, a limit of 3000 moves it to
        // 3000 and one of 1200 leaves it. Without a common limit it counts upwards and is not
        // touched.
        m_clockSeconds = limit;
        showClock();
    }
}

void TFRemTesting::startClient(int index)
{
    // Keeps a repeated ready frame from starting a client that is already answering.
    if (SerSocket->socketData(index).Started)
        return;
    SerSocket->StartClient(index, m_session->start(m_clients.at(index).student, m_totalSeconds));
}

void TFRemTesting::resumedAnswering(int index, quint32 secondsLeft)
{
    // It answers the test it was started with before: it is not started again.
    SerSocket->socketData(index).Started = true;
    // The marker for no limit must become an empty optional, or it would count as a number of
    // seconds.
    m_session->resumeAnswering(m_clients.at(index).student,
        secondsLeft == AnsweringWithoutLimit ? std::nullopt : std::optional<quint32>(secondsLeft));
    setStatus(index, ClientStatus::Testing);
}

void TFRemTesting::HandleFrame(int index, const QByteArray &body)
{
    switch (frameCode(body)) {
    case rmStudentName: {
        const std::optional<QByteArray> name = decodeStudentName(body);
        if (!name)
            return;
        // A refused name leaves the record without a student and no test is sent.
        if (!SerSocket->acceptName(index, *name)) {
            SerSocket->SendCode(index, rmRefused);
            return;
        }
        m_clients[index].name = *name;
        // Set before the test goes out, since starting the client and storing its results both
        // look the student up by this number.
        m_clients[index].student = m_session->programStudent(*name);
        setStatus(index, ClientStatus::WaitingForTest);
        SerSocket->SendTest(index);
        return;
    }
    case rmAlive:
        if (index >= SerSocket->servedCount())
            return;
        SerSocket->socketData(index).LastSeen = SerSocket->now();
        // Other states survive a probe's answer. The state before the loss is not remembered, so
        // the client shows as waiting until its next frame says more.
        if (status(index) == ClientStatus::ConnectionLost)
            setStatus(index, ClientStatus::WaitingAgain);
        return;
    case rmLeaving:
        SerSocket->socketData(index).LastSeen = SerSocket->now();
        setStatus(index, ClientStatus::Leaving);
        return;
    case rmReady:
        // Only a student who was sent the test can hold it: a connection without an accepted name
        // is neither shown ready nor started.
        if (!SerSocket->nameAccepted(index))
            return;
        // Checked before the status becomes Ready, since a client that is already answering would
        // otherwise be started afresh during the testing.
        if (const std::optional<quint32> left = decodeAnsweringLeft(body)) {
            resumedAnswering(index, *left);
            return;
        }
        setStatus(index, ClientStatus::Ready);
        // A client that becomes ready during the testing starts at once; before it, the client
        // waits for Ac_TStartExecute, which starts those shown as Ready.
        if (m_testing)
            startClient(index);
        return;
    case rmResults:
        // Only a student whose name was accepted has a result file to go to; anything else is
        // refused before a byte of it is looked at.
        if (!SerSocket->nameAccepted(index)) {
            SerSocket->SendCode(index, rmRefused);
            return;
        }
        storeResults(index, body);
        return;
    default:
        return;
    }
}
