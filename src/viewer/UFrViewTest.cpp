#include "UFrViewTest.h"

#include "ClockFace.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "Grading.h"
#include "PictureFit.h"
#include "ViewerLayout.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString viewerFontPrefix = u"fv_"_s;
constexpr int radioLeft = 5;
constexpr int radioWidth = 16;
constexpr int labelLeft = radioLeft + radioWidth + 2;
constexpr int labelRightMargin = 4;
// Room kept clear around a variant so that the focus mark and the scrolled-to variant show whole.
constexpr int focusMarkMargin = 3;
const QString rightVariantMark = u"верный ответ"_s;
const QString chosenVariantMark = u"выбран"_s;

// A variant's text wraps at word boundaries, and inside a word only where the word alone is wider
// than the label.
QTextOption variantTextOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// A variant's label, which chooses the variant when clicked like its radio button.
class VariantLabel final : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override
    {
        QTextLayout layout(text(), font());
        layout.setTextOption(variantTextOption());
        const qreal leading = QFontMetricsF(font()).leading();
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += (line.lineNumber() > 0 ? leading : 0) + line.height();
        }
        layout.endLayout();
        return int(std::ceil(height));
    }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(QRectF(contentsRect()), text(), variantTextOption());
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
    }
};

QLabel *loweredPanel(const QString &name, int width, QWidget *parent)
{
    auto *panel = new QLabel(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setMinimumWidth(width);
    panel->setAlignment(Qt::AlignCenter);
    return panel;
}

QFont blueBold(int pointSize)
{
    QFont font(u"MS Sans Serif"_s, pointSize);
    font.setBold(true);
    return font;
}

void setTextColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette colours = widget->palette();
    colours.setColor(role, colour);
    widget->setPalette(colours);
}

} // namespace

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

void TFrViewTest::createActions()
{
    const struct
    {
        QAction *action;
        QString name;
        QString hint;
        QStyle::StandardPixmap glyph;
        QKeySequence key;
        void (TFrViewTest::*handler)();
    } commands[] = {
        { Ac_first, u"Ac_first"_s, u"Перейти к первому вопросу"_s, QStyle::SP_MediaSkipBackward, {},
            &TFrViewTest::Ac_firstExecute },
        { Ac_Prior, u"Ac_Prior"_s, u"Перейти к предыдущему вопросу"_s, QStyle::SP_MediaSeekBackward,
            QKeySequence(Qt::Key_PageUp), &TFrViewTest::Ac_PriorExecute },
        { Ac_Next, u"Ac_Next"_s, u"Перейти к следующему вопросу"_s, QStyle::SP_MediaSeekForward,
            QKeySequence(Qt::Key_PageDown), &TFrViewTest::Ac_NextExecute },
        { Ac_Last, u"Ac_Last"_s, u"Перейти к последнему вопросу"_s, QStyle::SP_MediaSkipForward, {},
            &TFrViewTest::Ac_LastExecute },
    };
    for (const auto &command : commands) {
        command.action->setObjectName(command.name);
        command.action->setToolTip(command.hint);
        command.action->setStatusTip(command.hint);
        command.action->setIcon(style()->standardIcon(command.glyph));
        command.action->setShortcut(command.key);
        command.action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(command.action);
        connectGuarded(command.action, &QAction::triggered, this,
            [this, handler = command.handler](bool) { (this->*handler)(); });
    }
    Ac_Font->setObjectName(u"Ac_Font"_s);
    Ac_Font->setToolTip(Ac_Font->text());
    Ac_Font->setStatusTip(Ac_Font->text());
    connectGuarded(Ac_Font, &QAction::triggered, this, [this](bool) { Ac_FontExecute(); });

    // Ctrl+T tells a screen reader the time left without taking the focus from the variants.
    m_timeAction->setObjectName(u"timeAction"_s);
    m_timeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_timeAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_timeAction);
    connectGuarded(m_timeAction, &QAction::triggered, this, [this](bool) {
        if (clockbox->isVisible())
            clockbox->announceTime();
    });

    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    PopupMenu1->addActions({ Ac_first, Ac_Prior, Ac_Next, Ac_Last });
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(Ac_Font);
}

