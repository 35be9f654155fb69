/*
 * Runs the remote testing window against simulated participants: browser students join its web
 * server with the join code, student programs connect to its own server, and the checks read the
 * grid, labels, dialogs and result files that follow. A test joins its students, calls start,
 * waits until the page reports the phase "testing", and only then answers, finishes or moves time.
 * Time is the fixture's m_now, advanced by hand, so a limit runs out without real waiting. The
 * helpers only warn when a wait times out, so the test itself must check the outcome. Browser
 * sessions are numbered from 0, while the grid shows the first student in row 1.
 */
#include "AddressedStudent.h"
#include "ClockFace.h"
#include "Cp1251.h"
#include "DirectoryEdit.h"
#include "ExtraTimeDialog.h"
#include "FormatGrid.h"
#include "FullDisk.h"
#include "JoinGuard.h"
#include "MinutesEdit.h"
#include "RemoteServer.h"
#include "RemoteWindowFixture.h"
#include "ResultRecovery.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "StudentSide.h"
#include "TemporaryUserFolders.h"
#include "TricklingClients.h"
#include "URemTesting.h"
#include "WebJoinPanel.h"
#include "WebStudent.h"
#include "WebTestServer.h"
#include "WhenShown.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Students in a browser in the remote testing window, beside the student programs.
class tst_URemTestingWeb : public QObject, protected RemoteWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void browserStudentIsARowAfterThePrograms();
    void placesAreShared();
    void finishedStudentsGiveTheirPlacesBack();
    void guessedJoinCodeIsShownAndRenewed();
    void joinPanelOffersEveryAddress();
    void startLimitExtraTimeAndStop();
    void extraTimeThenADropThenClose();
    void answerGivenInTimeDeliveredLateIsStoredLate();
    void finishedTestIsStoredAsAResultFile();
    void unwritableResultGoesToTheRecoveryFolder();
    void busyWebPortLeavesTheProgramsServed();
    void webPortIsChangedAndKept();
    void fullDiskKeepsTheBrowserResultPending();

private:
    // Joins with the code in force at the moment of the call and returns once the page has a state
    // or a refusal.
    WebStudent &browserStudent(const QString &name);
    // Connects and sends the name without waiting for a reply; a caller that needs the student
    // served waits for rmTest.
    StudentSide &programStudent(const QByteArray &name);
    // Answers every question of the browser student right.
    void answerRight(WebStudent &student, int session);
    // With 0 minutes the limit box is unticked; start(1) gives each page 60000 ms.
    void start(int minutes);
    // The column comes first. Row 0 is not a student, so grid row 2 is row 1 of m_grid->model().
    QString cell(int column, int row) const { return m_grid->cellText(column, row); }

    // Held by pointer, so the references the helpers return stay valid when a later student makes
    // the vector grow.
    std::vector<std::unique_ptr<StudentSide>> m_programs;
    std::vector<std::unique_ptr<WebStudent>> m_browsers;
};

void tst_URemTestingWeb::init()
{
    openWindow();
}

void tst_URemTestingWeb::cleanup()
{
    // The students are clients of the window's servers, so they go first. QTest calls cleanup
    // after a failed or skipped test too, and also after extraTimeThenADropThenClose, which has
    // already destroyed the window.
    m_browsers.clear();
    m_programs.clear();
    closeWindow();
}

WebStudent &tst_URemTestingWeb::browserStudent(const QString &name)
{
    auto &student = *m_browsers.emplace_back(std::make_unique<WebStudent>(m_window->webServer().port()));
    student.join(name, m_window->webServer().joinCode());
    // Either answer ends the wait, because some tests expect to be refused.
    if (!QTest::qWaitFor([&] { return student.count(u"state"_s) > 0 || student.count(u"refused"_s) > 0; }))
        qWarning("the page had no answer");
    return student;
}

