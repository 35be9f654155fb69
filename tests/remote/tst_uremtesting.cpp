/*
 * Exercises the teacher's window through real connections on the local host, with StudentSide
 * playing the student program and the grid, the clock, the dialogs and the results folder as the
 * things checked. init opens a fresh window for each case, and cleanup drops the students before
 * closing it. Time is mostly simulated: a case moves m_now forward and calls CircledTickTimer for
 * the connections or TimerTickTimer for the clock, so limits of minutes take no real waiting.
 * Answers to message boxes have to be queued before the action that brings the box up. What
 * depends on network traffic is awaited with waitForReply or QTRY macros, and a roundTrip precedes
 * most checks that something was not sent.
 */
#include "ClassroomSession.h"
#include "ClockFace.h"
#include "Cp1251.h"
#include "DirectoryEdit.h"
#include "ExtraTimeDialog.h"
#include "FormatGrid.h"
#include "FrameBudget.h"
#include "FullDisk.h"
#include "MinutesEdit.h"
#include "RemoteServer.h"
#include "RemoteWindowFixture.h"
#include "ResultRecovery.h"
#include "ScriptedDialogs.h"
#include "StudentSide.h"
#include "TemporaryUserFolders.h"
#include "TextAsTyped.h"
#include "URemTesting.h"
#include "WhenShown.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QByteArray cp1251(const QString &text)
{
    return *toCp1251(text);
}

} // namespace

// The fixture supplies the window, its grid, the dialogs, the results folder and the clock m_now.
// With no stored setting a window serves three clients, and the cases about refusal build on that
// number.
class tst_URemTesting : public QObject, protected RemoteWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstClientTakesRowOne();
    void leavingClientsMoveTheRowsUp();
    void onlyClientLeavingLeavesZero();
    void fourthClientIsRefusedUntilOneLeaves();
    void nameIsAcceptedAndTheTestSent();
    void startWithoutLimitCountsUpAndStopReachesEveryone();
    void oneMinuteLimitColoursAndEnd();
    void ninetyMinutesShowHours();
    void enterPressesTheButtonsAndTheFocusGoesToTheOpposite();
    void readyDuringTestingStartsAtOnce();
    void minutesAboveTheMaximumBecomeTheMaximum();
    void resultsAreStoredWithCountedNames();
    void resultsAfterStopOrWithoutStartAreStored();
    void resultsWithoutAcceptedNameAreRefused();
    void readinessWithoutAcceptedNameIsIgnored();
    void unreadableResults();
    void clientOfUnreadableResultsOnlyIsDisconnected();
    void repeatedDeliveryIsTakenWithoutASecondFile();
    void resultsOfAnotherTestGoUnderTheirOwnName();
    void lateResultsAreMarkedAndStored();
    void reconnectionWhileAnsweringIsShownAsTesting();
    void namelessConnectionIsClosed();
    void controlCharactersOfANameAreShownAsEscapes();
    void clockRunsToTheLongestLimitGiven();
    void closingWhileARowIsTestingAsksFirst();
    void unreadableResultsAreReportedOneAtATime();
    void unwritableResultsReachTheMovedClient();
    void resultsOnAFullDiskGoToTheRecoveryFolder();
    void missingDirectoryAfterTheEndKeepsACopy();
    void trailingSeparatorAndMissingDirectoryAnsweredNo();
    void emptyDirectoryIsRefused();
    void homeFolderIsExpanded();
    void directoryIsCreatedOnYes();
    void silentClientIsMarkedLost();
    void halfReceivedFrameIsNotSilence();
    void frameWaitingForMemoryIsNotSilence();
    void closingDuringTesting();
    void closeCommandDuringTesting();
    void clientDroppingOutWhileTesting();
    void reconnectingClientStartsAfresh();
    void clientErrorIsShown();
    void busyPortOpensNoWindow();
    void cellsAreDrawnInTheStatusColours();
    void placesComeFromTheSettings_data();
    void placesComeFromTheSettings();
    void placesAreWrittenOnClosing();
    void testNameShowsAsTyped();
    void aWholeClassTakesTheTest();
    void raisingThePlacesServesAWaitingClient();
    void countLineFollowsTheStatuses();
    void countLineIsShownWhole();
    void extraTimeReachesOnlyTheSelectedClients();
    void copiesOfOneDeliveryGiveOneFile_data();
    void copiesOfOneDeliveryGiveOneFile();
    void resultIsFiledUnderTheAcceptedName_data();
    void resultIsFiledUnderTheAcceptedName();
    void fullDiskKeepsTheResultsUntilThereIsRoom();
    void resumedClaimNeverExceedsTheRecord();

private:
    StudentSide &connectStudent();
    StudentSide &namedStudent(const QByteArray &name);
    // Row 0 is the header and the first client is in row 1. Column 0 holds the number, column 1
    // the status and column 2 the name. Indexes into the server and into the grid's model count
    // clients from 0 instead.
    QString cell(int column, int row) const { return m_grid->cellText(column, row); }
    void start(int minutes);
    QColor clockCircle() const;

    // Held through pointers so that the references given out by connectStudent and namedStudent
    // stay valid when the vector grows.
    std::vector<std::unique_ptr<StudentSide>> m_students;
};

void tst_URemTesting::init()
{
    openWindow();
}

void tst_URemTesting::cleanup()
{
    // The students' sockets go while the server they are connected to still exists; closeWindow
    // comes after.
    m_students.clear();
    closeWindow();
}

// Returns only once the server has counted the new connection, so rows are taken in the order of
// the calls and a case can tell which row belongs to which student.
StudentSide &tst_URemTesting::connectStudent()
{
    const int before = m_window->server().connectionCount();
    auto &student = m_students.emplace_back(std::make_unique<StudentSide>(m_window->server().serverPort()));
    // QTRY_COMPARE returns without a value on failure, which a function returning a reference does
    // not allow. Inside the lambda it records the failure, and the student is returned all the
    // same.
    [&] { QTRY_COMPARE(m_window->server().connectionCount(), before + 1); }();
    return *student;
}

// The result of the wait is not checked here. If the name is refused, the student is still
// returned, and the case fails later at its own checks.
StudentSide &tst_URemTesting::namedStudent(const QByteArray &name)
{
    StudentSide &student = connectStudent();
    student.sendName(name);
    student.waitForReply(rmTest);
    return student;
}

// Goes through the same controls as a teacher: tick the limit, type the minutes, trigger the start
// action. With 0 the check box is left as it is, so in a fresh window start(0) means a testing
// without a limit.
void tst_URemTesting::start(int minutes)
{
    auto *check = m_window->findChild<QCheckBox *>(u"CheckBox1"_s);
    // The click lands near the left edge at half height, on the box itself; the middle of the
    // widget could be empty space beside the label.
    if (minutes > 0 && !check->isChecked())
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    auto *edit = m_window->findChild<MinutesEdit *>(u"RxCalcEdit1"_s);
    edit->selectAll();
    QTest::keyClicks(edit, QString::number(minutes));
    m_window->findChild<QAction *>(u"Ac_TStart"_s)->trigger();
}

// Renders the clock and reads one pixel, 11 from the left at half height, which lies inside the
// coloured circle. A change to the clock's layout can move the circle away from this point.
QColor tst_URemTesting::clockCircle() const
{
    auto *clock = m_window->findChild<ClockFace *>(u"clockbox"_s);
    return clock->grab().toImage().pixelColor(11, clock->height() / 2);
}

void tst_URemTesting::firstClientTakesRowOne()
{
    // With no clients the grid still has two rows, the header and one blank row, and the first
    // client fills the blank one instead of adding another.
    QCOMPARE(m_grid->RowCount(), 2);
    QCOMPARE(cell(0, 0), u"№"_s);
    QCOMPARE(cell(1, 0), u"Состояние"_s);
    QCOMPARE(cell(2, 0), u"Ф.И.О."_s);
    QCOMPARE(cell(0, 1), QString());
    QCOMPARE(cell(1, 1), QString());
    connectStudent();
    QCOMPARE(m_grid->RowCount(), 2);
    QCOMPARE(cell(0, 1), u"1"_s);
    QCOMPARE(cell(1, 1), u"Ожидание информации"_s);
}

