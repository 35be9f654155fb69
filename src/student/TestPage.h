#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class StudentSession;
class TFrViewTest;

// The test itself: the viewer frame in its testing mode over the session's test, its clock showing
// the session's count when there is a limit, a note about the connection and the button that ends
// the test. Every answer the student gives in the frame goes to the session as it is given.
class TestPage : public QWidget
{
    Q_OBJECT

public:
    explicit TestPage(StudentSession &session, QWidget *parent = nullptr);

    // Shows the session's test afresh, with the answers it holds.
    void showTest();
    void showTime();
    void setNote(const QString &note);

    TFrViewTest *viewer() const { return m_viewer; }
    QPushButton *finishButton() const { return m_finish; }
    QLabel *noteLabel() const { return m_note; }

Q_SIGNALS:
    void finishRequested();

private:
    StudentSession &m_session;
    TFrViewTest *m_viewer = nullptr;
    QLabel *m_note;
    QPushButton *m_finish;
};
