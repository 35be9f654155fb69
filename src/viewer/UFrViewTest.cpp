/*
 * Runs the viewer: which question is on show, the status text, the font and the countdown.
 * SetTest() copies a test and ShowQuestion() builds one question from it; the navigation commands
 * reach that through GoToQuestion(), and a new font goes through it too. The number in
 * NumQuestEdit is the one record of the current question, so it must be set before anything that
 * calls CurrentIndex(). Each timer tick takes a second off SecondsLeft, and the tick that reaches
 * zero posts the notice to the parent.
 */
#include "UFrViewTest.h"

#include "ClockFace.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "Grading.h"
#include "PictureFit.h"
#include "UFrViewTestShared.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

const QString viewerFontPrefix = u"fv_"_s;

QLabel *loweredPanel(const QString &name, int width, QWidget *parent)
{
    auto *panel = new QLabel(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(width);
    panel->setAlignment(Qt::AlignCenter);
    return panel;
}

} // namespace

// Members are built in the header's order, and each parent must come before its children: Panel2,
// then Splitter1, then Memo1 and Panel3, then Img. Label1 and m_variantArea get their parents in
// createLayout(). Without a limit SecondsLeft starts at 1, so that it does not read as a countdown
// that has run out.
TFrViewTest::TFrViewTest(TViewMode mode, quint16 timeLimit, QWidget *parent)
    : QWidget(parent),
      Panel6(new QWidget(this)),
      LabelTN(new QLabel(Panel6)),
      clockbox(new ClockFace(ClockFace::WithoutLimit::FrameOnly, Panel6)),
      LStudName(new QLabel(this)),
      Panel2(new QWidget(this)),
      Splitter1(new QSplitter(Qt::Horizontal, Panel2)),
      Memo1(new QPlainTextEdit(Splitter1)),
      Panel3(loweredPanel(u"Panel3"_s, 180, Splitter1)),
      Img(new QLabel(Panel3)),
      ScrollBox1(new QScrollArea(this)),
      Label1(new QLabel(u"варианты ответов:"_s)),
      Panel1(new QWidget(this)),
      NumQuestEdit(new QSpinBox(Panel1)),
      Panel5(loweredPanel(u"Panel5"_s, 136, Panel1)),
      Panel4(loweredPanel(u"Panel4"_s, 287, Panel1)),
      Ac_first(new QAction(u"К первому вопросу"_s, this)),
      Ac_Prior(new QAction(u"К предыдущему вопросу"_s, this)),
      Ac_Next(new QAction(u"К следующему вопросу"_s, this)),
      Ac_Last(new QAction(u"К последнему вопросу"_s, this)),
      Ac_Font(new QAction(u"Выбор шрифта"_s, this)),
      m_timeAction(new QAction(u"Сколько времени осталось"_s, this)),
      SpeedButton1(new QToolButton(Panel1)),
      SpeedButton2(new QToolButton(Panel1)),
      SpeedButton3(new QToolButton(Panel1)),
      SpeedButton4(new QToolButton(Panel1)),
      PopupMenu1(new QMenu(this)),
      TimerTick(new QTimer(this)),
      Mode(mode),
      m_variantArea(new QWidget),
      TotalSeconds(timeLimit),
      SecondsLeft(timeLimit == 0 ? 1 : timeLimit)
{
    setObjectName(u"FrViewTest"_s);
    createActions();
    createLayout();

    m_viewerFont = LoadFontSettings(viewerFontPrefix);
    applyViewerFont();

    TimerTick->setObjectName(u"TimerTick"_s);
    TimerTick->setInterval(1000);
    TimerTick->setTimerType(Qt::PreciseTimer);
    connect(TimerTick, &QTimer::timeout, this, [this] { guarded(this, [this] { TimerTickTimer(); }); });
    clockbox->setTime(TotalSeconds, SecondsLeft);
    clockbox->setVisible(TotalSeconds != 0);
    if (TotalSeconds != 0)
        TimerTick->start();

    NumQuestEdit->setEnabled(false);
    AcListUpdate();
}

TFrViewTest::~TFrViewTest()
{
    // A font that cannot be stored is only a preference lost; the frame goes all the same.
    SaveFontSettings(viewerFontPrefix, m_viewerFont);
    ClearVariants();
}

// Label1 is in no layout and has to be sized by hand; layoutVariants() starts the variants below
// its height. Variants already on show are not placed again here, so Ac_FontExecute() calls
// ShowQuestion() afterwards.
void TFrViewTest::applyViewerFont()
{
    applyFontPreference(*Memo1, m_viewerFont);
    applyFontPreference(*ScrollBox1, m_viewerFont);
    Label1->adjustSize();
}

void TFrViewTest::SetTest(const TozmTest &test)
{
    Test.Assign(test);
    updateStatus();
    if (Test.QuestCount() == 0) {
        NumQuestEdit->setEnabled(false);
        AcListUpdate();
        return;
    }
    // setValue() clamps to the range: left at the initial 1 to 1, the number would stay 1 and
    // CurrentIndex() 0 whichever question was shown.
    NumQuestEdit->setRange(1, Test.QuestCount());
    ShowQuestion(0);
    NumQuestEdit->setEnabled(true);
}

int TFrViewTest::CurrentIndex() const
{
    return NumQuestEdit->value() - 1;
}

