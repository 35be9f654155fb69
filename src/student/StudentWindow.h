#pragma once

#include "StudentJournal.h"
#include "StudentSession.h"

#include <QRect>
#include <QWidget>

class JoinPage;
class QStackedWidget;
class StatusPage;
class TestPage;
struct StudentOptions;

// The student program's one window. It shows the screen that fits the session's stage: the first
// window (teacher's computer and name), the waiting screen, the test full screen and the last screen
// that says whether the teacher's computer has the results.
class StudentWindow : public QWidget
{
    Q_OBJECT

public:
    StudentWindow(StudentSession &session, StudentJournal journal, QWidget *parent = nullptr);

    // Offers to go on with a test that the journal holds; otherwise joins at once when the options
    // name the teacher's computer and the student, or shows the first window.
    void start(const StudentOptions &options);

    QStackedWidget *pages() const { return m_pages; }
    JoinPage *joinPage() const { return m_join; }
    StatusPage *waitingPage() const { return m_waiting; }
    TestPage *testPage() const { return m_test; }
    StatusPage *donePage() const { return m_done; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Where a journal that failed its check was moved is left in `keptAside`.
    bool resumeFromJournal(QString &keptAside);
    void join();
    void finishTest();
    void showStage();
    void showStatus();
    void showPage(QWidget *page);
    bool mayClose();

    StudentSession &m_session;
    StudentJournal m_journal;
    QStackedWidget *m_pages;
    JoinPage *m_join;
    StatusPage *m_waiting;
    TestPage *m_test;
    StatusPage *m_done;
    bool m_testShown = false; // the test page shows the test of this session
    QRect m_normalGeometry; // the window's place before the test took the whole screen
};