void tst_URemTesting::leavingClientsMoveTheRowsUp()
{
    namedStudent("First");
    StudentSide &second = namedStudent("Second");
    StudentSide &third = namedStudent("Third");
    third.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 3), u"Готов к тестированию"_s);

    // Removing the middle client is the telling case: the third one must move from row 3 to row 2
    // with its status and name.
    second.leave();
    QTRY_COMPARE(m_grid->RowCount(), 3);
    QCOMPARE(cell(0, 1), u"1"_s);
    QCOMPARE(cell(0, 2), u"2"_s);
    QCOMPARE(cell(1, 2), u"Готов к тестированию"_s);
    QCOMPARE(cell(2, 2), u"Third"_s);
    // Index 1 is the client now shown in row 2. Its ClientIndex has to be renumbered with the
    // move, or later messages from it would be shown in another row.
    QCOMPARE(m_window->server().socketData(1).ClientIndex, 1);
    // The moved client's name goes with it into its result file name.
    QVERIFY(m_window->ResultFileName(2).endsWith(u"/Third-Тест 12.ozr"_s));
}

// The last row is emptied and not removed, and its number becomes 0. Other cases wait for this "0"
// to know that the window has noticed a disconnection.
void tst_URemTesting::onlyClientLeavingLeavesZero()
{
    StudentSide &only = namedStudent("Only");
    only.leave();
    QTRY_COMPARE(cell(0, 1), u"0"_s);
    QCOMPARE(m_grid->RowCount(), 2);
    QCOMPARE(cell(1, 1), QString());
    QCOMPARE(cell(2, 1), QString());
    connectStudent();
    QCOMPARE(m_grid->RowCount(), 2);
    QCOMPARE(cell(0, 1), u"1"_s);
    QCOMPARE(cell(1, 1), u"Ожидание информации"_s);
}

void tst_URemTesting::fourthClientIsRefusedUntilOneLeaves()
{
    StudentSide &first = namedStudent("First");
    namedStudent("Second");
    namedStudent("Third");
    StudentSide &fourth = connectStudent();
    // The fourth client gets a row as soon as it connects; the limit of places applies only when
    // it offers a name.
    QCOMPARE(cell(0, 4), u"4"_s);
    QCOMPARE(cell(1, 4), u"Ожидание информации"_s);
    fourth.sendName("Fourth");
    QVERIFY(fourth.waitForReply(rmRefused));
    QCOMPARE(cell(2, 4), QString());

    // After 200 seconds the served clients are pinged and marked as lost, but the one without a
    // place is neither. It also stays connected, unlike the client in namelessConnectionIsClosed,
    // which offers no name at all.
    m_now += 200s;
    m_window->CircledTickTimer();
    QTRY_VERIFY(first.codes().contains(rmPing));
    QVERIFY(fourth.roundTrip(1));
    QVERIFY(!fourth.codes().contains(rmPing));
    QCOMPARE(cell(1, 4), u"Ожидание информации"_s);
    QCOMPARE(cell(1, 1), u"Прервана связь"_s);

    first.leave();
    QTRY_COMPARE(m_grid->RowCount(), 4);
    // A freed place is not handed out by itself: the waiting client has to send its name again. By
    // then it has moved up to row 3.
    fourth.sendName("Fourth");
    QVERIFY(fourth.waitForReply(rmTest));
    QCOMPARE(cell(2, 3), u"Fourth"_s);
    m_window->CircledTickTimer();
    QTRY_VERIFY(fourth.codes().contains(rmPing));
}

void tst_URemTesting::nameIsAcceptedAndTheTestSent()
{
    StudentSide &student = connectStudent();
    // An empty name is refused without ending the connection, so the same student can go on to
    // send a proper one.
    student.sendName(QByteArray());
    QVERIFY(student.waitForReply(rmRefused));
    QCOMPARE(cell(1, 1), u"Ожидание информации"_s);
    student.sendName(cp1251(u"Иванов И.И."_s));
    QVERIFY(student.waitForReply(rmTest));
    QCOMPARE(cell(1, 1), u"Ожидание теста"_s);
    QCOMPARE(cell(2, 1), u"Иванов И.И."_s);

    TozmTest sent;
    QBuffer stream;
    // The reply starts with the message code; what follows it is the test in its ordinary stream
    // form, which LoadFromStream can read once the code is cut off.
    stream.setData(student.last(rmTest).sliced(MsgCodeSize));
    stream.open(QIODevice::ReadOnly);
    QCOMPARE(sent.LoadFromStream(stream), rcOk);
    QCOMPARE(sent.QuestCount(), 2);
    QCOMPARE(sent.TestName(), cp1251(u"Тест 1.2"_s));
}

void tst_URemTesting::startWithoutLimitCountsUpAndStopReachesEveryone()
{
    StudentSide &ready = namedStudent("Ready");
    StudentSide &waiting = namedStudent("Waiting");
    namedStudent("Third");
    StudentSide &refused = connectStudent();
    ready.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);

    auto *clock = m_window->findChild<ClockFace *>(u"clockbox"_s);
    QCOMPARE(clockCircle().rgb(), m_window->palette().color(QPalette::Dark).rgb());
    start(0);
    QVERIFY(m_window->Testing());
    QVERIFY(!m_window->findChild<QWidget *>(u"Panel1"_s)->isEnabled());
    QVERIFY(ready.waitForReply(rmStart));
    // The frame is two little-endian 32-bit numbers, the code of rmStart and the limit in seconds.
    // A limit of 0 means none.
    QCOMPARE(ready.last(rmStart).toHex(), QByteArray("1a00000000000000"));
    QCOMPARE(cell(1, 1), u"Идёт тестирование"_s);
    QCOMPARE(cell(1, 2), u"Ожидание теста"_s);
    QCOMPARE(clockCircle().rgb(), m_window->palette().color(QPalette::Dark).rgb());
    QCOMPARE(ClockFace::timeText(clock->shownSeconds()), u"00:00"_s);
    // Without a limit the clock counts ticks: m_now is not moved here, yet two ticks show 00:02.
    m_window->TimerTickTimer();
    m_window->TimerTickTimer();
    QCOMPARE(ClockFace::timeText(clock->shownSeconds()), u"00:02"_s);

    m_window->findChild<QAction *>(u"Ac_TStop"_s)->trigger();
    QVERIFY(!m_window->Testing());
    QCOMPARE(clock->shownSeconds(), 0);
    // The stop goes to each connection, including the student who was never ready and the one who
    // gave no name.
    for (StudentSide *student : { &ready, &waiting, &refused })
        QVERIFY(student->waitForReply(rmStop));
    // Stopping leaves the status alone, since the student still has results to deliver.
    QCOMPARE(cell(1, 1), u"Идёт тестирование"_s);
    QVERIFY(m_window->findChild<QWidget *>(u"Panel1"_s)->isEnabled());
}

void tst_URemTesting::oneMinuteLimitColoursAndEnd()
{
    StudentSide &student = namedStudent("Student");
    student.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    start(1);
    QVERIFY(student.waitForReply(rmStart));
    // One minute is 60 seconds, 3c in hexadecimal, written with the lowest byte first.
    QCOMPARE(student.last(rmStart).toHex(), QByteArray("1a0000003c000000"));

    auto *clock = m_window->findChild<ClockFace *>(u"clockbox"_s);
    const QColor green(0, 128, 0), yellow(255, 255, 0), red(255, 0, 0);
    QCOMPARE(ClockFace::timeText(clock->shownSeconds()), u"01:00"_s);
    QCOMPARE(clockCircle(), green);
    // The values sit on both sides of each change of colour: 30 seconds left is still green and 29
    // yellow, 6 is yellow and 5 red.
    const std::map<int, QColor> expected { { 30, green }, { 29, yellow }, { 6, yellow }, { 5, red },
        { 0, red } };
    // The clock follows the students' deadlines: a tick comes each second.
    for (int left = 59; left >= 0; --left) {
        // The time has to move together with the tick, because under a limit the clock shows what
        // is left until the deadline; a tick alone would not bring it down.
        m_now += std::chrono::seconds(1);
        m_window->TimerTickTimer();
        QCOMPARE(m_window->ClockSeconds(), left);
        if (const auto colour = expected.find(left); colour != expected.end())
            QCOMPARE(clockCircle(), colour->second);
    }
    // At 0 the testing is still on, and the tick after that ends it. This end sends no rmStop,
    // unlike the Стоп button, because the students have their own limit from rmStart.
    QVERIFY(m_window->Testing());
    m_window->TimerTickTimer();
    QVERIFY(!m_window->Testing());
    QCOMPARE(m_window->TotalSeconds(), 0);
    QVERIFY(m_window->findChild<QAction *>(u"Ac_TStart"_s)->isEnabled());
    QVERIFY(student.roundTrip());
    QVERIFY(!student.replies().contains(rmStop));
}

