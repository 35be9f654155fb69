/*
 * Drives the student's window with clicks, keys and scripted dialog answers, and checks what
 * reaches its pages, the journal on disk and a stub teacher reached through 127.0.0.1. Each test
 * gets a new session, teacher and user folder; the window is made later, because its options and
 * the state of the journal belong to the test. Tests about answering go through startAnswering,
 * which brings the window from joining to the question page. The session ticks by hand, so its
 * time moves when a test calls tick(), while replies from the teacher are awaited with the QTRY
 * macros. Dialog answers must be queued before the action that opens the dialog.
 */
#include "ClockFace.h"
#include "Cp1251.h"
#include "JoinPage.h"
#include "RemoteProtocol.h"
#include "ScriptedDialogs.h"
#include "StatusPage.h"
#include "StudentJournal.h"
#include "StudentOptions.h"
#include "StudentWindow.h"
#include "TeacherStub.h"
#include "TemporaryUserFolders.h"
#include "TestPage.h"
#include "UFrViewTest.h"
#include "UGenOzmel.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using Stage = StudentSession::Stage;

namespace {

// Gives each of the two questions a right variant at index 0 and a wrong one at index 1. This is
// the teacher's order; the student may see another. The same object is returned so that calls can
// be chained, as in fillSample(other).setTestName(...).
TozmTest &fillSample(TozmTest &test)
{
    // The test keeps its title as code page 1251 bytes, while the pages are compared with Unicode
    // text.
    test.setTestName("\xC3\xE5\xEE\xEC\xE5\xF2\xF0\xE8\xFF"); // Геометрия
    for (int q = 0; q < 2; ++q) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText("question " + QByteArray::number(q));
        quest.AddAnswer("right", 1);
        quest.AddAnswer("wrong", 0);
    }
    return test;
}

QByteArray sampleStream()
{
    TozmTest test;
    return TeacherStub::streamOf(fillSample(test));
}

} // namespace

class tst_StudentWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void wholeTestThroughTheWindow();
    void screenReaderChoiceReachesTheJournalAtOnce_data();
    void screenReaderChoiceReachesTheJournalAtOnce();
    void refusalAndDamageLeadBackToTheFirstWindow_data();
    void refusalAndDamageLeadBackToTheFirstWindow();
    void nameThatCannotGoOutIsShownFirst();
    void timeRunningOutTakesTheLastAnswer();
    void restartOffersToGoOn_data();
    void restartOffersToGoOn();
    void closingDuringTheTestAsks();
    void testStartsFullScreenOnTheFirstVariantWithNothingChosen();
    void alteredJournalIsReportedAndNotResumed();
    void changedTestIsToldOnTheScreen();

private:
    void makeWindow(const StudentOptions &options);
    void startAnswering(quint32 limit);

    // Declared in order of dependence: if cleanup() stops early, destruction in reverse order
    // still takes the window before the session it refers to, and the folders last.
    std::unique_ptr<TemporaryUserFolders> m_folders;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<TeacherStub> m_teacher;
    std::unique_ptr<StudentSession> m_session;
    std::unique_ptr<StudentWindow> m_window;
    // The session, the window and the tests each build their own StudentJournal on this path, so
    // they meet in the file and not in a shared object.
    QString journalPath() const { return m_folders->home() + u"/journal.dat"_s; }
};

// The folders come first because journalPath() asks them for the home directory. No window is made
// here, which lets a test put a journal in place before the window starts.
void tst_StudentWindow::init()
{
    m_folders = std::make_unique<TemporaryUserFolders>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_teacher = std::make_unique<TeacherStub>();
    m_teacher->setTest(sampleStream());
    m_session
        = std::make_unique<StudentSession>(StudentJournal(journalPath()), StudentSession::Ticking::Manual);
}

// The window goes before the session because it was built on a reference to it. A queued answer
// that no dialog asked for fails the test here, so a question that silently stops appearing is
// noticed.
void tst_StudentWindow::cleanup()
{
    m_window.reset();
    m_session.reset();
    m_teacher.reset();
    QVERIFY(m_dialogs->allAnswersUsed());
    m_dialogs.reset();
    m_folders.reset();
}