// With 10 questions, -1 becomes 0 and 10 becomes 9. Needs at least one question, since
// std::clamp() requires the lower bound not to exceed the upper.
void TFrViewTest::GoToQuestion(int i)
{
    ShowQuestion(std::clamp(i, 0, Test.QuestCount() - 1));
}

void TFrViewTest::ShowQuestion(int i)
{
    const TQuest &quest = Test.GetQuest(i);
    LabelTN->setText(fromCp1251(Test.TestName()));

    const bool hasPicture = !quest.Picture().isEmpty();
    Panel3->setVisible(hasPicture);
    Img->setPixmap(hasPicture ? QPixmap::fromImage(quest.Picture().toImage()) : QPixmap());
    if (hasPicture)
        FitPicture();

    Memo1->setPlainText(fromCp1251(quest.Text()));
    // Set before the variants are made: markVariants() checks the chosen radio, and while testing
    // its toggled handler compares it with the answer stored at CurrentIndex(). With the old
    // number still there, this question's answer could be recorded for the previous one.
    NumQuestEdit->setValue(i + 1);
    Panel5->setText(u"вопрос №%1 из %2"_s.arg(i + 1).arg(Test.QuestCount()));

    // The old variants go and the new ones come in one repaint.
    m_variantArea->setUpdatesEnabled(false);
    // A variant that has the focus takes it along when it goes, and the keys of the frame would
    // then reach nothing: the focus moves on to the new question's variants instead.
    const bool variantHadFocus = m_variantArea->isAncestorOf(QApplication::focusWidget());
    if (variantHadFocus)
        Memo1->setFocus();
    ClearVariants();
    if (quest.AnswerCount() > 0) {
        createVariants(quest);
        // Marked first: the marks change the labels' font, which the layout measures.
        markVariants(quest);
        layoutVariants();
        showVariants();
        // Every question opens at its top, whatever the last one was scrolled to.
        ScrollBox1->verticalScrollBar()->setValue(0);
        // A screen reader reads the variant that takes the focus first; it is told the question
        // too, the first question of a run as well as the ones moved to.
        m_questionHeard = false;
        // Comes after marking and layout, as focusVariant() picks the checked radio and scrolling
        // to it needs its final place. This can move the view down from the top again.
        if (variantHadFocus)
            focusVariant();
    }
    m_variantArea->setUpdatesEnabled(true);
    AcListUpdate();
    Q_EMIT questionShown(i);
}

// Makes only m_status; markVariants() and AnswerClick() write it to Panel4. A changed answer needs
// this call first, or the count shown stays behind.
void TFrViewTest::updateStatus()
{
    switch (Mode) {
    case vmView:
        m_status = u"Просмотр чистого теста"_s;
        break;
    case vmTesting:
        m_status = u"Число вопросов, на которые дан ответ:%1"_s.arg(Test.AnsweredCount());
        break;
    case vmResults:
        m_status = u"Набрано %1 баллов из %2 возможных;  Оценка: %3"_s.arg(Test.Score())
                       .arg(Test.MaxScore())
                       .arg(statusLineGrade(Test.Score(), Test.MaxScore()));
        break;
    }
}

// With 3 questions last is 2: index 0 allows only the forward moves, 1 allows all four and 2 only
// the backward ones. A single question allows none.
void TFrViewTest::AcListUpdate()
{
    const int current = CurrentIndex();
    const int last = Test.QuestCount() - 1;
    Ac_first->setEnabled(current > 0);
    Ac_Prior->setEnabled(current > 0);
    Ac_Next->setEnabled(current < last);
    Ac_Last->setEnabled(current < last);
}

void TFrViewTest::Ac_firstExecute()
{
    GoToQuestion(0);
}

void TFrViewTest::Ac_PriorExecute()
{
    GoToQuestion(CurrentIndex() - 1);
}

void TFrViewTest::Ac_NextExecute()
{
    GoToQuestion(CurrentIndex() + 1);
}

void TFrViewTest::Ac_LastExecute()
{
    GoToQuestion(Test.QuestCount() - 1);
}

void TFrViewTest::FitPicture()
{
    const QPixmap picture = Img->pixmap();
    // Can be null with Panel3 on show, when the stored picture yields no image; the panel's text
    // then says so.
    if (picture.isNull()) {
        Panel3->setText(u"Изображения нет"_s);
        return;
    }
    Panel3->clear();
    Img->setGeometry(fitPicture(picture.size(), Panel3->size()));
}

void TFrViewTest::Ac_FontExecute()
{
    const std::optional<QFont> chosen = Dialogs::provider().font(this, Memo1->font());
    if (!chosen)
        return;
    m_viewerFont.font = *chosen;
    applyViewerFont();
    // The variants keep the places measured with the old font, so the question is built again;
    // questionShown() goes out once more for the same index.
    if (Test.QuestCount() > 0)
        ShowQuestion(CurrentIndex());
}

void TFrViewTest::StopClock()
{
    TimerTick->stop();
}

void TFrViewTest::TimerTickTimer()
{
    // Another tick at zero would wrap the unsigned count to 65535 and open the answers again.
    if (SecondsLeft == 0)
        return;
    --SecondsLeft;
    clockbox->setTime(TotalSeconds, SecondsLeft);
    if (SecondsLeft == 0) {
        StopClock();
        // Posted, not sent, so the parent handles it after this tick has returned. SecondsLeft is
        // already 0, and AnswerClick() refuses changes in the meantime.
        if (parentWidget())
            QCoreApplication::postEvent(parentWidget(), new QEvent(WM_TESTTIMEUP));
    }
}