StudentSide &tst_URemTestingWeb::programStudent(const QByteArray &name)
{
    // Counted before the connection is made: the wait is for exactly one more, so no other program
    // may come or go in the meantime.
    const int before = m_window->server().connectionCount();
    auto &student = *m_programs.emplace_back(std::make_unique<StudentSide>(m_window->server().serverPort()));
    if (!QTest::qWaitFor([&] { return m_window->server().connectionCount() == before + 1; }))
        qWarning("the student program did not connect");
    student.sendName(name);
    return student;
}

void tst_URemTestingWeb::answerRight(WebStudent &student, int session)
{
    const WebSession *answering = m_window->webServer().session(session);
    // The page numbers variants in its own order, so the place where variant 1, the right one, is
    // shown has to be looked up. With the order 2, 0, 1 the answer sent is 2.
    for (int position = 0; position < answering->questionCount(); ++position)
        student.answer(position, int(answering->variantOrder(position).indexOf(1)), position + 1);
    // Callers go on to cut the connection or fill the disk, so the answers must have reached the
    // server before this returns.
    if (!student.waitFor(u"ack"_s, answering->questionCount()))
        qWarning("the answers were not acknowledged");
}

void tst_URemTestingWeb::start(int minutes)
{
    auto *check = m_window->findChild<QCheckBox *>(u"CheckBox1"_s);
    check->setChecked(minutes > 0);
    auto *edit = m_window->findChild<MinutesEdit *>(u"RxCalcEdit1"_s);
    // Selected first so that the typed digits replace the old value instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, QString::number(minutes));
    m_window->findChild<QAction *>(u"Ac_TStart"_s)->trigger();
}

void tst_URemTestingWeb::browserStudentIsARowAfterThePrograms()
{
    auto *panel = m_window->findChild<QLabel *>(u"webAddresses"_s);
    QVERIFY(panel->text().contains(u"http://127.0.0.1:%1/"_s.arg(m_window->webServer().port())));
    QCOMPARE(m_window->findChild<QLabel *>(u"webJoinCode"_s)->text(),
        u"Код подключения: "_s + m_window->webServer().joinCode());
    QVERIFY(!m_window->findChild<QLabel *>(u"webQrCode"_s)->pixmap().isNull());

    // The program is served before the browser student joins, which fixes the rows: the program in
    // 1, the browser in 2.
    StudentSide &program = programStudent("Program");
    QVERIFY(program.waitForReply(rmTest));
    // The markup in the name must come through to the cell as plain characters.
    browserStudent(u"Иванов <b>И</b>"_s);
    QCOMPARE(cell(1, 2), u"Готов к тестированию"_s);
    QCOMPARE(cell(2, 2), u"Иванов <b>И</b> (браузер)"_s);
    QCOMPARE(cell(0, 2), u"2"_s);
    QVERIFY(m_window->findChild<QLabel *>(u"counts"_s)->text().startsWith(u"Подключено: 2"_s));
    // The port field is locked while students are connected; webPortIsChangedAndKept therefore
    // changes it before anyone joins.
    QVERIFY(!m_window->findChild<QSpinBox *>(u"webPortEdit"_s)->isEnabled());

    // The program leaves: the browser row moves up.
    program.leave();
    QTRY_COMPARE(cell(2, 1), u"Иванов <b>И</b> (браузер)"_s);
    // The heading counts as a row, so 2 means a single student.
    QCOMPARE(m_grid->RowCount(), 2);
    // The page closes: the row says so, and again when the page is back.
    const QString token = m_browsers.front()->last(u"session"_s).value(u"token"_s).toString();
    m_browsers.front()->socket().close();
    QTRY_COMPARE(cell(1, 1), u"Прервана связь"_s);
    WebStudent back(m_window->webServer().port());
    back.resume(token);
    QVERIFY(back.waitFor(u"state"_s));
    QCOMPARE(cell(1, 1), u"Готов к тестированию"_s);
}