void tst_URemTesting::enterPressesTheButtonsAndTheFocusGoesToTheOpposite()
{
    m_window->activateWindow();
    // Qt reports a focus widget only for the active window, so the checks of focusWidget below
    // need the activation to have taken place.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto *startButton = m_window->findChild<QToolButton *>(u"BitBtn1"_s);
    auto *stopButton = m_window->findChild<QToolButton *>(u"BitBtn2"_s);
    startButton->setFocus();
    QTest::keyClick(startButton, Qt::Key_Return);
    QVERIFY(m_window->Testing());
    QCOMPARE(QApplication::focusWidget(), stopButton);
    QTest::keyClick(stopButton, Qt::Key_Enter);
    QVERIFY(!m_window->Testing());
    QCOMPARE(QApplication::focusWidget(), startButton);

    // The address links show which of them has the focus.
    auto *links = m_window->findChild<QLabel *>(u"webAddresses"_s);
    QVERIFY(links->styleSheet().contains(u":focus"_s));
}

void tst_URemTesting::ninetyMinutesShowHours()
{
    StudentSide &student = namedStudent("Student");
    student.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    start(90);
    // From an hour on, the clock shows hours as well. The limit sent is 90 * 60 = 5400 seconds,
    // 1518 in hexadecimal, so its bytes read 18 15 00 00.
    QCOMPARE(
        ClockFace::timeText(m_window->findChild<ClockFace *>(u"clockbox"_s)->shownSeconds()), u"1:30:00"_s);
    QVERIFY(student.waitForReply(rmStart));
    QCOMPARE(student.last(rmStart).toHex(), QByteArray("1a00000018150000"));
}

void tst_URemTesting::readyDuringTestingStartsAtOnce()
{
    StudentSide &student = namedStudent("Late");
    start(0);
    student.sendCode(rmReady);
    QVERIFY(student.waitForReply(rmStart));
    QTRY_COMPARE(cell(1, 1), u"Идёт тестирование"_s);
    // Started once: a second ready, even in a new testing, brings no second start.
    m_window->findChild<QAction *>(u"Ac_TStop"_s)->trigger();
    start(0);
    student.sendCode(rmReady);
    // In the new testing the repeated ready changes the status back to ready, yet the count of
    // rmStart stays at 1, so the student's clock is not started anew.
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    QVERIFY(student.roundTrip());
    QCOMPARE(student.replies().count(rmStart), 1);
}

void tst_URemTesting::minutesAboveTheMaximumBecomeTheMaximum()
{
    auto *edit = m_window->findChild<MinutesEdit *>(u"RxCalcEdit1"_s);
    QTest::mouseClick(m_window->findChild<QCheckBox *>(u"CheckBox1"_s), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(edit->isEnabled());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, u"2000"_s);
    // The field keeps 2000 while it is being typed and comes down to 1092 on Return. Starting with
    // 2000 in the field applies the same ceiling, giving 1092 * 60 = 65520 seconds.
    QCOMPARE(edit->text(), u"2000"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->value(), 1092);
    start(2000);
    QCOMPARE(m_window->TotalSeconds(), 1092 * 60);
}

void tst_URemTesting::resultsAreStoredWithCountedNames()
{
    StudentSide &student = namedStudent(cp1251(u"Иванов И.И."_s));
    TozmTest results;
    fillTest(results);
    // The name inside the results differs on purpose from the one accepted on connecting; the
    // accepted name decides both the file name and the name stored in the file.
    results.setStudName(cp1251(u"Другое имя"_s));
    results.GetQuest(0).SetChosen(1);
    const QString base = m_results->path() + u"/Иванов ИИ-Тест 12"_s;
    // Sent at once: each still gets a name of its own.
    for (int i = 0; i < 3; ++i) {
        // The choices are -1, 0 and 1, so the three results differ. Equal results without a
        // delivery id on one connection would count as copies of one delivery and give a single
        // file.
        results.GetQuest(1).SetChosen(i - 1);
        student.sendResults(results);
    }
    QTRY_COMPARE(student.replies().count(rmResultsTaken), 3);
    for (const QString &suffix : { u".ozr"_s, u"-1.ozr"_s, u"-2.ozr"_s })
        QVERIFY(QFile::exists(base + suffix));
    // Filed under the accepted name, with the other one noted.
    QCOMPARE(cell(1, 1), u"Успешное завершение (в результатах имя «Другое имя»)"_s);

    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(base + u".ozr"_s), rcOk);
    QCOMPARE(stored.StudName(), cp1251(u"Иванов И.И."_s));
    QCOMPARE(stored.GetQuest(0).Chosen(), 1);
    // The first results sent, with choice -1, are in the file without a number, so files are
    // numbered in the order of sending.
    QCOMPARE(stored.GetQuest(1).Chosen(), -1);
}

void tst_URemTesting::repeatedDeliveryIsTakenWithoutASecondFile()
{
    TozmTest results;
    fillTest(results);
    results.GetQuest(0).SetChosen(1);
    const QByteArray id(DeliveryIdSize, 'd');
    StudentSide &first = namedStudent("Student");
    first.sendResults(results, id);
    QVERIFY(first.waitForReply(rmResultsTaken));
    // The taking was lost with the connection: the student delivers the same results again.
    first.socket().abort();
    // The window must have noticed the disconnection before the student returns; otherwise the new
    // connection would take row 2 and the checks of row 1 would look at the wrong client.
    QTRY_COMPARE(m_grid->cellText(0, 1), u"0"_s);
    StudentSide &again = namedStudent("Student");
    again.sendResults(results, id);
    // The repeated delivery is answered as taken although nothing new is written, so the student
    // stops sending. The count line also stays at 1.
    QVERIFY(again.waitForReply(rmResultsTaken));
    QCOMPARE(cell(1, 1), u"Успешное завершение"_s);
    QCOMPARE(QDir(m_results->path()).entryList(QDir::Files), QStringList { u"Student-Тест 12.ozr"_s });
    QVERIFY(m_window->findChild<QLabel *>(u"counts"_s)->text().contains(u"результаты записаны: 1 "_s));
}

void tst_URemTesting::resultsOfAnotherTestGoUnderTheirOwnName()
{
    StudentSide &student = namedStudent("Student");
    TozmTest other;
    fillTest(other);
    // The file is named after the test inside the results, not the one this window gives out, and
    // the status tells the teacher of the difference.
    other.setTestName("Older test");
    student.sendResults(other);
    QVERIFY(student.waitForReply(rmResultsTaken));
    QCOMPARE(cell(1, 1), u"Записаны результаты другого теста"_s);
    QCOMPARE(QDir(m_results->path()).entryList(QDir::Files), QStringList { u"Student-Older test.ozr"_s });
}

void tst_URemTesting::lateResultsAreMarkedAndStored()
{
    StudentSide &late = namedStudent("Late");
    StudentSide &onTime = namedStudent("OnTime");
    late.sendCode(rmReady);
    onTime.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 2), u"Готов к тестированию"_s);
    start(1);
    QVERIFY(late.waitForReply(rmStart));
    TozmTest results;
    fillTest(results);
    // Within the limit and a short grace for the network, and after them.
    m_now += 80s;
    onTime.sendResults(results);
    QVERIFY(onTime.waitForReply(rmResultsTaken));
    m_now += 20s;
    late.sendResults(results);
    QVERIFY(late.waitForReply(rmResultsTaken));
    QCOMPARE(cell(1, 1), u"Результаты записаны с опозданием"_s);
    QCOMPARE(cell(1, 2), u"Успешное завершение"_s);
    QCOMPARE(QDir(m_results->path()).entryList(QDir::Files).size(), 2);
    QVERIFY(m_window->findChild<QLabel *>(u"counts"_s)->text().endsWith(u"с опозданием: 1"_s));
}

void tst_URemTesting::reconnectionWhileAnsweringIsShownAsTesting()
{
    StudentSide &student = namedStudent("Student");
    // A ready frame with a number says that the student is already answering and has that many
    // seconds left. It is shown as testing even though this window has not started one, and the
    // later start sends it no rmStart.
    student.send(makeReadyFrame(42));
    QTRY_COMPARE(cell(1, 1), u"Идёт тестирование"_s);
    start(0);
    QVERIFY(student.roundTrip());
    QVERIFY(!student.replies().contains(rmStart));
}