void TFrViewTest::createLayout()
{
    setMinimumSize(600, 520);

    Panel6->setObjectName(u"Panel6"_s);
    Panel6->setFixedHeight(32);
    LabelTN->setObjectName(u"LabelTN"_s);
    LabelTN->setAlignment(Qt::AlignCenter);
    LabelTN->setWordWrap(true);
    LabelTN->setTextFormat(Qt::PlainText);
    LabelTN->setFont(blueBold(9));
    setTextColour(LabelTN, QPalette::WindowText, Qt::blue);
    clockbox->setObjectName(u"clockbox"_s);
    // In the Tab order, so that a screen reader can be taken to the time as to a read-only field.
    clockbox->setFocusPolicy(Qt::TabFocus);
    auto *titleRow = new QHBoxLayout(Panel6);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(LabelTN, 1);
    titleRow->addWidget(clockbox);

    LStudName->setObjectName(u"LStudName"_s);
    LStudName->setAlignment(Qt::AlignCenter);
    LStudName->setTextFormat(Qt::PlainText);
    LStudName->setFont(blueBold(8));
    setTextColour(LStudName, QPalette::WindowText, Qt::blue);

    Panel2->setObjectName(u"Panel2"_s);
    Panel2->setFixedHeight(288);
    Splitter1->setObjectName(u"Splitter1"_s);
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    Memo1->setObjectName(u"Memo1"_s);
    Memo1->setReadOnly(true);
    Memo1->setTabChangesFocus(true);
    Memo1->setMinimumWidth(400);
    Memo1->setAccessibleName(u"Текст вопроса"_s);
    setTextColour(Memo1, QPalette::Base, palette().color(QPalette::Button));
    Panel3->setText(u"Изображения нет"_s);
    Panel3->installEventFilter(this);
    Img->setObjectName(u"Img"_s);
    Img->setScaledContents(true);
    Splitter1->addWidget(Memo1);
    Splitter1->addWidget(Panel3);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({ 400, 185 });
    auto *questionRow = new QHBoxLayout(Panel2);
    questionRow->setContentsMargins(0, 0, 0, 0);
    questionRow->addWidget(Splitter1);

    ScrollBox1->setObjectName(u"ScrollBox1"_s);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the variants themselves; the area scrolls to the one with the focus.
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    ScrollBox1->setWidget(m_variantArea);
    ScrollBox1->viewport()->installEventFilter(this);
    m_variantArea->installEventFilter(this);
    Label1->setObjectName(u"Label1"_s);
    Label1->setParent(m_variantArea);
    Label1->move(radioLeft, 4);

    for (QWidget *context : { static_cast<QWidget *>(Memo1), static_cast<QWidget *>(Panel3),
             static_cast<QWidget *>(ScrollBox1) }) {
        context->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(context, &QWidget::customContextMenuRequested, this,
            [this, context](const QPoint &position) { PopupMenu1->popup(context->mapToGlobal(position)); });
    }

    auto *bevel = new QFrame(this);
    bevel->setObjectName(u"Bevel1"_s);
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    Panel1->setObjectName(u"Panel1"_s);
    Panel1->setFixedHeight(23);
    NumQuestEdit->setObjectName(u"NumQuestEdit"_s);
    NumQuestEdit->setReadOnly(true);
    NumQuestEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    NumQuestEdit->setGroupSeparatorShown(true);
    NumQuestEdit->setAlignment(Qt::AlignRight);
    NumQuestEdit->setMinimumWidth(33);
    NumQuestEdit->setRange(1, 1);
    NumQuestEdit->setAccessibleName(u"Номер вопроса"_s);
    const QList<std::pair<QToolButton *, QAction *>> buttons = { { SpeedButton1, Ac_first },
        { SpeedButton2, Ac_Prior }, { SpeedButton3, Ac_Next }, { SpeedButton4, Ac_Last } };
    int number = 1;
    for (const auto &[button, action] : buttons) {
        button->setObjectName(u"SpeedButton%1"_s.arg(number++));
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setAccessibleName(action->toolTip());
    }
    auto *navigation = new QHBoxLayout(Panel1);
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->setSpacing(1);
    navigation->addWidget(SpeedButton1);
    navigation->addWidget(SpeedButton2);
    navigation->addWidget(NumQuestEdit);
    navigation->addWidget(SpeedButton3);
    navigation->addWidget(SpeedButton4);
    navigation->addSpacing(6);
    navigation->addWidget(Panel5);
    navigation->addWidget(Panel4, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel6);
    column->addWidget(LStudName);
    column->addWidget(Panel2);
    column->addWidget(ScrollBox1, 1);
    column->addWidget(bevel);
    column->addWidget(Panel1);
}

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
    NumQuestEdit->setRange(1, Test.QuestCount());
    ShowQuestion(0);
    NumQuestEdit->setEnabled(true);
}