void tst_URemTestingWeb::placesAreShared()
{
    // One place goes to the program and one to the first browser, so the next student of either
    // kind is one too many.
    m_window->findChild<QSpinBox *>(u"placesEdit"_s)->setValue(2);
    QVERIFY(programStudent("Program").waitForReply(rmTest));
    browserStudent(u"Первый"_s);
    WebStudent &refused = browserStudent(u"Второй"_s);
    // The reason is checked as well, since a refusal for a wrong code would also count as
    // "refused".
    QVERIFY(refused.last(u"refused"_s).value(u"why"_s).toString().contains(u"места"_s));
    // Both places are taken: a further student program is not served.
    StudentSide &unserved = programStudent("Unserved");
    QCOMPARE(m_window->server().servedCount(), 1);
    // The round trip gives earlier replies time to arrive, so a missing rmTest means it was not
    // sent, not that it is late.
    QVERIFY(unserved.roundTrip(1));
    QVERIFY(!unserved.replies().contains(rmTest));
}

void tst_URemTestingWeb::finishedStudentsGiveTheirPlacesBack()
{
    // Exactly as many places as students, so the fourth can only get in if a finished one no
    // longer takes a place.
    m_window->findChild<QSpinBox *>(u"placesEdit"_s)->setValue(3);
    for (const QString &name : { u"Первый"_s, u"Второй"_s, u"Третий"_s })
        QCOMPARE(browserStudent(name).count(u"session"_s), 1);
    start(0);
    for (int session = 0; session < 3; ++session) {
        QTRY_COMPARE(m_browsers.at(session)->lastPhase(), u"testing"_s);
        m_browsers.at(session)->finish();
    }
    QTRY_COMPARE(cell(1, 3), u"Успешное завершение"_s);
    WebStudent &fourth = browserStudent(u"Четвёртый"_s);
    // On failure the reason given to the page is printed.
    QVERIFY2(
        fourth.count(u"refused"_s) == 0, qPrintable(fourth.last(u"refused"_s).value(u"why"_s).toString()));
    // Finished students keep their rows while giving up their places, so the newcomer lands in row
    // 4.
    QCOMPARE(cell(2, 4), u"Четвёртый (браузер)"_s);
}

void tst_URemTestingWeb::guessedJoinCodeIsShownAndRenewed()
{
    auto *warning = m_window->findChild<QLabel *>(u"webCodeWarning"_s);
    auto *newCode = m_window->findChild<QPushButton *>(u"webNewCode"_s);
    // isVisibleTo tells whether the widget would show if the window did, so the check does not
    // depend on the window being on screen.
    QVERIFY(!warning->isVisibleTo(m_window.get()));
    // The code could happen to be 0000, and then the guess has to be another one to stay wrong.
    const QString wrong = m_window->webServer().joinCode() == u"0000"_s ? u"0001"_s : u"0000"_s;
    std::vector<std::unique_ptr<AddressedStudent>> guessers;
    // Each wrong code comes from a different loopback address, one try apiece, so the limit is
    // reached by the sum over all hosts and not by one persistent host.
    for (int host = 0; host < JoinGuard::WrongCodesPerCode; ++host) {
        auto &guesser = *guessers.emplace_back(
            std::make_unique<AddressedStudent>(otherLoopback(host), m_window->webServer().port()));
        guesser.join(u"Подбор"_s, wrong);
        // Waiting for the answer makes sure this guess has been handled before the next one, and
        // before the warning is checked.
        QVERIFY(guesser.waitForMessages(1));
    }
    QVERIFY(warning->isVisibleTo(m_window.get()));
    QVERIFY(newCode->isVisibleTo(m_window.get()));
    QVERIFY(warning->text().contains(u"код подбирают"_s));
    QVERIFY(!m_window->findChild<QLabel *>(u"webJoinCode"_s)->isVisibleTo(m_window.get()));
    // The accessible names are what a screen reader reads out, and they can differ from the
    // visible text.
    QCOMPARE(
        QAccessible::queryAccessibleInterface(newCode)->text(QAccessible::Name), u"Новый код подключения"_s);
    QVERIFY(
        QAccessible::queryAccessibleInterface(warning)->text(QAccessible::Name).contains(u"код подбирают"_s));

    const QString old = m_window->webServer().joinCode();
    QTest::mouseClick(newCode, Qt::LeftButton);
    QVERIFY(m_window->webServer().joinCode() != old);
    QCOMPARE(m_window->findChild<QLabel *>(u"webJoinCode"_s)->text(),
        u"Код подключения: "_s + m_window->webServer().joinCode());
    QVERIFY(!warning->isVisibleTo(m_window.get()));
    QVERIFY(m_window->findChild<QLabel *>(u"webJoinCode"_s)->isVisibleTo(m_window.get()));
    // browserStudent reads the code afresh, so this shows that the new code works and that joining
    // is open again.
    QCOMPARE(browserStudent(u"Иванов"_s).count(u"session"_s), 1);
}