// Needs m_session to exist. Whatever start() asks or shows at once, such as the offer to go on
// with a saved test, has already happened when this returns, so callers can check it without
// waiting.
void tst_StudentWindow::makeWindow(const StudentOptions &options)
{
    m_window = std::make_unique<StudentWindow>(*m_session, StudentJournal(journalPath()));
    m_window->show();
    m_window->start(options);
}

// Joins as a student, waits for the test and has the teacher start it. The limit is in seconds,
// and 0 means no limit, in which case the clock is not shown.
void tst_StudentWindow::startAnswering(quint32 limit)
{
    StudentOptions options;
    options.server = u"127.0.0.1"_s;
    options.port = m_teacher->port();
    options.name = u"Петрова Анна"_s;
    makeWindow(options);
    QCOMPARE(m_window->pages()->currentWidget(), m_window->waitingPage());
    // The start frame must wait for this headline, which shows that the join is complete and the
    // test has arrived.
    QTRY_COMPARE(m_window->waitingPage()->headlineLabel()->text(), u"Ожидание начала тестирования"_s);
    QCOMPARE(m_window->waitingPage()->titleLabel()->text(), u"Геометрия"_s);
    m_teacher->sendToAll(TeacherStub::startFrame(limit));
    QTRY_COMPARE(m_window->pages()->currentWidget(), m_window->testPage());
}

// Follows one student from the start to the delivered results: one wrong answer, one question left
// open, then the finish button.
void tst_StudentWindow::wholeTestThroughTheWindow()
{
    startAnswering(120);
    TFrViewTest *viewer = m_window->testPage()->viewer();
    QVERIFY(viewer);
    QVERIFY(viewer->clockbox->isVisible());
    QCOMPARE(viewer->clockbox->shownSeconds(), quint16(120));
    m_session->tick();
    QCOMPARE(viewer->clockbox->shownSeconds(), quint16(119));

    // The first question shown is the first of the student's own order.
    const int wrong = viewer->test().GetQuest(0).GetAnswer(0) == "wrong" ? 0 : 1;
    QTest::mouseClick(viewer->variantRadios().at(wrong), Qt::LeftButton);
    QTRY_COMPARE(m_session->test().GetQuest(0).Chosen(), wrong);

    // Queued before the click, because the question is asked and answered while the click is still
    // being handled.
    m_dialogs->answerMessage(Dialogs::Yes);
    QTest::mouseClick(m_window->testPage()->finishButton(), Qt::LeftButton);
    QCOMPARE(m_dialogs->messages().value(0).text,
        u"Не на все вопросы теста были даны ответы\rВы действительно хотите завершить тест?"_s);
    // The page changes within the click, but the headline below needs the teacher's reply and is
    // therefore awaited.
    QCOMPARE(m_window->pages()->currentWidget(), m_window->donePage());
    QTRY_COMPARE(
        m_window->donePage()->headlineLabel()->text(), u"Результаты получены компьютером преподавателя"_s);
    QCOMPARE(
        m_window->donePage()->detailsLabel()->text(), u"Дано ответов: 1 из 2. Программу можно закрыть."_s);

    // Loads the bytes the teacher took as a test of its own. The chosen index must match the one
    // clicked, and the score is 0 because the only answer given was wrong. Had nothing been taken,
    // value(0) would give an empty array instead of failing on the index.
    QBuffer stream;
    stream.setData(m_teacher->takenResults().value(0));
    stream.open(QIODevice::ReadOnly);
    TozmTest results;
    QCOMPARE(results.LoadFromStream(stream), rcOk);
    QCOMPARE(results.GetQuest(0).Chosen(), wrong);
    QCOMPARE(results.Score(), 0);

    // The teacher's computer is remembered for the next run.
    m_window.reset();
    // The empty options name no server or port, so the values on the page must come from the
    // earlier run.
    makeWindow({});
    QCOMPARE(m_window->joinPage()->server(), u"127.0.0.1"_s);
    QCOMPARE(m_window->joinPage()->port(), m_teacher->port());
}