void tst_URemTesting::resultsAfterStopOrWithoutStartAreStored()
{
    StudentSide &started = namedStudent("Started");
    StudentSide &never = namedStudent("Never");
    started.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    start(0);
    m_window->findChild<QAction *>(u"Ac_TStop"_s)->trigger();
    TozmTest results;
    fillTest(results);
    // Neither the stop nor the lack of a start closes the way for results; an accepted name is
    // enough.
    started.sendResults(results);
    never.sendResults(results);
    QVERIFY(started.waitForReply(rmResultsTaken));
    QVERIFY(never.waitForReply(rmResultsTaken));
    QVERIFY(QFile::exists(m_results->path() + u"/Started-Тест 12.ozr"_s));
    QVERIFY(QFile::exists(m_results->path() + u"/Never-Тест 12.ozr"_s));
}

void tst_URemTesting::resultsWithoutAcceptedNameAreRefused()
{
    StudentSide &nameless = connectStudent();
    TozmTest results;
    fillTest(results);
    nameless.sendResults(results);
    // Without an accepted name there is nothing to file the results under, so they are refused and
    // no file appears.
    QVERIFY(nameless.waitForReply(rmRefused));
    QCOMPARE(cell(1, 1), u"Ожидание информации"_s);
    QCOMPARE(QDir(m_results->path()).entryList(QDir::Files), QStringList());
}

void tst_URemTesting::readinessWithoutAcceptedNameIsIgnored()
{
    StudentSide &nameless = connectStudent();
    nameless.sendCode(rmReady);
    // The nameless ready is sent first. Once the named student shows as ready in row 2, the start
    // reaches that one only, and row 1 keeps its first status.
    StudentSide &named = namedStudent("Named");
    named.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 2), u"Готов к тестированию"_s);
    start(0);
    QVERIFY(named.waitForReply(rmStart));
    QCOMPARE(cell(1, 1), u"Ожидание информации"_s);
    QVERIFY(!nameless.replies().contains(rmStart));
}

void tst_URemTesting::unreadableResultsAreReportedOneAtATime()
{
    StudentSide &student = namedStudent("Flood");
    int openBoxes = 0;
    int mostOpen = 0;
    // Two frames are enough to see whether boxes overlap, and stay below the three failures in a
    // row that cut the connection.
    constexpr int Frames = 2;
    for (int i = 0; i < Frames; ++i) {
        m_dialogs->answerMessage([&](const Dialogs::Message &) {
            // The counter goes up when a box opens and down when it closes. A second box opened
            // from inside the wait would bring mostOpen to 2.
            mostOpen = qMax(mostOpen, ++openBoxes);
            // While this box is open the client's later results arrive.
            QTest::qWait(100);
            --openBoxes;
            return Dialogs::Ok;
        });
    }
    for (int i = 0; i < Frames; ++i)
        student.send(makeFrame(rmResults, "not a test"));
    QTRY_COMPARE(m_dialogs->messages().size(), Frames);
    QCOMPARE(mostOpen, 1);
    // The client is read again after each box.
    student.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
}

void tst_URemTesting::clientOfUnreadableResultsOnlyIsDisconnected()
{
    StudentSide &flood = namedStudent("Flood");
    // Each unreadable delivery brings its own box, so three answers are needed. The third box also
    // says that the connection is cut, and both ends must see it gone.
    for (int i = 0; i < 3; ++i) {
        m_dialogs->answerMessage(Dialogs::Ok);
        flood.send(makeFrame(rmResults, "not a test"));
    }
    QTRY_COMPARE(m_window->server().connectionCount(), 0);
    QCOMPARE(m_dialogs->messages().size(), 3);
    QCOMPARE(m_dialogs->messages().constLast().text,
        u"Не могу принять результаты тестирования для\rFlood\rРезультаты этого компьютера не удалось "
        u"принять 3 раза подряд: связь с ним разорвана."_s);
    QTRY_COMPARE(flood.socket().state(), QAbstractSocket::UnconnectedState);
}

void tst_URemTesting::unreadableResults()
{
    StudentSide &student = namedStudent("Broken");
    m_dialogs->answerMessage(Dialogs::Ok);
    student.send(makeFrame(rmResults, "not a test"));
    QTRY_COMPARE(m_dialogs->messages().size(), 1);
    const Dialogs::Message box = m_dialogs->messages().constFirst();
    QCOMPARE(box.caption, u"Ошибка"_s);
    QCOMPARE(box.text, u"Не могу принять результаты тестирования для\rBroken"_s);
    QCOMPARE(box.icon, Dialogs::Icon::NoIcon);
    QCOMPARE(cell(1, 1), u"Не смог принять результаты"_s);
    // One unreadable delivery does not end the connection: the student still answers, but is not
    // told that the results were taken.
    QVERIFY(student.roundTrip());
    QVERIFY(!student.replies().contains(rmResultsTaken));
}