void tst_URemTestingWeb::joinPanelOffersEveryAddress()
{
    // The panel is tested alone, without a server, so the addresses need not exist on this
    // machine.
    WebJoinPanel panel;
    const QStringList addresses { u"http://192.168.10.20:8080/"_s, u"http://10.0.0.5:8080/"_s };
    panel.showListening(addresses, u"1234"_s);
    QVERIFY(panel.qrLabel()->pixmap().width() >= WebJoinPanel::LeastQrPixels);
    auto *choice = panel.findChild<QComboBox *>(u"webQrAddress"_s);
    QVERIFY(choice->isVisibleTo(&panel));
    QCOMPARE(choice->count(), 2);
    // A screen reader names the list by its label.
    const auto labels = QAccessible::queryAccessibleInterface(choice)->relations(QAccessible::Label);
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.constFirst().first->text(QAccessible::Name), u"QR-код адреса:"_s);
    QCOMPARE(panel.qrLabel()->accessibleName(), u"QR-код адреса "_s + addresses.at(0));
    // The picture must follow the choice within this call; nothing waits for it below.
    choice->setCurrentIndex(1);
    QCOMPARE(panel.qrLabel()->accessibleName(), u"QR-код адреса "_s + addresses.at(1));
    QVERIFY(panel.qrLabel()->pixmap().width() >= WebJoinPanel::LeastQrPixels);

    // Each address is a line of its own in the window.
    panel.show();
    // The label has its final width only after the panel has been laid out on screen, and the line
    // breaks below depend on that width.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // QLabel does not tell where its lines break, so its text is laid out again in a document with
    // the same font and width.
    QTextDocument text;
    text.setDefaultFont(panel.addressesLabel()->font());
    text.setHtml(panel.addressesLabel()->text());
    text.setTextWidth(panel.addressesLabel()->contentsRect().width());
    // A document is laid out only when needed. Asking for the size forces it; without that the
    // blocks could have no lines to look up.
    QVERIFY(text.size().height() > 0); // laid out
    for (const QString &address : addresses) {
        const QTextCursor found = text.find(address);
        QVERIFY(!found.isNull());
        const QTextBlock block = found.block();
        // The cursor counts from the start of the document and the layout from the start of the
        // block: an address found at 34 in a block that begins at 30 is at 4.
        const QTextLine line = block.layout()->lineForTextPosition(found.selectionStart() - block.position());
        QVERIFY(line.isValid());
        // Comparing the whole line catches both an address broken over two lines and two addresses
        // sharing one.
        QCOMPARE(block.text().mid(line.textStart(), line.textLength()).trimmed(), address);
    }
}

