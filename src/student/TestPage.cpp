#include "TestPage.h"

#include "ClockFace.h"
#include "StudentSession.h"
#include "UFrViewTest.h"
#include "UGenOzmel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TestPage::TestPage(StudentSession &session, QWidget *parent)
    : QWidget(parent),
      m_session(session),
      m_note(new QLabel(this)),
      m_finish(new QPushButton(u"&Завершить тест"_s, this))
{
    m_note->setObjectName(u"noteLabel"_s);
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setStyleSheet(u"color: #b00000"_s);
    m_finish->setObjectName(u"finishButton"_s);
    m_finish->setToolTip(u"Завершить тест и отправить ответы преподавателю"_s);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 8);
    bar->addWidget(m_note, 1);
    bar->addWidget(m_finish);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addLayout(bar);

    connect(m_finish, &QPushButton::clicked, this, &TestPage::finishRequested);
}

void TestPage::showTest()
{
    delete m_viewer;
    // The session keeps the count, so the frame runs no countdown of its own; its clock shows the
    // session's time.
    m_viewer = new TFrViewTest(vmTesting, 0, this);
    m_viewer->setObjectName(u"FrViewTest"_s);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_viewer, 1);
    m_viewer->SetTest(m_session.test());
    connect(m_viewer, &TFrViewTest::chosenChanged, this,
        [this](int question, qint32 variant) { m_session.setChosen(question, variant); });
    // The question's keys work from the finish button too.
    addActions(m_viewer->keyActions());
    showTime();
    // Space answers at once; a key held down from the page before does not (the frame ignores it).
    m_viewer->focusVariants(u"Тестирование началось"_s);
}

void TestPage::showTime()
{
    if (!m_viewer)
        return;
    m_viewer->clockbox->setVisible(m_session.totalSeconds() > 0);
    m_viewer->clockbox->setTime(m_session.totalSeconds(), m_session.secondsLeft());
}

void TestPage::setNote(const QString &note)
{
    m_note->setText(note);
}
