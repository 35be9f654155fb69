/*
 * Shows one of four pages according to the stage of the StudentSession and passes the student's
 * actions back to it. Requests from the pages lead to join(), finish() and leave(); the session
 * answers with signals, and showStage() and showStatus() then read its current state afresh
 * instead of keeping a copy. start() belongs after construction: it offers an unfinished test from
 * the journal first and turns to the command line only when nothing is resumed. Closing the window
 * goes through mayClose() and ends the session's connection.
 */
#include "StudentWindow.h"

#include "ClockFace.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "JoinPage.h"
#include "Limits.h"
#include "SessionTexts.h"
#include "StatusPage.h"
#include "StudentOptions.h"
#include "StudentSettings.h"
#include "TestPage.h"
#include "UGenOzmel.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString WindowTitle = u"Ozmel: тестирование"_s;

QString answeredText(const TozmTest &test)
{
    return u"Дано ответов: %1 из %2."_s.arg(test.AnsweredCount()).arg(test.QuestCount());
}

} // namespace

StudentWindow::StudentWindow(StudentSession &session, StudentJournal journal, QWidget *parent)
    : QWidget(parent),
      m_session(session),
      m_journal(std::move(journal)),
      m_pages(new QStackedWidget(this)),
      m_join(new JoinPage(m_pages)),
      m_waiting(new StatusPage(u"&Отключиться"_s, m_pages)),
      m_test(new TestPage(session, m_pages)),
      m_done(new StatusPage(u"&Закрыть"_s, m_pages))
{
    setWindowTitle(WindowTitle);
    setMinimumSize(640, 560);
    m_join->setObjectName(u"joinPage"_s);
    m_waiting->setObjectName(u"waitingPage"_s);
    m_test->setObjectName(u"testPage"_s);
    m_done->setObjectName(u"donePage"_s);
    for (QWidget *page : std::initializer_list<QWidget *> { m_join, m_waiting, m_test, m_done })
        m_pages->addWidget(page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    const StudentSettings settings;
    m_join->setServer(settings.server(), settings.port());

    connect(m_join, &JoinPage::joinRequested, this, &StudentWindow::join);
    // Leaving needs no question here, since no answers exist before the start; the Idle stage that
    // follows brings the join page back.
    connect(m_waiting, &StatusPage::buttonClicked, &m_session, &StudentSession::leave);
    connect(m_test, &TestPage::finishRequested, this, &StudentWindow::finishTest);
    connect(m_done, &StatusPage::buttonClicked, this, &QWidget::close);
    connect(&m_session, &StudentSession::stageChanged, this, &StudentWindow::showStage);
    connect(&m_session, &StudentSession::statusChanged, this, &StudentWindow::showStatus);
    connect(&m_session, &StudentSession::secondsLeftChanged, m_test, &TestPage::showTime);
    // The session signals only changes, so the page for its present stage has to be chosen once by
    // hand.
    showStage();
}

void StudentWindow::start(const StudentOptions &options)
{
    // setServer() takes address and port together, so each option is applied with the other value
    // read back from the page; a port given alone keeps the remembered address.
    if (options.port)
        m_join->setServer(m_join->server(), *options.port);
    if (!options.server.isEmpty())
        m_join->setServer(options.server, m_join->port());
    if (!options.name.isEmpty())
        m_join->setName(options.name);
    QString journalKeptAside;
    // A resumed test connects to the server and under the name in its record, whatever the command
    // line says.
    if (resumeFromJournal(journalKeptAside))
        return;
    // The name is read back from the page and compared with the option in code page 1251; a
    // difference means the page did not keep it as given, and joining by itself is then held back
    // below.
    const bool nameKept = m_join->name() == toCp1251(options.name);
    if (!nameKept) {
        m_join->setMessage(u"Имя из командной строки содержит знаки, которые нельзя передать на компьютер "
                           u"преподавателя, или длиннее %1 знаков. Проверьте его."_s.arg(MaxNameCharacters));
    }
    // The student reads why the test cannot be continued before joining again.
    if (!journalKeptAside.isEmpty()) {
        m_join->setMessage(
            u"Сохранённые ответы незавершённого теста на этом компьютере повреждены или изменены, "
            u"поэтому тест нельзя продолжить. Они отложены в файл «%1»: покажите его "
            u"преподавателю."_s.arg(QDir::toNativeSeparators(journalKeptAside)));
        return;
    }
    if (!options.server.isEmpty() && !options.name.isEmpty() && nameKept)
        join();
}

bool StudentWindow::resumeFromJournal(QString &keptAside)
{
    const std::optional<JournalRecord> record = m_journal.read(&keptAside);
    if (!record)
        return false;
    // Read here for the question's text and to drop a journal whose test cannot be read; resume()
    // reads the test from the record again for itself.
    const std::unique_ptr<TozmTest> test = record->readTest();
    if (!test) {
        m_journal.remove();
        return false;
    }
    // Only a test still being answered needs the student's consent. A record in the Delivering
    // stage holds final answers, which are sent without asking.
    if (record->stage == JournalRecord::Stage::Answering) {
        const QString name = fromCp1251(record->name);
        // A name that ends in an initial has its full stop already.
        QString text = u"На этом компьютере остался незавершённый тест «%1» учащегося %2\r%3"_s.arg(
            fromCp1251(test->TestName()), name.endsWith(u'.') ? name : name + u'.', answeredText(*test));
        // A total of 0 means a test without a limit, whose secondsLeft says nothing to the
        // student.
        if (record->totalSeconds > 0)
            text += u" Осталось времени: %1."_s.arg(ClockFace::timeText(record->secondsLeft));
        text += u"\rПродолжить этот тест с сохранёнными ответами?"_s;
        const Dialogs::Button answer = Dialogs::ask(this,
            { u"Подтверждение"_s, text, Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::Yes });
        // Any reply but Yes discards the saved answers, and start() goes on as if there had been
        // no journal.
        if (answer != Dialogs::Yes) {
            m_journal.remove();
            return false;
        }
    }
    return m_session.resume(*record);
}

void StudentWindow::join()
{
    // Stored before the attempt, so the address is remembered even if the connection fails.
    StudentSettings().writeServer(m_join->server(), m_join->port());
    m_join->setMessage({});
    m_session.join(m_join->server(), m_join->port(), m_join->name());
}

void StudentWindow::finishTest()
{
    const TozmTest &test = m_session.test();
    if (test.AnsweredCount() < test.QuestCount()) {
        const Dialogs::Button answer = Dialogs::ask(this,
            { u"Подтверждение"_s,
                u"Не на все вопросы теста были даны ответы\rВы действительно хотите завершить тест?"_s,
                Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No });
        if (answer != Dialogs::Yes)
            return;
    }
    // The time may run out while the question is open; the session has then left Answering, and
    // finish() does nothing.
    m_session.finish();
}

void StudentWindow::showStage()
{
    using Stage = StudentSession::Stage;
    const Stage stage = m_session.stage();
    switch (stage) {
    case Stage::Idle:
    case Stage::Refused:
    case Stage::Failed:
        // Cleared on every way back to joining or waiting, so that the next test, even one taken
        // in the same run after a delivery, is laid out anew by showTest().
        m_testShown = false;
        m_join->setMessage(returnReason(m_session));
        showPage(m_join);
        m_join->nameEdit()->setFocus();
        break;
    case Stage::Joining:
    case Stage::Ready:
        m_testShown = false;
        // While joining, the session holds only an empty test, so there is no name to show yet.
        m_waiting->setTitle(stage == Stage::Ready ? fromCp1251(m_session.test().TestName()) : QString());
        showPage(m_waiting);
        break;
    case Stage::Answering:
        if (!m_testShown) {
            m_test->showTest();
            m_testShown = true;
        }
        showPage(m_test);
        break;
    case Stage::Delivering:
    case Stage::Finished:
        m_done->setTitle(fromCp1251(m_session.test().TestName()));
        m_done->setHeadline(stage == Stage::Finished
                ? u"Результаты получены компьютером преподавателя"_s
                : u"Результаты отправляются на компьютер преподавателя…"_s);
        m_done->setDetails(stage == Stage::Finished
                ? answeredText(m_session.test()) + u" Программу можно закрыть."_s
                : answeredText(m_session.test())
                    + u" Не закрывайте программу, пока результаты не будут получены: они сохранены на этом "
                      u"компьютере и будут отправлены, как только появится связь."_s);
        showPage(m_done);
        break;
    }
    // Some stage changes, such as the start of answering, come without statusChanged, so the notes
    // are refreshed here as well.
    showStatus();
}

void StudentWindow::showStatus()
{
    const QString note = connectionNote(m_session);
    m_waiting->setHeadline(waitingText(m_session));
    m_waiting->setNote(note);
    m_test->setNote(note);
    // Once the results are taken the session no longer reconnects, and a lost link does not
    // concern the student.
    m_done->setNote(m_session.stage() == StudentSession::Stage::Finished ? QString() : note);
}

void StudentWindow::showPage(QWidget *page)
{
    m_pages->setCurrentWidget(page);
    const bool testing = page == m_test;
    setWindowTitle(
        testing ? u"Тестирование - %1"_s.arg(fromCp1251(m_session.test().TestName())) : WindowTitle);
    // The geometry is saved only on entering full screen; saving it again while the test is shown
    // would overwrite it with the screen's own size.
    if (testing && !isFullScreen()) {
        // The window covers the screen also where no window manager makes it full screen.
        m_normalGeometry = geometry();
        setGeometry(screen()->geometry());
        showFullScreen();
    } else if (!testing && isFullScreen()) {
        showNormal();
        // The window was stretched to the screen before going full screen, so showNormal() alone
        // would not bring back its earlier size.
        setGeometry(m_normalGeometry);
    }
}

void StudentWindow::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // leave() may wait up to a second for the goodbye to go out. It keeps the journal, which is
    // what makes the promises in mayClose() true.
    m_session.leave();
    event->accept();
}

bool StudentWindow::mayClose()
{
    QString text;
    switch (m_session.stage()) {
    case StudentSession::Stage::Answering:
        text = u"Тест ещё не завершён.\rОтветы сохранены на этом компьютере, и при следующем запуске "
               u"программы "
               u"тест можно будет продолжить.\rЗакрыть программу?"_s;
        break;
    case StudentSession::Stage::Delivering:
        text = u"Результаты ещё не получены компьютером преподавателя.\rОни сохранены на этом компьютере и "
               u"будут отправлены при следующем запуске программы.\rЗакрыть программу?"_s;
        break;
    default:
        // In the other stages the session has no unfinished answers to lose: its journal is
        // written when answering starts and removed when the results are taken.
        return true;
    }
    return Dialogs::ask(this,
               { u"Подтверждение"_s, text, Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No })
        == Dialogs::Yes;
}