void tst_URemTestingWeb::startLimitExtraTimeAndStop()
{
    WebStudent &first = browserStudent(u"Первый"_s);
    WebStudent &second = browserStudent(u"Второй"_s);
    start(1);
    QTRY_COMPARE(first.lastPhase(), u"testing"_s);
    // Exact, because m_now stands still until a test moves it.
    QCOMPARE(first.last(u"state"_s).value(u"left"_s).toInteger(), 60000);
    QCOMPARE(cell(1, 1), u"Идёт тестирование"_s);
    QCOMPARE(cell(1, 2), u"Идёт тестирование"_s);

    // Extra time reaches a browser student at once, even while the test goes on.
    m_grid->selectionModel()->setCurrentIndex(
        m_grid->model()->index(1, 2), QItemSelectionModel::ClearAndSelect);
    // The handler and the answer to the message are arranged before the action is triggered,
    // because the dialogs appear in the course of it.
    whenShown<ExtraTimeDialog>([&](ExtraTimeDialog &dialog) {
        dialog.minutesEdit()->selectAll();
        QTest::keyClicks(dialog.minutesEdit(), u"2"_s);
        dialog.accept();
    });
    m_dialogs->answerMessage(Dialogs::Ok);
    m_window->findChild<QAction *>(u"addTime"_s)->trigger();
    // One minute of the test and two extra: 3 × 60000 ms.
    QTRY_COMPARE(second.last(u"state"_s).value(u"left"_s).toInteger(), 180000);
    QVERIFY2(
        m_dialogs->messages().constLast().text.contains(u"В браузере время продлено сразу (2 мин): Второй"_s),
        qPrintable(m_dialogs->messages().constLast().text));

    m_window->findChild<QAction *>(u"Ac_TStop"_s)->trigger();
    QTRY_COMPARE(cell(1, 1), u"Успешное завершение"_s);
    QTRY_COMPARE(cell(1, 2), u"Успешное завершение"_s);
    QTRY_COMPARE(first.last(u"state"_s).value(u"result"_s).toString(), u"stored"_s);
    // One result file for each of the two students.
    QCOMPARE(QDir(m_results->path()).entryList(QDir::Files).size(), 2);
}

void tst_URemTestingWeb::extraTimeThenADropThenClose()
{
    using namespace std::chrono_literals;
    WebStudent &student = browserStudent(u"Первый"_s);
    start(1);
    QTRY_COMPARE(student.lastPhase(), u"testing"_s);
    m_grid->selectionModel()->setCurrentIndex(
        m_grid->model()->index(0, 2), QItemSelectionModel::ClearAndSelect);
    whenShown<ExtraTimeDialog>([&](ExtraTimeDialog &dialog) {
        dialog.minutesEdit()->selectAll();
        QTest::keyClicks(dialog.minutesEdit(), u"2"_s);
        dialog.accept();
    });
    m_dialogs->answerMessage(Dialogs::Ok);
    m_window->findChild<QAction *>(u"addTime"_s)->trigger();
    QTRY_COMPARE(student.last(u"state"_s).value(u"left"_s).toInteger(), 180000);
    answerRight(student, 0);
    // abort drops the connection at once, as a lost network would, without the closing exchange of
    // a web socket.
    student.socket().abort();
    // The server has to notice the drop before time moves, or the rest would be tested with a
    // student still online.
    QTRY_VERIFY(!m_window->webServer().online(0));

    // The common minute is over; the student's three are not.
    auto *clock = m_window->findChild<ClockFace *>(u"clockbox"_s);
    // One tick for each second, as in real use, to just past the common limit of 60 seconds.
    for (int second = 0; second < 61; ++second) {
        m_now += 1s;
        m_window->TimerTickTimer();
    }
    QVERIFY(m_window->Testing());
    // 180 seconds less the 61 that have passed leaves 119, shown as 01:59.
    QCOMPARE(ClockFace::timeText(clock->shownSeconds()), u"01:59"_s);
    // Now 181 seconds have passed, one more than the student's three minutes.
    m_now += 120s;
    // The end may take more than one tick at the same moment; the bound keeps a test that never
    // ends from hanging here.
    for (int tick = 0; tick < 200 && m_window->Testing(); ++tick)
        m_window->TimerTickTimer();
    QVERIFY(!m_window->Testing());

    // Within the grace the student may still come back: closing asks, then stores what was answered.
    m_dialogs->answerMessage(Dialogs::Yes);
    m_window->findChild<QAction *>(u"Ac_Close"_s)->trigger();
    QVERIFY2(m_dialogs->messages().constLast().text.contains(u"В браузере ещё отвечают: Первый"_s),
        qPrintable(m_dialogs->messages().constLast().text));
    // The files are read after the window is gone, so a result not stored by then would be missed.
    m_window.reset();
    const QStringList files = QDir(m_results->path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(m_results->path() + u'/' + files.constFirst()), rcOk);
    // Both answers were acknowledged before the drop, so both must count.
    QCOMPARE(stored.Score(), 2);
}