// Assistive software may use either action on a radio button, so both have to lead to a saved
// answer.
void tst_StudentWindow::screenReaderChoiceReachesTheJournalAtOnce_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("press") << QAccessibleActionInterface::pressAction();
    QTest::newRow("toggle") << QAccessibleActionInterface::toggleAction();
}

void tst_StudentWindow::screenReaderChoiceReachesTheJournalAtOnce()
{
    QFETCH(QString, action);
    startAnswering(0);
    QRadioButton *second = m_window->testPage()->viewer()->variantRadios().at(1);
    QAccessibleInterface *radio = QAccessible::queryAccessibleInterface(second);
    QVERIFY(radio && radio->actionInterface());
    // No click and no key follows the action.
    radio->actionInterface()->doAction(action);
    // Reads the file anew on each call, so QTRY_COMPARE polls what is really on disk. The value -2
    // means no readable journal or test, and stays distinct from -1, which means that nothing is
    // chosen.
    const auto journalChosen = [this] {
        const std::optional<JournalRecord> record = StudentJournal(journalPath()).read();
        const std::unique_ptr<TozmTest> test = record ? record->readTest() : nullptr;
        return test ? test->GetQuest(0).Chosen() : -2;
    };
    QTRY_COMPARE(journalChosen(), 1);
    QCOMPARE(m_session->test().GetQuest(0).Chosen(), 1);
}

void tst_StudentWindow::refusalAndDamageLeadBackToTheFirstWindow_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << true << u"Компьютер преподавателя не принял подключение"_s;
    QTest::newRow("damaged test") << false << u"Тест, полученный с компьютера преподавателя, повреждён"_s;
}

// Either the teacher refuses the name or it sends a test that lacks its last three bytes. Both
// must end on the join page with a message and with the name kept, so that Return alone is enough
// to try again.
void tst_StudentWindow::refusalAndDamageLeadBackToTheFirstWindow()
{
    QFETCH(bool, refuse);
    QFETCH(QString, message);
    m_teacher->setRefuseNames(refuse);
    // Cutting the end off makes the stream incomplete while its beginning stays as it was.
    if (!refuse)
        m_teacher->setTest(sampleStream().chopped(3));
    StudentOptions options;
    options.server = u"127.0.0.1"_s;
    options.port = m_teacher->port();
    options.name = u"Петрова Анна"_s;
    makeWindow(options);
    QTRY_COMPARE(m_window->pages()->currentWidget(), m_window->joinPage());
    QVERIFY2(m_window->joinPage()->messageLabel()->text().startsWith(message),
        qPrintable(m_window->joinPage()->messageLabel()->text()));
    QCOMPARE(m_window->joinPage()->nameEdit()->text(), u"Петрова Анна"_s);

    // Trying again is one key away.
    m_teacher->setRefuseNames(false);
    m_teacher->setTest(sampleStream());
    QTest::keyClick(m_window->joinPage()->nameEdit(), Qt::Key_Return);
    QTRY_COMPARE(m_window->waitingPage()->headlineLabel()->text(), u"Ожидание начала тестирования"_s);
    // The stacked widget hides a page that is not current, so isVisible() would be false here in
    // any case. isHidden() tells whether the label itself was hidden.
    QVERIFY(m_window->joinPage()->messageLabel()->isHidden());
}

// The Ω has no place in code page 1251. It is dropped from "Иванов Ω", which leaves "Иванов " with
// its space, and the student is asked to check the name before any joining starts.
void tst_StudentWindow::nameThatCannotGoOutIsShownFirst()
{
    StudentOptions options;
    options.server = u"127.0.0.1"_s;
    options.port = m_teacher->port();
    options.name = u"Иванов Ω"_s;
    makeWindow(options);
    QCOMPARE(m_window->pages()->currentWidget(), m_window->joinPage());
    QCOMPARE(m_window->joinPage()->nameEdit()->text(), u"Иванов "_s);
    QVERIFY(m_window->joinPage()->messageLabel()->text().contains(u"Проверьте"_s));
    QCOMPARE(m_session->stage(), Stage::Idle);
}