void tst_URemTesting::unwritableResultsReachTheMovedClient()
{
    StudentSide &first = namedStudent("First");
    StudentSide &writer = namedStudent("Writer");
    TozmTest results;
    fillTest(results);
    // The picture makes the results far larger than the 64 bytes allowed below, so the write is
    // sure to fail.
    QImage picture(200, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    results.GetQuest(0).Picture().setImage(picture);

    // Files may not grow past a few bytes, so the write and its recovery copy fail part-way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = 64;
    // The limit holds for the whole process, the test's own files included, so it is lifted as
    // soon as the box has appeared.
    setrlimit(RLIMIT_FSIZE, &limited);
    QString statusDuringTheBox;
    m_dialogs->answerMessage([&](const Dialogs::Message &) {
        setrlimit(RLIMIT_FSIZE, &previous);
        // While the box is open the client before this one leaves.
        first.leave();
        [&] { QTRY_COMPARE(m_grid->RowCount(), 2); }();
        statusDuringTheBox = cell(1, 1);
        // No copy holds the results yet: they are not taken.
        [&] { QVERIFY(!writer.replies().contains(rmResultsTaken)); }();
        return Dialogs::Ok;
    });
    writer.sendResults(results);
    // The teacher's OK tries again, now with room on the disk.
    QVERIFY(writer.waitForReply(rmResultsTaken));
    setrlimit(RLIMIT_FSIZE, &previous);

    const Dialogs::Message box = m_dialogs->messages().constFirst();
    QCOMPARE(box.caption, u"Ошибка"_s);
    QVERIFY2(box.text.startsWith(u"Не могу записать результаты"_s), qPrintable(box.text));
    QCOMPARE(box.icon, Dialogs::Icon::NoIcon);
    QCOMPARE(statusDuringTheBox, u"Не могу записать результаты"_s);
    QCOMPARE(cell(1, 1), u"Успешное завершение"_s);
    QCOMPARE(cell(2, 1), u"Writer"_s);
    QVERIFY(QFile::exists(m_results->path() + u"/Writer-Тест 12.ozr"_s));
}

void tst_URemTesting::resultsOnAFullDiskGoToTheRecoveryFolder()
{
    const FullFileSystem disk;
    // The case needs a file system of its own that can be filled up; where it cannot be mounted,
    // the case is skipped with the reason.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.refusal()));
    StudentSide &student = namedStudent("Full");
    m_window->findChild<DirectoryEdit *>(u"DE"_s)->setText(disk.path());
    // The disk is filled after the folder is chosen and before the results are sent, so the write
    // itself is what fails.
    QVERIFY(disk.fill());
    m_dialogs->answerMessage(Dialogs::Ok);
    TozmTest results;
    fillTest(results);
    student.sendResults(results);
    QTRY_COMPARE(m_dialogs->messages().size(), 1);
    const QString text = m_dialogs->messages().constFirst().text;
    QVERIFY2(text.startsWith(u"Не могу записать результаты: нет места на устройстве\r"_s), qPrintable(text));
    // The box ends with the path of the copy, and the copy must load as a whole test. The full
    // disk must not keep a partly written file under the final name.
    const QString copy = resultRecoveryDir() + u"Full-Тест 12.ozr"_s;
    QVERIFY2(text.endsWith(QDir::toNativeSeparators(copy)), qPrintable(text));
    TozmTest kept;
    QCOMPARE(kept.LoadFromFile(copy), rcOk);
    QVERIFY(!QFile::exists(disk.filePath(u"Full-Тест 12.ozr"_s)));
}

void tst_URemTesting::missingDirectoryAfterTheEndKeepsACopy()
{
    StudentSide &student = namedStudent("Late");
    const QString missing = m_results->path() + u"/gone"_s;
    m_window->findChild<DirectoryEdit *>(u"DE"_s)->setText(missing);
    // When results arrive, a missing folder is reported as an error. The question whether to
    // create it belongs to the start action, as directoryIsCreatedOnYes shows.
    m_dialogs->answerMessage(Dialogs::Ok);
    TozmTest results;
    fillTest(results);
    student.sendResults(results);
    QTRY_COMPARE(m_dialogs->messages().size(), 1);
    const Dialogs::Message box = m_dialogs->messages().constFirst();
    QCOMPARE(box.icon, Dialogs::Icon::Error);
    QVERIFY2(box.text.startsWith(u"Не могу создать файл «"_s), qPrintable(box.text));
    const QString copy = resultRecoveryDir() + u"Late-Тест 12.ozr"_s;
    QVERIFY2(box.text.endsWith(QDir::toNativeSeparators(copy)), qPrintable(box.text));
    TozmTest kept;
    QCOMPARE(kept.LoadFromFile(copy), rcOk);
    QCOMPARE(kept.QuestCount(), 2);
    // A copy in the recovery folder does not count as taken: the status stays at receiving, the
    // student gets no rmResultsTaken, and the chosen folder is not created.
    QCOMPARE(cell(1, 1), u"Принимаю результаты тестирования"_s);
    QVERIFY(student.roundTrip());
    QVERIFY(!student.replies().contains(rmResultsTaken));
    QVERIFY(!QDir(missing).exists());
}

void tst_URemTesting::trailingSeparatorAndMissingDirectoryAnsweredNo()
{
    const QString missing = m_results->path() + u"/new"_s;
    auto *field = m_window->findChild<DirectoryEdit *>(u"DE"_s);
    // The spaces around the path and the final slash are dropped before the folder is looked for,
    // and the cleaned path is written back to the field even when the answer is No.
    field->setText(u"  "_s + missing + u"/ "_s);
    m_dialogs->answerMessage(Dialogs::No);
    m_window->findChild<QAction *>(u"Ac_TStart"_s)->trigger();
    QCOMPARE(field->text(), missing);
    const Dialogs::Message box = m_dialogs->messages().constFirst();
    QCOMPARE(box.caption, u"Подтверждение"_s);
    QCOMPARE(box.text, u"Каталог \"%1\" не существует.\rВы хотите создать его?"_s.arg(missing));
    QCOMPARE(box.icon, Dialogs::Icon::Question);
    // Refusing to create the folder cancels the start completely, leaving the settings panel
    // enabled for another choice.
    QVERIFY(!m_window->Testing());
    QVERIFY(m_window->findChild<QWidget *>(u"Panel1"_s)->isEnabled());
    QVERIFY(!QDir(missing).exists());
}

void tst_URemTesting::emptyDirectoryIsRefused()
{
    auto *field = m_window->findChild<DirectoryEdit *>(u"DE"_s);
    // Spaces alone count as no folder. After the warning the focus goes to the field, which is
    // awaited because it may come only after the box is gone.
    field->setText(u"   "_s);
    m_dialogs->answerMessage(Dialogs::Ok);
    m_window->findChild<QAction *>(u"Ac_TStart"_s)->trigger();
    const Dialogs::Message box = m_dialogs->messages().constFirst();
    QCOMPARE(box.caption, u"Предупреждение"_s);
    QCOMPARE(box.text, u"Не выбран каталог\rдля записи результатов тестирования!"_s);
    QCOMPARE(box.icon, Dialogs::Icon::Warning);
    QVERIFY(!m_window->Testing());
    QTRY_VERIFY(field->lineEdit()->hasFocus());
}

void tst_URemTesting::homeFolderIsExpanded()
{
    const QString inHome = m_folders->home() + u"/Результаты"_s;
    QVERIFY(QDir().mkpath(inHome));
    auto *field = m_window->findChild<DirectoryEdit *>(u"DE"_s);
    field->setText(u"~/Результаты/"_s);
    StudentSide &early = namedStudent("Early");
    TozmTest results;
    fillTest(results);
    // Results stored before Пуск, and Пуск itself, take the home folder for "~".
    early.sendResults(results);
    QVERIFY(early.waitForReply(rmResultsTaken));
    QVERIFY(QFile::exists(inHome + u"/Early-Тест 12.ozr"_s));
    start(0);
    QVERIFY(m_window->Testing());
    // Пуск also rewrites the field with the full path, without the "~" and the final slash.
    QCOMPARE(field->text(), inHome);
}

void tst_URemTesting::directoryIsCreatedOnYes()
{
    // Two levels are missing here, so creating the folder has to make its parent as well.
    const QString missing = m_results->path() + u"/a/b"_s;
    m_window->findChild<DirectoryEdit *>(u"DE"_s)->setText(missing);
    m_dialogs->answerMessage(Dialogs::Yes);
    m_window->findChild<QAction *>(u"Ac_TStart"_s)->trigger();
    QVERIFY(QDir(missing).exists());
    QVERIFY(m_window->Testing());
}

void tst_URemTesting::silentClientIsMarkedLost()
{
    StudentSide &student = namedStudent("Quiet");
    student.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    start(0);
    QVERIFY(student.waitForReply(rmStart));
    // The boundary is exact: 120 seconds of silence is still allowed, and 121 is a lost
    // connection.
    m_now += 120s;
    m_window->CircledTickTimer();
    QCOMPARE(cell(1, 1), u"Идёт тестирование"_s);
    m_now += 1s;
    m_window->CircledTickTimer();
    QCOMPARE(cell(1, 1), u"Прервана связь"_s);
    // LastSeen holds the present moment even though the student has been silent, so it is not
    // purely the time of the last message. Each of the two ticks sent a ping.
    QCOMPARE(m_window->server().socketData(0).LastSeen, m_now);
    QTRY_COMPARE(student.codes().count(rmPing), 2);

    // One sign of life ends the lost state. The status becomes plain waiting, not the testing
    // shown before the silence.
    student.sendCode(rmAlive);
    QTRY_COMPARE(cell(1, 1), u"Ожидание"_s);
}

void tst_URemTesting::halfReceivedFrameIsNotSilence()
{
    StudentSide &student = namedStudent("Slow");
    TozmTest results;
    fillTest(results);
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    results.SaveToStream(stream);
    const QByteArray frame = makeFrame(rmResults, stream.data());
    // Only the first 20 bytes go out, so the server has a frame it cannot finish. Waiting for
    // Receiving makes sure they have arrived before the time is moved.
    student.send(frame.first(20));
    QTRY_VERIFY(m_window->server().socketData(0).Receiving);
    // 200 seconds is well past the 120 allowed for silence, yet a client in the middle of a frame
    // keeps its status, and the rest of the frame completes the delivery.
    m_now += 200s;
    m_window->CircledTickTimer();
    QCOMPARE(cell(1, 1), u"Ожидание теста"_s);
    student.send(frame.sliced(20));
    QVERIFY(student.waitForReply(rmResultsTaken));
}

void tst_URemTesting::frameWaitingForMemoryIsNotSilence()
{
    StudentSide &first = namedStudent("First");
    StudentSide &second = namedStudent("Second");
    // Each frame carries 2000 bytes, so the two cannot both fit into 3000. The first, once begun,
    // holds its share, and the second has to wait unread through no fault of its student.
    m_window->server().frameBudget().setLimit(3000);
    const QByteArray results = makeFrame(rmResults, QByteArray(2000, 'r'));
    first.send(results.first(100));
    QTRY_VERIFY(m_window->server().socketData(0).Receiving);
    second.send(results);
    QTRY_VERIFY(m_window->server().isWaitingForMemory(1));
    // One second past the silence limit, neither the client with a half-sent frame nor the one
    // held back for memory may be marked as lost.
    m_now += 121s;
    m_window->CircledTickTimer();
    QCOMPARE(cell(1, 1), u"Ожидание теста"_s);
    QCOMPARE(cell(1, 2), u"Ожидание теста"_s);
}

void tst_URemTesting::closingDuringTesting()
{
    m_dialogs->answerMessage(Dialogs::Ok);
    // The answer is queued first because close shows the warning before it returns.
    start(0);
    // No client yet: refused all the same.
    QVERIFY(!m_window->close());
    QCOMPARE(m_dialogs->messages().size(), 1);
    const Dialogs::Message box = m_dialogs->messages().constFirst();
    QCOMPARE(box.caption, u"Предупреждение"_s);
    QCOMPARE(box.icon, Dialogs::Icon::Warning);
    QCOMPARE(box.text,
        u"Пока идёт тестирование, Вы не должны закрывать это окно!\r"
        u"Остановить тестирование Вы можете нажав на кнопку \"Стоп\""_s);

    StudentSide &student = namedStudent("Student");
    m_dialogs->answerMessage(Dialogs::Ok);
    QVERIFY(!m_window->close());
    student.leave();
    // Once the only client has left, the window closes although the testing was not stopped.
    // Before any client had come, the same close was refused.
    QTRY_COMPARE(cell(0, 1), u"0"_s);
    QSignalSpy finished(m_window.get(), &QDialog::finished);
    QVERIFY(m_window->close());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
}

void tst_URemTesting::closeCommandDuringTesting()
{
    start(0);
    auto *close = m_window->findChild<QAction *>(u"Ac_Close"_s);
    QVERIFY(!close->isEnabled());
    // The disabled action swallows Escape, so no box appears. Calling the handler directly brings
    // the warning, this time without an icon.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(m_window->isVisible());
    m_dialogs->answerMessage(Dialogs::Ok);
    m_window->Ac_CloseExecute();
    const Dialogs::Message box = m_dialogs->messages().constFirst();
    QCOMPARE(box.caption, u"Предупреждение"_s);
    QCOMPARE(box.icon, Dialogs::Icon::NoIcon);
    QVERIFY(m_window->isVisible());

    m_window->findChild<QAction *>(u"Ac_TStop"_s)->trigger();
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    // Escape normally rejects a dialog; here it runs the close action, and the result is Accepted
    // as with any other closing.
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
}

void tst_URemTesting::clientDroppingOutWhileTesting()
{
    StudentSide &leaving = namedStudent("Leaving");
    StudentSide &staying = namedStudent("Staying");
    leaving.sendCode(rmReady);
    staying.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 2), u"Готов к тестированию"_s);
    start(0);
    // The connection is cut without a farewell. The window drops the row without a dialog or a
    // file, and the remaining student moves up with the testing status.
    leaving.socket().abort();
    QTRY_COMPARE(m_grid->RowCount(), 2);
    QCOMPARE(cell(2, 1), u"Staying"_s);
    QCOMPARE(cell(1, 1), u"Идёт тестирование"_s);
    QVERIFY(m_window->Testing());
    QVERIFY(m_dialogs->shown().isEmpty());
    QCOMPARE(QDir(m_results->path()).entryList(QDir::Files), QStringList());
}