void tst_URemTestingWeb::answerGivenInTimeDeliveredLateIsStoredLate()
{
    using namespace std::chrono_literals;
    WebStudent &student = browserStudent(u"Первый"_s);
    start(1);
    QTRY_COMPARE(student.lastPhase(), u"testing"_s);
    // Given with five seconds left, on a network that brought it ten seconds after the deadline.
    m_now += 70s;
    const WebSession *answering = m_window->webServer().session(0);
    // The last argument is the time the page says was left when the answer was given, in
    // milliseconds.
    student.answer(0, int(answering->variantOrder(0).indexOf(1)), 1, 5000);
    QVERIFY(student.waitFor(u"ack"_s));
    student.finish();
    QTRY_COMPARE(cell(1, 1), u"Результаты записаны с опозданием"_s);
    QTRY_COMPARE(student.last(u"state"_s).value(u"result"_s).toString(), u"stored"_s);
    // The test ended by time, even though the page sent its own finish afterwards.
    QCOMPARE(student.last(u"state"_s).value(u"ending"_s).toString(), u"time"_s);
}

void tst_URemTestingWeb::finishedTestIsStoredAsAResultFile()
{
    WebStudent &student = browserStudent(u"Иванов И.И."_s);
    start(0);
    QTRY_COMPARE(student.lastPhase(), u"testing"_s);
    answerRight(student, 0);
    student.finish();
    QTRY_COMPARE(cell(1, 1), u"Успешное завершение"_s);
    QTRY_COMPARE(student.last(u"state"_s).value(u"result"_s).toString(), u"stored"_s);
    TozmTest stored;
    // The dots of the initials are left out of the file name, while the name stored inside the
    // file keeps them.
    QCOMPARE(stored.LoadFromFile(m_results->path() + u"/Иванов ИИ-Тест 12.ozr"_s), rcOk);
    QCOMPARE(fromCp1251(stored.StudName()), u"Иванов И.И."_s);
    QCOMPARE(stored.Score(), 2);
    QCOMPARE(stored.MaxScore(), 2);
    QVERIFY(m_window->findChild<QLabel *>(u"counts"_s)->text().contains(u"результаты записаны: 1"_s));
}

void tst_URemTestingWeb::unwritableResultGoesToTheRecoveryFolder()
{
    WebStudent &student = browserStudent(u"Late"_s);
    start(0);
    QTRY_COMPARE(student.lastPhase(), u"testing"_s);
    // This folder is never created, so writing there fails. It is set only after the start, which
    // needs a usable folder no longer.
    m_window->findChild<DirectoryEdit *>(u"DE"_s)->setText(m_results->path() + u"/gone"_s);
    m_dialogs->answerMessage(Dialogs::Ok);
    student.finish();
    QTRY_COMPARE(m_dialogs->messages().size(), 1);
    const QString copy = resultRecoveryDir() + u"Late-Тест 12.ozr"_s;
    // The message ends with the full path of the copy, so the teacher can find it.
    QVERIFY2(m_dialogs->messages().constFirst().text.endsWith(QDir::toNativeSeparators(copy)),
        qPrintable(m_dialogs->messages().constFirst().text));
    QVERIFY(QFile::exists(copy));
    // The row goes on reporting the failure, although the page below is told "stored": the
    // recovery copy is enough for the student, not for the teacher.
    QCOMPARE(cell(1, 1), u"Не могу записать результаты"_s);
    // The page is told its answers are kept.
    QTRY_COMPARE(student.last(u"state"_s).value(u"result"_s).toString(), u"stored"_s);
}

