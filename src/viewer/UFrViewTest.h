#pragma once

#include "FontSettings.h"
#include "UGenOzmel.h"

#include <QEvent>
#include <QList>
#include <QWidget>

class ClockFace;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTimer;
class QToolButton;

// How the viewer shows a test: the correct variants marked, a student answering, or a stored
// result with the student's answers and the grade.
enum TViewMode : quint8 { vmView = 0, vmTesting = 1, vmResults = 2 };

// The time-is-up notice: a custom event posted to the viewer's parent widget when the countdown
// reaches zero. The parent handles it in event() or customEvent().
inline constexpr QEvent::Type WM_TESTTIMEUP = QEvent::Type(0x4280);

// The viewer frame: a test one question at a time, with its name, the question text and picture,
// the variants as radio buttons with labels, navigation and a status line, and a countdown clock
// when a time limit is set.
//
// Use: construct it with the mode and the time limit (the countdown starts at once when the limit
// is not 0), make it fill its window, then setTest(). In vmTesting a choice is recorded in test()
// as it is made, and chosenChanged() says so. When the countdown reaches zero the clock stops, the answers
// stay as they are from then on, and WM_TESTTIMEUP is posted to the parent widget. The viewer font is read at
// construction and stored at destruction.
class TFrViewTest : public QWidget
{
    Q_OBJECT

public:
    TFrViewTest(TViewMode mode, quint16 timeLimit, QWidget *parent = nullptr);
    ~TFrViewTest() override;

    // Copies the test and shows its first question; a test without questions shows nothing.
    void SetTest(const TozmTest &test);
    // The frame's own copy of the test, holding the answers given so far.
    const TozmTest &test() const { return Test; }
    TozmTest &test() { return Test; }
    TViewMode mode() const { return Mode; }

    // Gives the focus to the chosen variant of the question on show, or to its first variant. A
    // screen reader hears `lead` before the question, such as that the test has begun.
    void focusVariants(const QString &lead = {});
    // Shows question i (from 0); GoToQuestion clamps i into range first.
    void ShowQuestion(int i);
    void GoToQuestion(int i);
    // The question on show, from 0; -1 while no test is shown.
    int CurrentIndex() const;

    quint16 totalSeconds() const { return TotalSeconds; }
    quint16 secondsLeft() const { return SecondsLeft; }
    // Stops the countdown; the seconds left keep their value.
    void StopClock();
    // One second of the countdown. Driven by TimerTick; tests call it to stand in for a second.
    void TimerTickTimer();

    QWidget *const Panel6;
    QLabel *const LabelTN;
    ClockFace *const clockbox;
    QLabel *const LStudName;
    QWidget *const Panel2;
    QSplitter *const Splitter1; // holds the question text and the picture pane
    QPlainTextEdit *const Memo1;
    QLabel *const Panel3; // the picture pane; its text says when there is no picture
    QLabel *const Img;
    QScrollArea *const ScrollBox1;
    QLabel *const Label1;
    QWidget *const Panel1; // the navigation bar
    QSpinBox *const NumQuestEdit;
    QLabel *const Panel5; // "вопрос № i из n"
    QLabel *const Panel4; // the status line
    QAction *const Ac_first;
    QAction *const Ac_Prior;
    QAction *const Ac_Next;
    QAction *const Ac_Last;
    QAction *const Ac_Font;
    QAction *const m_timeAction; // Ctrl+T: a screen reader is told the time left
    QToolButton *const SpeedButton1;
    QToolButton *const SpeedButton2;
    QToolButton *const SpeedButton3;
    QToolButton *const SpeedButton4;
    QMenu *const PopupMenu1;
    QTimer *const TimerTick;

    // The actions with keys, for the window that holds the frame to add: their keys then work
    // wherever the window's focus is.
    QList<QAction *> keyActions() const { return { Ac_Prior, Ac_Next, m_timeAction }; }

    // One per variant of the question on show, in variant order.
    const QList<QRadioButton *> &variantRadios() const { return VariantRadios; }
    const QList<QLabel *> &variantLabels() const { return VariantLabels; }

Q_SIGNALS:
    // In vmTesting: the student chose `variant` for question `question` (both from 0), by a click,
    // a key or a screen reader's action.
    void chosenChanged(int question, qint32 variant);
    // Question `question` (from 0) is now on show.
    void questionShown(int question);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createLayout();
    void createActions();
    void ClearVariants();
    void createVariants(const TQuest &quest);
    void layoutVariants();
    void showVariants();
    void focusVariant();
    void markVariants(const TQuest &quest);
    void variantFocusChanged(int variant, bool focused);
    // The arrows: the focus goes `step` variants on, and the answer stays.
    void moveVariantFocus(int from, int step);
    void scrollToFocusedVariant();
    // A variant's radio and label with the room for the focus mark, in the scrolled area.
    QRect variantRect(int variant) const;
    void paintFocusMark();
    // The status line of the mode, kept so that moving between questions need not total the test.
    void updateStatus();
    void AcListUpdate();
    void Ac_firstExecute();
    void Ac_PriorExecute();
    void Ac_NextExecute();
    void Ac_LastExecute();
    void AnswerClick(int variant);
    void ReadOnlyClick();
    void FitPicture();
    void Ac_FontExecute();
    void applyViewerFont();

    TozmTest Test;
    const TViewMode Mode;
    QList<QRadioButton *> VariantRadios;
    QList<QLabel *> VariantLabels;
    QWidget *m_variantArea; // the scrolled contents of ScrollBox1
    QString m_status; // by updateStatus()
    int m_focusedVariant = -1;
    QString m_plainDescription; // the focused variant's own accessible description
    QString m_questionLead; // heard before the question, once, by focusVariants()
    bool m_questionHeard = true; // false until a variant of the question just shown takes the focus
    bool m_freshKeyPressed = false; // a key was pressed down on a variant, not only repeated into it
    FontPreference m_viewerFont; // of Memo1 and ScrollBox1, stored when the frame goes
    const quint16 TotalSeconds;
    quint16 SecondsLeft;
};