// With a limit of one second a single tick ends the test. No events are processed between the
// choice and the tick, so the answer has to be collected as the time runs out.
void tst_StudentWindow::timeRunningOutTakesTheLastAnswer()
{
    startAnswering(1);
    // A choice that no click or key of the window brought about is still taken when the time is up.
    m_window->testPage()->viewer()->variantRadios().at(1)->click();
    m_session->tick();
    QCOMPARE(m_window->pages()->currentWidget(), m_window->donePage());
    QCOMPARE(m_session->test().GetQuest(0).Chosen(), 1);
    QTRY_COMPARE(m_session->stage(), Stage::Finished);
    // Unlike the finish button, the end of the time asks nothing, even with a question still open.
    QVERIFY(m_dialogs->messages().isEmpty());
}

// The third column is the part of the question that holds the name. "Петрова" gets a full stop
// added, while "Альфа А.А." already ends in one and must not get a second.
void tst_StudentWindow::restartOffersToGoOn_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("asked");
    QTest::newRow("yes") << true << u"Петрова"_s << u"учащегося Петрова.\r"_s;
    QTest::newRow("no") << false << u"Петрова"_s << u"учащегося Петрова.\r"_s;
    // The initial's full stop ends the sentence too.
    QTest::newRow("initials") << true << u"Альфа А.А."_s << u"учащегося Альфа А.А.\r"_s;
}

// Writes the journal that an interrupted run would leave, then starts a window without options.
// One of two questions is answered and 75 seconds are left, so the offer must read "1 из 2" and
// "01:15".
void tst_StudentWindow::restartOffersToGoOn()
{
    QFETCH(bool, goOn);
    QFETCH(QString, name);
    QFETCH(QString, asked);
    TozmTest test;
    fillSample(test);
    // The converted name is dereferenced directly, so a new row needs a name that code page 1251
    // can hold.
    test.setStudName(*toCp1251(name));
    test.GetQuest(1).SetChosen(0);
    JournalRecord record;
    record.server = u"127.0.0.1"_s;
    record.port = m_teacher->port();
    record.name = test.StudName();
    record.totalSeconds = 600;
    record.secondsLeft = 75;
    record.test = TeacherStub::streamOf(test);
    QVERIFY(StudentJournal(journalPath()).write(record));

    m_dialogs->answerMessage(goOn ? Dialogs::Yes : Dialogs::No);
    makeWindow({});
    QCOMPARE(m_dialogs->messages().value(0).text,
        u"На этом компьютере остался незавершённый тест «Геометрия» "_s + asked
            + u"Дано ответов: 1 из "
              u"2. "
              u"Осталось времени: 01:15.\rПродолжить этот тест с сохранёнными ответами?"_s);
    // Declining removes the journal, so the same offer does not come up at the next start.
    if (!goOn) {
        QCOMPARE(m_window->pages()->currentWidget(), m_window->joinPage());
        QVERIFY(!QFile::exists(journalPath()));
        return;
    }
    // The question page appears at once, without waiting for the teacher. Joining again goes on
    // behind it, as the two codes at the end show: the name, then the ready message.
    QCOMPARE(m_window->pages()->currentWidget(), m_window->testPage());
    TFrViewTest *viewer = m_window->testPage()->viewer();
    QCOMPARE(viewer->test().GetQuest(1).Chosen(), 0);
    QCOMPARE(viewer->clockbox->shownSeconds(), quint16(75));
    QTRY_COMPARE(m_teacher->codes(0), (QList<qint32> { rmStudentName, rmReady }));
}