int TFrViewTest::CurrentIndex() const
{
    return NumQuestEdit->value() - 1;
}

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
        if (variantHadFocus) {
            // A screen reader reads the variant that takes the focus; it is told the question too.
            m_questionHeard = false;
            focusVariant();
        }
    }
    m_variantArea->setUpdatesEnabled(true);
    AcListUpdate();
    Q_EMIT questionShown(i);
}

void TFrViewTest::focusVariants()
{
    if (!VariantRadios.isEmpty())
        focusVariant();
}

void TFrViewTest::ClearVariants()
{
    m_focusedVariant = -1;
    qDeleteAll(VariantRadios);
    qDeleteAll(VariantLabels);
    VariantRadios.clear();
    VariantLabels.clear();
}

void TFrViewTest::createVariants(const TQuest &quest)
{
    for (int j = 0; j < quest.AnswerCount(); ++j) {
        auto *radio = new QRadioButton(m_variantArea);
        radio->setObjectName(u"pn%1"_s.arg(j));
        auto *label = new VariantLabel(fromCp1251(quest.GetAnswer(j)), m_variantArea);
        label->setObjectName(u"pl%1"_s.arg(j));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        radio->setAccessibleName(label->text());
        radio->installEventFilter(this);
        if (Mode == vmTesting) {
            connectGuarded(radio, &QRadioButton::clicked, this, [this, j](bool) { AnswerClick(j); });
            connectGuarded(label, &VariantLabel::clicked, this, [this, j] { AnswerClick(j); });
            // A screen reader's toggle action checks the radio without a click.
            connectGuarded(radio, &QRadioButton::toggled, this, [this, j](bool checked) {
                if (checked && Test.GetQuest(CurrentIndex()).Chosen() != j)
                    AnswerClick(j);
            });
        } else {
            connectGuarded(radio, &QRadioButton::clicked, this, [this](bool) { ReadOnlyClick(); });
            connectGuarded(label, &VariantLabel::clicked, this, [this] { ReadOnlyClick(); });
        }
        VariantRadios.append(radio);
        VariantLabels.append(label);
    }
}

void TFrViewTest::showVariants()
{
    // Shown only once placed, which spares every control its moves; Tab reaches them right after
    // the question text.
    QWidget *previous = Memo1;
    for (qsizetype j = 0; j < VariantRadios.size(); ++j) {
        VariantRadios.at(j)->show();
        VariantLabels.at(j)->show();
        setTabOrder(previous, VariantRadios.at(j));
        previous = VariantRadios.at(j);
    }
}

void TFrViewTest::focusVariant()
{
    const auto checked = std::find_if(VariantRadios.cbegin(), VariantRadios.cend(),
        [](const QRadioButton *radio) { return radio->isChecked(); });
    (checked != VariantRadios.cend() ? *checked : VariantRadios.constFirst())->setFocus();
}