void tst_URemTesting::reconnectingClientStartsAfresh()
{
    StudentSide &first = namedStudent("Student");
    first.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    start(0);
    QVERIFY(first.waitForReply(rmStart));
    namedStudent("Other");
    first.leave();
    QTRY_COMPARE(m_grid->RowCount(), 2);

    // The old row is gone, so the student returns as a new client below Other. A plain ready, with
    // no time left stated, gets a start again.
    StudentSide &again = namedStudent("Student");
    QCOMPARE(m_grid->RowCount(), 3);
    QCOMPARE(cell(2, 2), u"Student"_s);
    again.sendCode(rmReady);
    QVERIFY(again.waitForReply(rmStart));
}

void tst_URemTesting::namelessConnectionIsClosed()
{
    connectStudent();
    // Eleven seconds without a name are enough for the connection to be closed, much sooner than
    // the 120 seconds of silence allowed to a named client.
    m_now += 11s;
    m_window->CircledTickTimer();
    QTRY_COMPARE(cell(0, 1), u"0"_s);
}

void tst_URemTesting::controlCharactersOfANameAreShownAsEscapes()
{
    // The literal is split because the letters b and e are hexadecimal digits: in one piece, the
    // escape would take them in.
    namedStudent("Tab\tand\x01"
                 "bell");
    // Each control character shows as a backslash, x and two hexadecimal digits, so a tab becomes
    // \x09.
    QCOMPARE(cell(2, 1), u"Tab\\x09and\\x01bell"_s);
}

void tst_URemTesting::clockRunsToTheLongestLimitGiven()
{
    StudentSide &slow = namedStudent("Slow");
    slow.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    // Makes the first client's row current without selecting it, which is enough for addTime to
    // apply to it.
    m_grid->selectionModel()->setCurrentIndex(m_grid->model()->index(0, 2), QItemSelectionModel::NoUpdate);
    // The handler of the dialog and the answer to the message are prepared before the trigger,
    // because both come up while the action runs.
    whenShown<ExtraTimeDialog>([&](ExtraTimeDialog &dialog) {
        dialog.minutesEdit()->selectAll();
        QTest::keyClicks(dialog.minutesEdit(), u"2"_s);
        dialog.accept();
    });
    m_dialogs->answerMessage(Dialogs::Ok);
    m_window->findChild<QAction *>(u"addTime"_s)->trigger();
    start(1);
    // The common limit is 1 minute and this student has 2 more, so the clock shows 3 * 60 = 180
    // seconds and not 60.
    QCOMPARE(m_window->ClockSeconds(), 180);
}

void tst_URemTesting::closingWhileARowIsTestingAsksFirst()
{
    StudentSide &student = namedStudent("Student");
    student.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    start(0);
    // The testing is stopped but the row still shows as testing, so the window no longer refuses
    // to close; it names the students who owe results and lets the teacher decide.
    m_window->findChild<QAction *>(u"Ac_TStop"_s)->trigger();
    m_dialogs->answerMessage(Dialogs::No);
    m_window->Ac_CloseExecute();
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_dialogs->messages().constLast().text,
        u"Ещё не вернули результаты: Student.\rЕсли закрыть окно, их результаты не будут приняты "
        u"сейчас.\rЗакрыть окно?"_s);
    m_dialogs->answerMessage(Dialogs::Yes);
    QVERIFY(m_window->close());
}

void tst_URemTesting::clientErrorIsShown()
{
    StudentSide &student = connectStudent();
    QSignalSpy gone(&m_window->server(), &RemoteServer::clientDisconnected);
    // These four bytes are enough for the server to drop the client. The spy is set up before they
    // are sent, so the signal cannot be missed.
    student.send(QByteArray::fromHex("02000000"));
    QTRY_COMPARE(gone.size(), 1);
    QCOMPARE(cell(0, 1), u"0"_s);
}

void tst_URemTesting::busyPortOpensNoWindow()
{
    TozmTest test;
    fillTest(test);
    // The constructor throws when the port is taken, so no half-built window remains, and the
    // message names the port.
    try {
        TFRemTesting second(
            test, nullptr, { QHostAddress::LocalHost, m_window->server().serverPort(), steadyNow, 0 });
        QFAIL("a second window listened on the same port");
    } catch (const std::runtime_error &error) {
        QVERIFY(QString::fromUtf8(error.what()).contains(QString::number(m_window->server().serverPort())));
    }
}

void tst_URemTesting::cellsAreDrawnInTheStatusColours()
{
    StudentSide &tested = namedStudent("Tested");
    namedStudent("Waiting");
    tested.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    start(0);
    // A selected or current cell may be drawn in highlight colours, which would hide the status
    // colours looked for below.
    m_grid->clearSelection();
    m_grid->setCurrentCell(-1, -1);
    const QImage image = m_grid->viewport()->grab().toImage();
    // Whether the text of the cell holds pixels close to the colour, past the smoothing of its edges.
    auto drawnIn = [&](int column, int row, const QColor &colour) {
        const QRect rect = m_grid->visualRect(m_grid->model()->index(row - 1, column));
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                // The three channel differences are added up. For red, a pixel of 240, 20, 20
                // gives 15 + 20 + 20 = 55 and matches, while a paler edge pixel such as 255, 128,
                // 128 gives 256 and does not.
                if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green())
                        + qAbs(pixel.blue() - colour.blue())
                    < 60)
                    return true;
            }
        return false;
    };
    // Grey, and dark enough to read on the table's background.
    const QColor text = m_grid->palette().color(QPalette::Text);
    const QColor base = m_grid->palette().color(QPalette::Base);
    // The midpoint between text and background: black on white gives (0 + 255) / 2 = 127 in each
    // channel.
    const QColor grey(
        (text.red() + base.red()) / 2, (text.green() + base.green()) / 2, (text.blue() + base.blue()) / 2);
    QVERIFY(drawnIn(1, 1, Qt::red));
    QVERIFY(drawnIn(2, 1, Qt::red));
    QVERIFY(!drawnIn(1, 2, Qt::red));
    QVERIFY(!drawnIn(2, 2, Qt::red));
    QVERIFY(drawnIn(2, 2, grey));
}

