/*
 * Gives the viewer's actions their keys, hints and handlers and arranges its widgets; the
 * constructor runs each half once. createActions() must come first, because createLayout() copies
 * the actions' hints into the buttons' accessible names. Keys, menu and buttons share the same
 * QAction objects, so what AcListUpdate() enables or disables changes in all three. The variants
 * get only their scrolled area and event filters here; the filters later tell the frame when to
 * place them, draw the focus mark and fit the picture.
 */
#include "UFrViewTest.h"

#include "ClockFace.h"
#include "CommandGuard.h"
#include "ScreenReaderAlerts.h"
#include "UFrViewTestShared.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace ViewerFrame;

namespace {

// Sets no colour: the callers add the blue with setTextColour().
QFont blueBold(int pointSize)
{
    QFont font(u"MS Sans Serif"_s, pointSize);
    font.setBold(true);
    return font;
}

} // namespace

// Changes one role in all colour groups of the widget's palette and keeps the other roles. The
// role need not be a text one: Memo1's background is set here through Base.
void ViewerFrame::setTextColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette colours = widget->palette();
    colours.setColor(role, colour);
    widget->setPalette(colours);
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
        // A shortcut acts only through a widget that holds its action. With the context set above,
        // the keys work while the focus is on the frame or one of its children.
        addAction(command.action);
        // The handler is copied into the lambda because the table is gone once this method
        // returns.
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
        // The clock is hidden when no limit is set, and its spoken text would then be empty, so
        // the frame itself says that the time is unlimited.
        if (clockbox->isVisible())
            clockbox->announceTime();
        else
            ScreenReaderAlerts::raise(this, u"Время не ограничено"_s);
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
    // Left to itself, QLabel guesses the format, and a test name that looks like markup would not
    // show as written.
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
    // Img is in no layout, so dragging the splitter would leave it as it was; the filter turns
    // Panel3's resize into FitPicture().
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
    // The scroll area takes ownership but does not resize its contents, so layoutVariants() sets
    // their size. The filters below supply what that needs: the viewport's resizes to place the
    // variants again, and the contents' paint events for the focus mark.
    ScrollBox1->setWidget(m_variantArea);
    ScrollBox1->viewport()->installEventFilter(this);
    m_variantArea->installEventFilter(this);
    Label1->setObjectName(u"Label1"_s);
    // As a child of the contents Label1 inherits the scroll area's font. Its place decides where
    // the variants start, at 4 + its height + 10: a label 16 pixels high puts the first one at 30.
    Label1->setParent(m_variantArea);
    Label1->move(radioLeft, 4);

    // The three areas offer the same menu; for Memo1 the custom policy puts it in place of the
    // editor's own.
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
    // CurrentIndex() reads this number as the question on show. Typing another would change the
    // index without building that question.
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
    // The default action gives a button its icon, hint and enabled state. The button shows only
    // the icon, so the hint also serves as its name for a screen reader.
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
    // The only row with a stretch: spare height goes to the variants, while Panel2 stays at 288
    // pixels and the title and navigation rows at 32 and 23.
    column->addWidget(ScrollBox1, 1);
    column->addWidget(bevel);
    column->addWidget(Panel1);
}