void TFrViewTest::layoutVariants()
{
    if (VariantRadios.isEmpty())
        return;
    const QSize client = ScrollBox1->viewport()->size();
    int y = Label1->y() + Label1->height() + 10;
    const int gap = variantGap(client.height() - y, int(VariantRadios.size()));
    const int labelWidth = client.width() - labelLeft - labelRightMargin;
    for (qsizetype j = 0; j < VariantRadios.size(); ++j) {
        QRadioButton *radio = VariantRadios.at(j);
        QLabel *label = VariantLabels.at(j);
        const QFontMetrics metrics(label->font());
        const int lines = variantLineCount(metrics.horizontalAdvance(label->text()), labelWidth);
        // The estimate can fall short when long words wrap early; a variant is never cut off.
        const int labelHeight
            = qMax(metrics.lineSpacing() * (lines - 1) + metrics.height(), label->heightForWidth(labelWidth));
        radio->setGeometry(radioLeft, y, radioWidth, qMax(radio->sizeHint().height(), metrics.height()));
        label->setGeometry(labelLeft, y, labelWidth, labelHeight);
        y += gap + labelHeight;
    }
    // Scrolls only when the variants themselves do not fit, not for the gap after the last one.
    const int bottom = VariantLabels.constLast()->geometry().bottom() + 1 + labelRightMargin;
    m_variantArea->resize(client.width(), qMax(client.height(), bottom));
    // A smaller area or a larger font must not hide the variant with the focus.
    scrollToFocusedVariant();
}

void TFrViewTest::markVariants(const TQuest &quest)
{
    const qint32 best = quest.MaxPoints();
    const auto markBest = [&] {
        // Blue, and bold for whoever cannot tell the colours apart.
        QFont bold;
        bold.setBold(true);
        for (qsizetype j = 0; j < VariantLabels.size(); ++j)
            if (quest.GetPoints(int(j)) == best) {
                setTextColour(VariantLabels.at(j), QPalette::WindowText, Qt::blue);
                VariantLabels.at(j)->setFont(bold);
                VariantRadios.at(j)->setAccessibleDescription(rightVariantMark);
            }
    };
    const qint32 chosen = quest.Chosen();
    const bool chosenShown = chosen >= 0 && chosen < VariantRadios.size();
    Panel4->setText(m_status);
    switch (Mode) {
    case vmView:
        LStudName->hide();
        LStudName->clear();
        markBest();
        break;
    case vmTesting:
        LStudName->setText(fromCp1251(Test.StudName()));
        LStudName->show();
        if (chosenShown)
            VariantRadios.at(chosen)->setChecked(true);
        break;
    case vmResults:
        LStudName->setText(fromCp1251(Test.StudName()));
        LStudName->show();
        markBest();
        if (chosenShown) {
            QLabel *label = VariantLabels.at(chosen);
            label->setAutoFillBackground(true);
            setTextColour(label, QPalette::Window, palette().color(QPalette::ToolTipBase));
            QRadioButton *radio = VariantRadios.at(chosen);
            radio->setChecked(true);
            const QString right = radio->accessibleDescription();
            radio->setAccessibleDescription(
                right.isEmpty() ? chosenVariantMark : right + u", "_s + chosenVariantMark);
        }
        break;
    }
}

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

void TFrViewTest::AnswerClick(int variant)
{
    // Once the time is up the answers are final, even while the dialog stays open to store them.
    if (TotalSeconds != 0 && SecondsLeft == 0) {
        ReadOnlyClick();
        return;
    }
    QRadioButton *radio = VariantRadios.at(variant);
    // Checking one radio unchecks the others of the question: they share one parent.
    if (!radio->isChecked())
        radio->setChecked(true);
    const int question = CurrentIndex();
    TQuest &quest = Test.GetQuest(question);
    if (quest.Chosen() == variant)
        return;
    quest.SetChosen(variant);
    updateStatus();
    Panel4->setText(m_status);
    Q_EMIT chosenChanged(question, variant);
}