void tst_URemTesting::placesComeFromTheSettings_data()
{
    QTest::addColumn<QVariant>("stored");
    // The accepted range is 1 to 250. The rows take both ends and the first value beyond each; a
    // missing, unreadable or out-of-range setting gives 3.
    QTest::addColumn<int>("places");
    QTest::newRow("missing") << QVariant() << 3;
    QTest::newRow("30") << QVariant(u"30"_s) << 30;
    QTest::newRow("1") << QVariant(u"1"_s) << 1;
    QTest::newRow("250") << QVariant(u"250"_s) << 250;
    QTest::newRow("0") << QVariant(u"0"_s) << 3;
    QTest::newRow("251") << QVariant(u"251"_s) << 3;
    QTest::newRow("not a number") << QVariant(u"много"_s) << 3;
}

void tst_URemTesting::placesComeFromTheSettings()
{
    QFETCH(QVariant, stored);
    QFETCH(int, places);
    QSettings settings(u"tez"_s, u"ozmel"_s);
    if (stored.isValid())
        settings.setValue(u"MaxServedClients"_s, stored);
    // Written out before the window is built, since the window reads the setting on its own.
    settings.sync();
    TozmTest test;
    fillTest(test);
    // A second window besides the fixture's, which was opened before the setting was stored. Port
    // 0 keeps the two from colliding.
    TFRemTesting window(test, nullptr, { QHostAddress::LocalHost, 0, steadyNow, 0 });
    QCOMPARE(window.server().maxServed(), places);
    QCOMPARE(window.findChild<QSpinBox *>(u"placesEdit"_s)->value(), places);
}

void tst_URemTesting::testNameShowsAsTyped()
{
    for (const QString &markup : MarkupLikeTexts) {
        TozmTest test;
        fillTest(test);
        test.setTestName(*toCp1251(markup));
        TFRemTesting window(test, nullptr, { QHostAddress::LocalHost, 0, steadyNow, 0 });
        const QList<QLabel *> labels = window.findChildren<QLabel *>();
        const auto name = std::find_if(
            labels.cbegin(), labels.cend(), [&](const QLabel *label) { return label->text() == markup; });
        // The label is found by its exact text, and showsTextAsTyped then checks how it is
        // displayed: a label that took the name for markup would hold the same text but show
        // something else.
        QVERIFY2(name != labels.cend(), qPrintable(markup));
        QVERIFY2(showsTextAsTyped(*name), qPrintable(markup));
    }
}

void tst_URemTesting::placesAreWrittenOnClosing()
{
    auto *places = m_window->findChild<QSpinBox *>(u"placesEdit"_s);
    places->setFocus();
    places->selectAll();
    QTest::keyClicks(places, u"12"_s);
    // A new number of places reaches the server as it is typed; the stored setting is checked once
    // the window has closed.
    QCOMPARE(m_window->server().maxServed(), 12);
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(QSettings(u"tez"_s, u"ozmel"_s).value(u"MaxServedClients"_s).toString(), u"12"_s);
}

void tst_URemTesting::aWholeClassTakesTheTest()
{
    constexpr int Class = 30;
    m_window->findChild<QSpinBox *>(u"placesEdit"_s)->setValue(Class);
    std::vector<StudentSide *> students;
    for (int i = 0; i < Class; ++i) {
        StudentSide &student = connectStudent();
        // The names go out without waiting for replies, so the server has many students in
        // progress at once. The numbers make the names differ, one result file each.
        student.sendName(QByteArray("Student ") + QByteArray::number(i));
        students.push_back(&student);
    }
    StudentSide &extra = connectStudent();
    extra.sendName("Extra");
    QVERIFY(extra.waitForReply(rmRefused));
    for (StudentSide *student : students) {
        QVERIFY(student->waitForReply(rmTest));
        student->sendCode(rmReady);
    }
    // Only the last row is awaited. A student whose ready comes after the start is started on
    // arrival, so the waits for rmStart below hold for these too.
    QTRY_COMPARE(cell(1, Class), u"Готов к тестированию"_s);
    start(0);
    TozmTest results;
    fillTest(results);
    for (StudentSide *student : students) {
        QVERIFY(student->waitForReply(rmStart));
        student->sendResults(results);
    }
    for (StudentSide *student : students)
        QVERIFY(student->waitForReply(rmResultsTaken));
    QCOMPARE(QDir(m_results->path()).entryList(QDir::Files).size(), Class);
    QVERIFY(!extra.replies().contains(rmStart));
}

void tst_URemTesting::raisingThePlacesServesAWaitingClient()
{
    // Equal names are accepted and each takes a place of its own, so one name is enough to fill
    // them up.
    for (int i = 0; i < MaxServedClients; ++i)
        namedStudent("Served");
    StudentSide &waiting = connectStudent();
    waiting.sendName("Waiting");
    QVERIFY(waiting.waitForReply(rmRefused));
    m_window->findChild<QSpinBox *>(u"placesEdit"_s)->setValue(MaxServedClients + 1);
    // Raising the number does not serve the waiting client by itself; it has to offer its name
    // again, on the same connection.
    waiting.sendName("Waiting");
    QVERIFY(waiting.waitForReply(rmTest));
    QCOMPARE(cell(2, MaxServedClients + 1), u"Waiting"_s);
}

void tst_URemTesting::countLineIsShownWhole()
{
    auto *counts = m_window->findChild<QLabel *>(u"counts"_s);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // At the window's first size, with the buttons beside or below it.
    QVERIFY2(counts->width() >= counts->sizeHint().width(),
        qPrintable(u"%1 of %2"_s.arg(counts->width()).arg(counts->sizeHint().width())));
}

void tst_URemTesting::countLineFollowsTheStatuses()
{
    auto *counts = m_window->findChild<QLabel *>(u"counts"_s);
    QCOMPARE(counts->text(),
        u"Подключено: 0   готовы: 0   идёт тестирование: 0   результаты записаны: 0   прервана связь: 0"_s);
    StudentSide &tested = namedStudent("Tested");
    StudentSide &ready = namedStudent("Ready");
    StudentSide &leaving = namedStudent("Leaving");
    connectStudent();
    tested.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    start(0);
    ready.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 2), u"Идёт тестирование"_s);
    m_window->findChild<QAction *>(u"Ac_TStop"_s)->trigger();
    TozmTest results;
    fillTest(results);
    tested.sendResults(results);
    QVERIFY(tested.waitForReply(rmResultsTaken));
    // Four clients were connected and one has left. Of the three that remain, Tested has its
    // results stored, Ready is still testing, and the nameless one appears only in the number
    // connected.
    leaving.leave();
    QTRY_COMPARE(m_grid->RowCount(), 4);
    QCOMPARE(counts->text(),
        u"Подключено: 3   готовы: 0   идёт тестирование: 1   результаты записаны: 1   прервана связь: 0"_s);
    // After 200 seconds both named clients count as lost. Tested is therefore counted twice, as
    // stored and as lost, while Ready no longer counts as testing.
    m_now += 200s;
    m_window->CircledTickTimer();
    // The nameless connection is closed; the results stored stay counted.
    QCOMPARE(counts->text(),
        u"Подключено: 2   готовы: 0   идёт тестирование: 0   результаты записаны: 1   прервана связь: 2"_s);
}