void tst_URemTestingWeb::busyWebPortLeavesTheProgramsServed()
{
    // Takes a free port and holds it until the end of the test, so the window below cannot open
    // it.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    TozmTest test;
    fillTest(test);
    // A window of the test's own, beside the fixture's. Port 0 lets the program server choose any
    // free port; only the web port is the busy one.
    TFRemTesting window(test, nullptr, { QHostAddress::LocalHost, 0, steadyNow, taken.serverPort() });
    QVERIFY(window.findChild<QLabel *>(u"webAddresses"_s)->text().contains(u"открыть не удалось"_s));
    QVERIFY(!window.findChild<QLabel *>(u"webJoinCode"_s)->isVisibleTo(&window));
    StudentSide program(window.server().serverPort());
    program.sendName("Program");
    QVERIFY(program.waitForReply(rmTest));
}

void tst_URemTestingWeb::fullDiskKeepsTheBrowserResultPending()
{
    const FullFileSystem disk;
    // Mounting a small disk is not possible on every machine, and then there is nothing to test.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.refusal()));
    QVERIFY(putResultsOn(disk));
    WebStudent &student = browserStudent(u"Full"_s);
    start(0);
    QTRY_COMPARE(student.lastPhase(), u"testing"_s);
    answerRight(student, 0);
    // Filled after the answers are in and before the finish, so that it is the writing of the
    // result that fails.
    QVERIFY(disk.fill());
    m_dialogs->answerMessage(Dialogs::Ok);
    student.finish();
    QTRY_COMPARE(m_dialogs->messages().size(), 1);
    QVERIFY2(m_dialogs->messages().constFirst().text.startsWith(u"Не могу записать результаты: нет места"_s),
        qPrintable(m_dialogs->messages().constFirst().text));
    QCOMPARE(cell(1, 1), u"Не могу записать результаты"_s);
    QTRY_COMPARE(student.lastPhase(), u"ended"_s);
    // The page is never told the results were received while no copy holds them.
    m_window->CircledTickTimer();
    // An answer after the end is met with "late" alone. The count shows that no new state went
    // out, so "pending" is still the last word the page has.
    const int states = student.count(u"state"_s);
    student.answer(0, 0, 100);
    QVERIFY(student.waitFor(u"late"_s));
    QCOMPARE(student.count(u"state"_s), states);
    QCOMPARE(student.last(u"state"_s).value(u"result"_s).toString(), u"pending"_s);

    QVERIFY(QFile::remove(disk.filePath(u"filler"_s)));
    // With the filler gone there is room again, and the next tick stores the waiting result
    // without any action by the teacher.
    m_window->CircledTickTimer();
    QTRY_COMPARE(student.last(u"state"_s).value(u"result"_s).toString(), u"stored"_s);
    QCOMPARE(cell(1, 1), u"Успешное завершение"_s);
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(disk.filePath(u"results/Full-Тест 12.ozr"_s)), rcOk);
    QCOMPARE(stored.Score(), 2);
}

// The class with Q_OBJECT is declared in this source, so the moc output has to be included here.
QTEST_MAIN(tst_URemTestingWeb)
#include "tst_uremtestingweb.moc"

void tst_URemTestingWeb::webPortIsChangedAndKept()
{
    // The probe listens on a port the system picks and releases it at the end of the block, so
    // that the window can open the same one.
    quint16 freePort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        freePort = probe.serverPort();
    }
    auto *edit = m_window->findChild<QSpinBox *>(u"webPortEdit"_s);
    QCOMPARE(edit->value(), m_window->webServer().port());
    edit->setValue(freePort);
    // setValue does not emit editingFinished, which normally comes with Enter or the loss of
    // focus, so it is emitted by hand.
    Q_EMIT edit->editingFinished();
    QCOMPARE(m_window->webServer().port(), freePort);
    QVERIFY(m_window->findChild<QLabel *>(u"webAddresses"_s)->text().contains(u":%1/"_s.arg(freePort)));
    WebStudent &student = browserStudent(u"Новый порт"_s);
    QCOMPARE(student.lastPhase(), u"ready"_s);
    m_window->done(QDialog::Accepted);
    // A new Settings object is read, so the port must have been kept outside the window.
    QCOMPARE(Settings().webPort(), freePort);
}