void TFrViewTest::ReadOnlyClick()
{
    // Put the radios back as the question was shown: the student's variant checked in a result or
    // a run whose time is up, none in a clean test.
    const qint32 chosen = Mode == vmView ? -1 : Test.GetQuest(CurrentIndex()).Chosen();
    for (qsizetype j = 0; j < VariantRadios.size(); ++j) {
        QRadioButton *radio = VariantRadios.at(j);
        radio->setAutoExclusive(false);
        radio->setChecked(j == chosen);
        radio->setAutoExclusive(true);
    }
}

void TFrViewTest::FitPicture()
{
    const QPixmap picture = Img->pixmap();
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
    if (Test.QuestCount() > 0)
        ShowQuestion(CurrentIndex());
}

void TFrViewTest::StopClock()
{
    TimerTick->stop();
}

void TFrViewTest::TimerTickTimer()
{
    if (SecondsLeft == 0)
        return;
    --SecondsLeft;
    clockbox->setTime(TotalSeconds, SecondsLeft);
    if (SecondsLeft == 0) {
        StopClock();
        if (parentWidget())
            QCoreApplication::postEvent(parentWidget(), new QEvent(WM_TESTTIMEUP));
    }
}

void TFrViewTest::variantFocusChanged(int variant, bool focused)
{
    QRadioButton *radio = VariantRadios.at(variant);
    if (!focused) {
        if (m_focusedVariant == variant)
            m_focusedVariant = -1;
        radio->setAccessibleDescription(m_plainDescription);
        m_variantArea->update();
        return;
    }
    m_focusedVariant = variant;
    m_plainDescription = radio->accessibleDescription();
    if (!m_questionHeard) {
        m_questionHeard = true;
        const QString question = Panel5->text() + u". "_s + Memo1->toPlainText();
        radio->setAccessibleDescription(
            m_plainDescription.isEmpty() ? question : question + u". "_s + m_plainDescription);
    }
    scrollToFocusedVariant();
    m_variantArea->update();
}

void TFrViewTest::scrollToFocusedVariant()
{
    if (m_focusedVariant < 0)
        return;
    const QRect marked = variantRect(m_focusedVariant);
    QScrollBar *bar = ScrollBox1->verticalScrollBar();
    const int shown = ScrollBox1->viewport()->height();
    if (marked.top() < bar->value() || marked.height() > shown)
        bar->setValue(marked.top());
    else if (marked.bottom() + 1 > bar->value() + shown)
        bar->setValue(marked.bottom() + 1 - shown);
}

QRect TFrViewTest::variantRect(int variant) const
{
    const QRect both = VariantRadios.at(variant)->geometry().united(VariantLabels.at(variant)->geometry());
    return both.adjusted(-focusMarkMargin, -focusMarkMargin, focusMarkMargin, focusMarkMargin);
}

void TFrViewTest::paintFocusMark()
{
    if (m_focusedVariant < 0)
        return;
    // A frame as thick as a line of the text, which shows without colour as well as with it.
    QPainter painter(m_variantArea);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(variantRect(m_focusedVariant)).adjusted(1, 1, -1, -1));
}

bool TFrViewTest::eventFilter(QObject *watched, QEvent *event)
{
    if (const qsizetype variant = VariantRadios.indexOf(watched); variant >= 0) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            variantFocusChanged(int(variant), event->type() == QEvent::FocusIn);
            break;
        case QEvent::KeyPress:
            // A key held down since before the variants took the focus repeats into them; only a
            // key pressed afresh answers.
            if (static_cast<QKeyEvent *>(event)->isAutoRepeat() && !m_freshKeyPressed)
                return true;
            m_freshKeyPressed = true;
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_variantArea && event->type() == QEvent::Paint) {
        paintFocusMark();
        return false;
    }
    if (event->type() == QEvent::Resize) {
        if (watched == Panel3)
            FitPicture();
        else if (watched == ScrollBox1->viewport())
            layoutVariants();
    }
    return QWidget::eventFilter(watched, event);
}

#include "UFrViewTest.moc"