void tst_URemTesting::extraTimeReachesOnlyTheSelectedClients()
{
    StudentSide &slow = namedStudent("Slow");
    StudentSide &other = namedStudent("Other");
    slow.sendCode(rmReady);
    other.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 2), u"Готов к тестированию"_s);
    auto *addTime = m_window->findChild<QAction *>(u"addTime"_s);
    // Clearing removes the current row as well as the selection, and with neither there is nobody
    // to give time to.
    m_grid->selectionModel()->clear();
    QVERIFY(!addTime->isEnabled());
    // A row made current by the keyboard is chosen, selected or not.
    m_grid->selectionModel()->setCurrentIndex(m_grid->model()->index(1, 2), QItemSelectionModel::NoUpdate);
    QVERIFY(addTime->isEnabled());
    m_grid->selectionModel()->clear();
    const QRect slowRow = m_grid->visualRect(m_grid->model()->index(0, 2));
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, slowRow.center());
    QVERIFY(addTime->isEnabled());

    auto addMinutes = [&](const QString &minutes) {
        whenShown<ExtraTimeDialog>([&](ExtraTimeDialog &dialog) {
            dialog.minutesEdit()->selectAll();
            QTest::keyClicks(dialog.minutesEdit(), minutes);
            dialog.accept();
        });
        m_dialogs->answerMessage(Dialogs::Ok);
        addTime->trigger();
    };
    addMinutes(u"10"_s);
    QCOMPARE(
        m_dialogs->messages().constLast().text, u"Дополнительное время (10 мин) получат при запуске: Slow"_s);
    start(5);
    QVERIFY(slow.waitForReply(rmStart));
    QVERIFY(other.waitForReply(rmStart));
    // The limit is 5 minutes. With 10 more, Slow gets 15 * 60 = 900 seconds, 384 in hexadecimal,
    // while Other keeps 300 seconds, 12c.
    QCOMPARE(slow.last(rmStart).toHex(), QByteArray("1a00000084030000"));
    QCOMPARE(other.last(rmStart).toHex(), QByteArray("1a0000002c010000"));

    // Once started, nothing is resent.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, slowRow.center());
    addMinutes(u"3"_s);
    // After the start the request is still answered, but only to say that the time will not
    // change.
    QVERIFY(m_dialogs->messages().constLast().text.endsWith(u"Тест уже запущен, время не изменится: Slow"_s));
    QVERIFY(slow.roundTrip());
    QCOMPARE(slow.replies().count(rmStart), 1);
}

void tst_URemTesting::copiesOfOneDeliveryGiveOneFile_data()
{
    QTest::addColumn<bool>("oneConnection");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("files");
    // A resend right after a reconnection reaches the window while the first copy is still stored.
    QTest::newRow("named, on two connections at once") << false << true << 1;
    QTest::newRow("unnamed, twice on one connection") << true << false << 1;
    // Two students of one name whose results are equal.
    QTest::newRow("unnamed, on two connections") << false << false << 2;
}

void tst_URemTesting::copiesOfOneDeliveryGiveOneFile()
{
    QFETCH(bool, oneConnection);
    QFETCH(bool, named);
    QFETCH(int, files);
    TozmTest results;
    fillTest(results);
    // Large enough that the first copy is still being written when the second comes.
    QImage picture(1500, 1500, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    results.GetQuest(0).Picture().setImage(picture);
    const QByteArray frame
        = StudentSide::resultsFrame(results, named ? QByteArray(DeliveryIdSize, 'i') : QByteArray());
    StudentSide &first = namedStudent("Student");
    StudentSide &second = oneConnection ? first : namedStudent("Student");
    first.send(frame);
    second.send(frame);
    // Both copies are answered as taken, even where only one file results, or the student would go
    // on sending. With one connection, first and second are the same object, so its replies are
    // counted once.
    QTRY_COMPARE(
        first.replies().count(rmResultsTaken) + (oneConnection ? 0 : second.replies().count(rmResultsTaken)),
        2);
    QCOMPARE(QDir(m_results->path()).entryList(QDir::Files).size(), files);
    // The count line follows the files stored, not the number of replies.
    QVERIFY(m_window->findChild<QLabel *>(u"counts"_s)
                ->text()
                .contains(u"результаты записаны: %1 "_s.arg(files)));
}

void tst_URemTesting::resultIsFiledUnderTheAcceptedName_data()
{
    QTest::addColumn<QString>("inside");
    QTest::addColumn<QString>("status");
    QTest::newRow("someone else") << u"Петров П.П."_s
                                  << u"Успешное завершение (в результатах имя «Петров П.П.»)"_s;
    // An empty name inside the results is not a contradiction, so the status carries no note, and
    // the accepted name is still filled in.
    QTest::newRow("empty") << QString() << u"Успешное завершение"_s;
}

void tst_URemTesting::resultIsFiledUnderTheAcceptedName()
{
    QFETCH(QString, inside);
    QFETCH(QString, status);
    StudentSide &student = namedStudent(cp1251(u"Сидоров С.С."_s));
    TozmTest results;
    fillTest(results);
    results.setStudName(cp1251(inside));
    student.sendResults(results);
    QVERIFY(student.waitForReply(rmResultsTaken));
    QCOMPARE(cell(1, 1), status);
    // The file name leaves out the dots of both the name and the test: "Сидоров С.С." becomes
    // "Сидоров СС" and "Тест 1.2" becomes "Тест 12".
    QCOMPARE(QDir(m_results->path()).entryList(QDir::Files), QStringList { u"Сидоров СС-Тест 12.ozr"_s });
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(m_results->path() + u"/Сидоров СС-Тест 12.ozr"_s), rcOk);
    QCOMPARE(stored.StudName(), cp1251(u"Сидоров С.С."_s));
}

void tst_URemTesting::fullDiskKeepsTheResultsUntilThereIsRoom()
{
    const FullFileSystem disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.refusal()));
    QVERIFY(putResultsOn(disk));
    StudentSide &student = namedStudent("Full");
    QVERIFY(disk.fill());
    m_dialogs->answerMessage(Dialogs::Ok);
    TozmTest results;
    fillTest(results);
    student.sendResults(results, QByteArray(DeliveryIdSize, 'f'));
    QTRY_COMPARE(m_dialogs->messages().size(), 1);
    const QString text = m_dialogs->messages().constFirst().text;
    // Here the recovery copy fails as well, so the results exist only in the window's memory and
    // must be kept for another try.
    QVERIFY2(text.startsWith(u"Не могу записать результаты: нет места на устройстве\r"
                             u"Резервную копию результатов записать тоже не удалось."_s),
        qPrintable(text));
    QCOMPARE(cell(1, 1), u"Не могу записать результаты"_s);
    // The teacher's OK and the timer try again, in vain while the disk is full.
    m_window->CircledTickTimer();
    QVERIFY(student.roundTrip());
    QVERIFY(!student.replies().contains(rmResultsTaken));

    // Removing the filler makes room. The next tick then stores the results without the student
    // sending them again, and without a second box for the teacher.
    QVERIFY(QFile::remove(disk.filePath(u"filler"_s)));
    m_window->CircledTickTimer();
    QVERIFY(student.waitForReply(rmResultsTaken));
    QCOMPARE(cell(1, 1), u"Успешное завершение"_s);
    QVERIFY(QFile::exists(disk.filePath(u"results/Full-Тест 12.ozr"_s)));
    QCOMPARE(m_dialogs->messages().size(), 1);
}

void tst_URemTesting::resumedClaimNeverExceedsTheRecord()
{
    using namespace std::chrono;
    StudentSide &student = namedStudent("Student");
    student.sendCode(rmReady);
    QTRY_COMPARE(cell(1, 1), u"Готов к тестированию"_s);
    start(10);
    QVERIFY(student.waitForReply(rmStart));
    // The clock stands still unless moved by hand, so the time left can be checked exactly: 10
    // minutes less the 4 that have passed is 6.
    m_now += 4min;
    // The student program comes back claiming 18 hours left.
    student.socket().abort();
    QTRY_COMPARE(m_grid->cellText(0, 1), u"0"_s);
    StudentSide &again = namedStudent("Student");
    // The claim is 18 * 3600 = 64800 seconds. The student is shown as testing again, but the
    // deadline kept under the name outweighs the claim.
    again.send(makeReadyFrame(18 * 3600));
    QTRY_COMPARE(cell(1, 1), u"Идёт тестирование"_s);
    // The student is looked up by name because the new connection has no other link to the record
    // made before the break.
    const std::optional<int> id = m_window->session().findProgramStudent("Student");
    QVERIFY(id);
    QCOMPARE(m_window->session().timeLeft(*id), std::optional<milliseconds>(6min));
}

QTEST_MAIN(tst_URemTesting)
#include "tst_uremtesting.moc"