// The options are enough to join by themselves, yet the session must stay idle until the student
// has seen the message. The journal path is free afterwards, and the message gives the path of a
// file whose name continues with ".damaged-".
void tst_StudentWindow::alteredJournalIsReportedAndNotResumed()
{
    QFile journal(journalPath());
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.write("OZSJ and then anything");
    journal.close();
    StudentOptions options;
    options.server = u"127.0.0.1"_s;
    options.port = m_teacher->port();
    options.name = u"Smith"_s;
    makeWindow(options);
    QCOMPARE(m_window->pages()->currentWidget(), m_window->joinPage());
    QCOMPARE(m_session->stage(), Stage::Idle);
    const QString message = m_window->joinPage()->messageLabel()->text();
    QVERIFY2(message.contains(u"повреждены или изменены"_s), qPrintable(message));
    QVERIFY(message.contains(QDir::toNativeSeparators(journalPath() + u".damaged-"_s)));
    QVERIFY(!QFile::exists(journalPath()));
}

// The questions are the same as before and only the title differs. The new test is set before the
// connections are dropped, so the student meets it on returning.
void tst_StudentWindow::changedTestIsToldOnTheScreen()
{
    startAnswering(0);
    TozmTest other;
    fillSample(other).setTestName("\xC0\xEB\xE3\xE5\xE1\xF0\xE0"); // Алгебра
    m_teacher->setTest(TeacherStub::streamOf(other));
    m_teacher->dropAll();
    // Ticks move the session towards reconnecting, and the 20 ms waits let the network events
    // through. After 100 rounds, about two seconds, the loop gives up and the checks below fail.
    for (int i = 0; i < 100 && m_window->waitingPage()->titleLabel()->text() != u"Алгебра"_s; ++i) {
        m_session->tick();
        QTest::qWait(20);
    }
    QCOMPARE(m_window->pages()->currentWidget(), m_window->waitingPage());
    QCOMPARE(m_window->waitingPage()->titleLabel()->text(), u"Алгебра"_s);
    QCOMPARE(m_window->waitingPage()->noteLabel()->text(),
        u"Преподаватель сменил тест. Ответы на прежний тест получены его компьютером."_s);
    QCOMPARE(m_teacher->takenResults().size(), 1);
}

void tst_StudentWindow::closingDuringTheTestAsks()
{
    startAnswering(0);
    QVERIFY(!m_window->testPage()->viewer()->clockbox->isVisible());
    m_dialogs->answerMessage(Dialogs::No);
    // close() returns false when the window refuses to close, so the answer No must leave the
    // stage as it was.
    QVERIFY(!m_window->close());
    QCOMPARE(m_session->stage(), Stage::Answering);

    m_dialogs->answerMessage(Dialogs::Yes);
    QVERIFY(m_window->close());
    // Index 2 follows the name and ready codes sent on joining.
    QTRY_COMPARE(m_teacher->codes(0).value(2), rmLeaving);
    // The journal stays, so the test can be taken up again.
    QVERIFY(StudentJournal(journalPath()).read());
}

// Focus can be checked only in an active window, hence the activation and the wait for it.
void tst_StudentWindow::testStartsFullScreenOnTheFirstVariantWithNothingChosen()
{
    startAnswering(0);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(m_window->isFullScreen());
    TFrViewTest *viewer = m_window->testPage()->viewer();
    QRadioButton *first = viewer->variantRadios().at(0);
    QCOMPARE(QApplication::focusWidget(), first);

    // A key held down from the waiting screen repeats into the page and answers nothing.
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), true);
    // The last constructor argument marks the key as auto-repeated. An ordinary Down in a group of
    // radio buttons would move on and choose the next one. Events are processed afterwards so that
    // a delayed reaction would show up too.
    QApplication::sendEvent(first, &repeated);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), first);
    QCOMPARE(m_session->test().GetQuest(0).Chosen(), -1);

    QTest::keyClick(first, Qt::Key_Space);
    QTRY_COMPARE(m_session->test().GetQuest(0).Chosen(), 0);

    // The question keys work from the finish button too.
    m_window->testPage()->finishButton()->setFocus();
    QTest::keyClick(m_window->testPage()->finishButton(), Qt::Key_PageDown);
    QCOMPARE(viewer->CurrentIndex(), 1);
}

// The class with Q_OBJECT is defined in this .cpp, so the generated moc code has to be included
// after it.
QTEST_MAIN(tst_StudentWindow)
#include "tst_studentwindow.moc"
