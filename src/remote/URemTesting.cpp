// The remote testing window: its components and their layout, the client table's drawing, and
// closing, which waits for the end of the testing.

#include "URemTesting.h"

#include "ClassroomSession.h"
#include "ClientCaptions.h"
#include "ClockFace.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "DirectoryEdit.h"
#include "ExtraTimeDialog.h"
#include "FormatGrid.h"
#include "Limits.h"
#include "MinutesEdit.h"
#include "RemoteServer.h"
#include "ResultStore.h"
#include "ScreenFit.h"
#include "SessionStore.h"
#include "Settings.h"
#include "WebJoinPanel.h"
#include "WebTestServer.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <stdexcept>

using namespace ClientCaptions;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Grey text halfway between the text and its background, as the system's grey text is: the
// disabled text colour of many styles is too faint to read a whole class by.
QColor greyText(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    constexpr double TextShare = 0.55;
    // Black text on white gives 0 * 0.55 + 255 * 0.45 = 114.75 for each channel, cut to 114.
    auto mix = [&](int ofText, int ofBase) { return int(ofText * TextShare + ofBase * (1 - TextShare)); };
    return QColor(
        mix(text.red(), base.red()), mix(text.green(), base.green()), mix(text.blue(), base.blue()));
}

constexpr int ClientWidth = 742;
constexpr int ClientHeight = 498;
constexpr int StatusColumnWidth = 130;
// Pixels left free at the right of the name column, so that the three columns together stay
// narrower than the grid's view.
constexpr int NameColumnSlack = 8;
constexpr auto TickInterval = 1000ms;
// The upper end of the places field; a larger stored setting is cut down to it when it is loaded.
constexpr int MostServedClients = 250;

const QString ClosingRefused = u"Пока идёт тестирование, Вы не должны закрывать это окно!\r"
                               u"Остановить тестирование Вы можете нажав на кнопку \"Стоп\""_s;

// The client table draws its cells through the window's SGridDrawCell.
class ClientTableDelegate : public QStyledItemDelegate
{
public:
    ClientTableDelegate(const TFRemTesting *window, QObject *parent)
        : QStyledItemDelegate(parent), m_window(window)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The model counts the rows under the header from 0, while the window counts the header as
        // row 0: the model's row 0 is drawn as row 1.
        m_window->SGridDrawCell(*painter, index.column(), index.row() + 1, option);
    }

private:
    const TFRemTesting *m_window;
};

QWidget *makePanel(QWidget *parent, int height)
{
    auto *panel = new QWidget(parent);
    panel->setFixedHeight(height);
    return panel;
}

} // namespace

// Builds the window in an order that matters: components first, then the stored settings, the
// session, the server's test and signals, and only then the listening. After that come the offer
// to resume, the web server and the first refresh of the places and actions. It throws when the
// port is refused, so a window that exists is one that listens.
TFRemTesting::TFRemTesting(const TozmTest &test, QWidget *parent, RemoteTestingSetup setup)
    : QDialog(parent),
      Panel1(makePanel(this, 94)),
      Label2(new QLabel(Panel1)),
      Label3(new QLabel(u"Куда записывать результаты"_s, Panel1)),
      DE(new DirectoryEdit(Panel1)),
      CheckBox1(new QCheckBox(u"Ограничение по времени"_s, Panel1)),
      RxCalcEdit1(new MinutesEdit(MaxTimeLimitMinutes, Panel1)),
      Label1(new QLabel(u"минут"_s, Panel1)),
      m_placesLabel(new QLabel(u"Мест для учащихся"_s, Panel1)),
      m_placesEdit(new QSpinBox(Panel1)),
      m_webPortLabel(new QLabel(u"Порт для браузеров"_s, Panel1)),
      m_webPortEdit(new QSpinBox(Panel1)),
      m_webPanel(new WebJoinPanel(this)),
      clockbox(new ClockFace(ClockFace::WithoutLimit::ShownTime, Panel1)),
      Panel2(makePanel(this, 3)),
      SGrid(new TTEZFormatStringGrid(this)),
      Panel3(makePanel(this, 37)),
      BitBtn1(new QToolButton(Panel3)),
      BitBtn2(new QToolButton(Panel3)),
      BitBtn3(new QToolButton(Panel3)),
      m_counts(new QLabel(this)),
      m_addTimeButton(new QToolButton(Panel3)),
      Ac_TStart(new QAction(u"Пуск"_s, this)),
      Ac_TStop(new QAction(u"Стоп"_s, this)),
      Ac_Close(new QAction(u"Закрыть"_s, this)),
      m_addTime(new QAction(u"Добавить время…"_s, this)),
      TimerTick(new QTimer(this)),
      CircledTick(new QTimer(this)),
      m_sessionStore(std::make_unique<SessionStore>()),
      SerSocket(std::make_unique<RemoteServer>(MaxServedClients, setup.clock)),
      m_store(std::make_unique<ResultStore>())
{
    buildComponents();
    m_webAddress = setup.address;

    const Settings settings;
    DE->setText(settings.resultsDir());
    m_placesEdit->setValue(settings.maxServedClients());
    // Connected after the stored value is set, so loading it does not call updatePlaces; the call
    // at the end of the constructor does that once everything is in place.
    connect(m_placesEdit, &QSpinBox::valueChanged, this, [this] { updatePlaces(); });
    // Shows the beginning of a long path rather than its end.
    DE->lineEdit()->setCursorPosition(0);
    Test.Assign(test);
    Label2->setText(fromCp1251(Test.TestName()));
    // The server got its copy of the clock among the initialisers, so the clock can be moved away
    // here, and both measure time by the same one.
    m_session.reset(new ClassroomSession(Test, std::move(setup.clock), m_sessionStore.get()));

    SGrid->setColCount(3);
    SGrid->setFixedCols(1);
    SGrid->Columns(0)->setAlignment(TFormatColumn::AlignCenter);
    // The longest status must fit, in whatever face stands in for the window's font.
    int statusWidth = StatusColumnWidth;
    // A caption 150 pixels wide widens the column to 158; one of 120 needs only 128, so the column
    // stays at 130.
    for (const QString &text : { TakingResults, ReadyForTesting, ResultsUnreadable, ResultsUnwritable,
             ResultsStoredLate, ResultsOfOtherTest })
        statusWidth = qMax(statusWidth, SGrid->fontMetrics().horizontalAdvance(text) + 8);
    SGrid->setColumnWidth(1, statusWidth);
    // Row 0 holds the titles, which leaves one empty row until there are clients to show.
    SGrid->setRowCount(2);
    SGrid->SetCellText(0, 0, u"№"_s);
    SGrid->SetCellText(1, 0, u"Состояние"_s);
    SGrid->SetCellText(2, 0, u"Ф.И.О."_s);
    // The name column takes what the other two leave, so their widths have to be set before this
    // call.
    FormResize();

    SerSocket->setTest(Test);
    // The handlers are connected before the server listens, so that not even the first client can
    // be missed.
    connectGuarded(SerSocket.get(), &RemoteServer::clientConnected, this,
        [this](int index) { SerSocketClientConnect(index); });
    connectGuarded(SerSocket.get(), &RemoteServer::clientDisconnected, this,
        [this](int index) { SerSocketClientDisconnect(index); });
    connectGuarded(SerSocket.get(), &RemoteServer::clientError, this,
        [this](int index, int code) { SerSocketClientError(index, code); });
    connectGuarded(SerSocket.get(), &RemoteServer::frameReceived, this,
        [this](int index, const QByteArray &body) { HandleFrame(index, body); });
    connectGuarded(SerSocket.get(), &RemoteServer::clientStarted, this,
        [this](int index, quint16 limit) { clientStarted(index, limit); });

    showCounts();
    CircledTick->setInterval(TickInterval);
    // The answer holds a text only when listening failed. Throwing here comes before the offer to
    // resume and before the timer starts, so the teacher is asked nothing about a window that
    // cannot open. The window's destructor does not run after such a throw, but its finished
    // members are still destroyed, the session through its own deleter.
    if (const std::optional<QString> refusal = SerSocket->listen(setup.address, setup.port))
        throw std::runtime_error(refusal->toStdString());
    offerToResume();
    CircledTick->start();
    // m_web is looked up at the click, not now, so this may stand before the web server is opened.
    connectGuarded(m_webPanel, &WebJoinPanel::newCodeRequested, this, [this] { m_web->renewJoinCode(); });
    // A port given in the setup goes before the stored one.
    openWebServer(setup.webPort.value_or(settings.webPort()));
    takeUpTesting();
    updatePlaces();
    updateActions();
}

// Defined here, where the includes make the session, the servers and the stores complete types, as
// deleting them requires.
TFRemTesting::~TFRemTesting() = default;

// Closes the session wherever its owner lets it go, at the window's end as well as after a failed
// constructor. A unique_ptr does not call its deleter for null, so the pointer needs no check.
void TFRemTesting::ClosingSession::operator()(ClassroomSession *session) const
{
    session->close();
    delete session;
}

// Sets the looks, names, layout and connections of the components. It runs first in the
// constructor, before the settings are read and the session is made, so what it calls directly
// cannot rely on either; the handlers it connects run later.
void TFRemTesting::buildComponents()
{
    setObjectName(u"FRemTesting"_s);
    setWindowTitle(u"Удалённое тестирование"_s);
    QFont windowFont(u"MS Sans Serif"_s);
    windowFont.setPixelSize(11);
    setFont(windowFont);
    // A whole class fits in view once the window is made larger or maximised.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setMinimumSize(ClientWidth, ClientHeight);
    fitToScreen(*this, QSize(ClientWidth, ClientHeight));

    // Object names let findChild and style sheets reach a component. The components missing from
    // this table get their names further down, where they are set up.
    const std::pair<QObject *, const char16_t *> names[] = { { Panel1, u"Panel1" }, { Label2, u"Label2" },
        { Label3, u"Label3" }, { DE, u"DE" }, { CheckBox1, u"CheckBox1" }, { RxCalcEdit1, u"RxCalcEdit1" },
        { Label1, u"Label1" }, { clockbox, u"clockbox" }, { Panel2, u"Panel2" }, { SGrid, u"SGrid" },
        { Panel3, u"Panel3" }, { BitBtn1, u"BitBtn1" }, { BitBtn2, u"BitBtn2" }, { BitBtn3, u"BitBtn3" },
        { Ac_TStart, u"Ac_TStart" }, { Ac_TStop, u"Ac_TStop" }, { Ac_Close, u"Ac_Close" },
        { SerSocket.get(), u"SerSocket" }, { TimerTick, u"TimerTick" }, { CircledTick, u"CircledTick" } };
    for (const auto &[object, name] : names)
        object->setObjectName(QString::fromUtf16(name));

    Label2->setFixedHeight(31);
    Label2->setAlignment(Qt::AlignCenter);
    // The test's name is shown letter for letter; by default a label would take a name with tags
    // in it for rich text.
    Label2->setTextFormat(Qt::PlainText);
    Label2->setWordWrap(true);
    QFont titleFont = Label2->font();
    titleFont.setBold(true);
    Label2->setFont(titleFont);
    QPalette titleColours = Label2->palette();
    titleColours.setColor(QPalette::WindowText, Qt::blue);
    Label2->setPalette(titleColours);

    Label3->setBuddy(DE->lineEdit());
    DE->lineEdit()->setAccessibleName(Label3->text());
    RxCalcEdit1->setFixedWidth(48);
    // Matches the check box, which starts unchecked; CheckBox1Click keeps the two in step from
    // then on.
    RxCalcEdit1->setEnabled(false);
    RxCalcEdit1->setAccessibleName(u"Ограничение по времени, минут"_s);
    Label1->setBuddy(RxCalcEdit1);
    connectGuarded(CheckBox1, &QCheckBox::toggled, this, [this](bool) { CheckBox1Click(); });

    clockbox->setFixedHeight(26);
    QFont clockFont = clockbox->font();
    clockFont.setPixelSize(13);
    clockbox->setFont(clockFont);
    clockbox->setAccessibleName(clockbox->toolTip());
    // The clock is on the settings panel, which is disabled while testing, just when the clock
    // matters: it keeps its colours then.
    QPalette clockColours = clockbox->palette();
    for (const QPalette::ColorRole role : { QPalette::Button, QPalette::WindowText, QPalette::Dark })
        clockColours.setColor(QPalette::Disabled, role, clockColours.color(QPalette::Active, role));
    clockbox->setPalette(clockColours);
    showClock();

    m_placesEdit->setObjectName(u"placesEdit"_s);
    m_placesLabel->setBuddy(m_placesEdit);
    // The range has to be set before the constructor loads the stored value: a spin box starts
    // with 0 to 99 and would cut a stored 120 down to 99.
    m_placesEdit->setRange(1, MostServedClients);
    m_placesEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_placesEdit->setAlignment(Qt::AlignRight);
    m_placesEdit->setFixedWidth(40);
    m_placesEdit->setAccessibleName(m_placesLabel->text());
    m_placesEdit->setToolTip(u"Сколько компьютеров учащихся получают тест одновременно"_s);
    m_webPortEdit->setObjectName(u"webPortEdit"_s);
    m_webPortLabel->setBuddy(m_webPortEdit);
    // Every value in this range fits the quint16 that done() turns it into.
    m_webPortEdit->setRange(1, 65535);
    m_webPortEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_webPortEdit->setAlignment(Qt::AlignRight);
    m_webPortEdit->setFixedWidth(52);
    m_webPortEdit->setAccessibleName(m_webPortLabel->text());
    m_webPortEdit->setToolTip(u"Порт, по которому браузеры учащихся открывают тест; пока через браузер никто "
                              u"не подключился, его можно сменить"_s);
    // Waits for Enter or for the focus to leave: reacting to each change would try ports 8, 80 and
    // 808 while 8080 is being typed.
    connectGuarded(m_webPortEdit, &QSpinBox::editingFinished, this, [this] { changeWebPort(); });

    auto *directoryRow = new QHBoxLayout;
    directoryRow->setContentsMargins(8, 0, 8, 2);
    directoryRow->addWidget(Label3);
    directoryRow->addSpacing(4);
    // The stretch gives the directory all the width that the label and the clock leave.
    directoryRow->addWidget(DE, 1);
    directoryRow->addSpacing(8);
    directoryRow->addWidget(clockbox, 0, Qt::AlignTop | Qt::AlignRight);
    auto *limitRow = new QHBoxLayout;
    limitRow->setContentsMargins(8, 0, 8, 4);
    limitRow->addWidget(m_placesLabel);
    limitRow->addSpacing(4);
    limitRow->addWidget(m_placesEdit);
    limitRow->addSpacing(16);
    limitRow->addWidget(m_webPortLabel);
    limitRow->addSpacing(4);
    limitRow->addWidget(m_webPortEdit);
    limitRow->addSpacing(16);
    limitRow->addWidget(CheckBox1);
    limitRow->addWidget(RxCalcEdit1);
    limitRow->addSpacing(4);
    limitRow->addWidget(Label1);
    limitRow->addStretch(1);
    auto *panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->setSpacing(0);
    panel1Layout->addWidget(Label2);
    panel1Layout->addLayout(directoryRow);
    panel1Layout->addLayout(limitRow);

    // The view does not take ownership of a delegate, so the grid is made its parent and deletes
    // it.
    SGrid->setItemDelegate(new ClientTableDelegate(this, SGrid));
    // eventFilter watches the view for resizes, to fit the name column again.
    SGrid->viewport()->installEventFilter(this);
    SGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Neighbouring students can be selected together and given extra time in one step.
    SGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    SGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SGrid->horizontalHeader()->setDefaultSectionSize(30);
    SGrid->setDefaultRowHeight(20);
    SGrid->setAccessibleName(u"Учащиеся"_s);

    Ac_TStart->setToolTip(u"Запуск теста на выполнение на удалённых компьютерах"_s);
    Ac_TStart->setStatusTip(Ac_TStart->toolTip());
    Ac_TStart->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    Ac_TStop->setToolTip(u"Остановить тестирование"_s);
    Ac_TStop->setStatusTip(Ac_TStop->toolTip());
    Ac_TStop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    Ac_Close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The button pressed goes disabled: the focus goes to the one that undoes it, not to whatever
    // Qt finds next.
    connectGuarded(Ac_TStart, &QAction::triggered, this, [this](bool) {
        // The start may come to nothing, so the focus moves on only if testing has really begun.
        Ac_TStartExecute();
        if (m_testing)
            BitBtn2->setFocus(Qt::OtherFocusReason);
    });
    connectGuarded(Ac_TStop, &QAction::triggered, this, [this](bool) {
        Ac_TStopExecute();
        // The start button follows its action, which updateActions may leave disabled; a disabled
        // button cannot take the focus.
        if (BitBtn1->isEnabled())
            BitBtn1->setFocus(Qt::OtherFocusReason);
    });
    connectGuarded(Ac_Close, &QAction::triggered, this, [this](bool) { Ac_CloseExecute(); });

    auto *buttonRow = new QHBoxLayout(Panel3);
    buttonRow->setContentsMargins(8, 4, 8, 6);
    m_counts->setObjectName(u"counts"_s);
    // A line of its own under the table: beside the buttons it was cut short at the window's first
    // size.
    m_counts->setContentsMargins(8, 4, 8, 0);
    // The stretch comes first and pushes all the buttons to the right edge.
    buttonRow->addStretch(1);
    m_addTime->setObjectName(u"addTime"_s);
    m_addTime->setToolTip(u"Добавить время к ограничению выбранным в таблице учащимся"_s);
    m_addTime->setStatusTip(m_addTime->toolTip());
    connectGuarded(m_addTime, &QAction::triggered, this, [this](bool) { addExtraTime(); });
    // The current cell can move without the selection changing, and the other way round, so both
    // signals refresh the actions.
    connect(
        SGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateActions(); });
    connect(SGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateActions(); });
    // The button takes its text, tooltip and enabled state from the action, so updateActions has
    // only the actions to deal with.
    m_addTimeButton->setDefaultAction(m_addTime);
    m_addTimeButton->setFocusPolicy(Qt::StrongFocus);
    m_addTimeButton->installEventFilter(this);
    buttonRow->addWidget(m_addTimeButton);
    buttonRow->addSpacing(8);
    for (auto [button, action] : { std::pair { BitBtn1, Ac_TStart }, std::pair { BitBtn2, Ac_TStop },
             std::pair { BitBtn3, Ac_Close } }) {
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setMinimumWidth(90);
        // A tool button takes the focus only by Tab unless told otherwise; this adds the click.
        // The event filter then lets Enter press it.
        button->setFocusPolicy(Qt::StrongFocus);
        button->installEventFilter(this);
        buttonRow->addWidget(button);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(m_webPanel);
    layout->addWidget(Panel2);
    // The table alone stretches, so all the height gained by enlarging the window goes to the
    // students.
    layout->addWidget(SGrid, 1);
    layout->addWidget(m_counts);
    layout->addWidget(Panel3);

    // Each call puts its second widget right after its first, so the pairs must follow one another
    // as a chain; a new field has to be linked in on both sides.
    setTabOrder(DE->lineEdit(), DE->browseButton());
    setTabOrder(DE->browseButton(), m_placesEdit);
    setTabOrder(m_placesEdit, m_webPortEdit);
    setTabOrder(m_webPortEdit, CheckBox1);
    setTabOrder(CheckBox1, RxCalcEdit1);
    setTabOrder(RxCalcEdit1, SGrid);
    setTabOrder(SGrid, m_addTimeButton);
    setTabOrder(m_addTimeButton, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);

    // TimerTick only gets its interval here and is not started; the constructor sets and starts
    // CircledTick.
    TimerTick->setInterval(TickInterval);
    connect(TimerTick, &QTimer::timeout, this, [this] { guarded(this, [this] { TimerTickTimer(); }); });
    connect(CircledTick, &QTimer::timeout, this, [this] { guarded(this, [this] { CircledTickTimer(); }); });
}

// Gives the name column the rest of the view: with 740 pixels and columns of 30 and 130 it gets
// 740 - 30 - 130 - 8 = 572.
void TFRemTesting::FormResize()
{
    SGrid->setColumnWidth(
        2, SGrid->viewport()->width() - SGrid->columnWidth(0) - SGrid->columnWidth(1) - NameColumnSlack);
}

// Watches the grid's view and the four tool buttons. A resize is passed on after the column has
// been fitted, while an Enter that pressed a button is used up, so the dialog does not act on it
// as well.
bool TFRemTesting::eventFilter(QObject *watched, QEvent *event)
{
    // The grid gets its size from the layout after the window's own resizing.
    if (watched == SGrid->viewport() && event->type() == QEvent::Resize)
        FormResize();
    // Enter presses the focused button, as it does a push button of a dialog.
    if (auto *button = qobject_cast<QToolButton *>(watched); button && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            button->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFRemTesting::CheckBox1Click()
{
    RxCalcEdit1->setEnabled(CheckBox1->isChecked());
}

// Works out the state of all four actions from m_testing, the test and the selection, so it has to
// be called after any of them changes. Start and Stop are never enabled together, and a test
// without questions cannot be started. Whether Close is enabled also decides what reject() does.
void TFRemTesting::updateActions()
{
    Ac_TStart->setEnabled(!m_testing && Test.QuestCount() > 0);
    Ac_TStop->setEnabled(m_testing);
    Ac_Close->setEnabled(!m_testing);
    m_addTime->setEnabled(!selectedClients().isEmpty() || !selectedBrowserStudents().isEmpty());
}

// Gathers the names of three groups: clients still testing, browser students still answering, and
// students whose results are not stored. With all three empty it answers true without asking;
// otherwise the teacher decides.
bool TFRemTesting::mayCloseWhileSomeoneTests()
{
    QStringList testing;
    for (int index = 0; index < m_clients.size(); ++index) {
        if (status(index) == ClientStatus::Testing)
            testing.append(shownName(index));
    }
    // A browser student away from the page is still testing.
    QStringList answering;
    for (const BrowserStudent &student : std::as_const(m_browser)) {
        // The session is used without a check, so an entry of m_browser must not outlive its
        // session in m_web.
        if (m_web->session(student.session)->phase() == WebSession::Phase::Testing)
            answering.append(fromCp1251(student.client.name));
    }
    QStringList unstored;
    // Goes by delivery, not by student: someone with two unstored deliveries is named twice.
    for (const UnstoredDelivery &delivery : m_session->unstored())
        unstored.append(withVisibleControls(fromCp1251(m_session->student(delivery.student)->name)));
    if (testing.isEmpty() && answering.isEmpty() && unstored.isEmpty())
        return true;
    // Only groups with names in them get a paragraph, and the question always comes last. If just
    // one client is testing, the text is that paragraph and the question, joined by a line break.
    QStringList text;
    if (!testing.isEmpty())
        text.append(u"Ещё не вернули результаты: %1.\rЕсли закрыть окно, их результаты не будут приняты "
                    u"сейчас."_s.arg(testing.join(u", "_s)));
    if (!answering.isEmpty())
        text.append(u"В браузере ещё отвечают: %1.\rЕсли закрыть окно, будут записаны ответы, данные до сих "
                    u"пор."_s.arg(answering.join(u", "_s)));
    if (!unstored.isEmpty())
        text.append(u"Не удалось записать результаты: %1.\rЕсли закрыть окно, они не будут записаны."_s.arg(
            unstored.join(u", "_s)));
    text.append(u"Закрыть окно?"_s);
    // Any answer other than Yes keeps the window open.
    return Dialogs::ask(this,
               { u"Подтверждение"_s, text.join(u'\r'), Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No,
                   Dialogs::No })
        == Dialogs::Yes;
}

void TFRemTesting::Ac_CloseExecute()
{
    // The action is disabled while testing, but the check also holds for a direct call.
    if (m_testing) {
        Dialogs::ask(this, { u"Предупреждение"_s, ClosingRefused });
        return;
    }
    if (mayCloseWhileSomeoneTests())
        accept();
}

// Handles closing from the title bar, which does not pass through the Close action and so repeats
// its checks. Here m_allClientsGone lifts the refusal even while m_testing is still set.
void TFRemTesting::closeEvent(QCloseEvent *event)
{
    if (m_testing && !m_allClientsGone) {
        event->ignore();
        guarded(this, [this] { Dialogs::warning(this, ClosingRefused); });
        return;
    }
    bool mayClose = true;
    guarded(this, [&] { mayClose = mayCloseWhileSomeoneTests(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    // Accepting the event would only hide the window; done() is needed to stop the web server,
    // save the settings and let exec() return.
    done(QDialog::Accepted);
}

// Both ways of closing, the Close action and the title bar, come through here, so work that must
// precede the end of the window belongs here. m_web has to exist by then.
void TFRemTesting::done(int result)
{
    // What the browsers' students have answered is stored before the window goes: the result
    // store finishes its writes when it is destroyed.
    m_web->stop();
    // Saved at every closing, whether or not a test was run; the next window's constructor reads
    // both values back.
    Settings().writeMaxServedClients(m_placesEdit->value());
    Settings().writeWebPort(quint16(m_webPortEdit->value()));
    QDialog::done(result);
}

// Escape arrives here. It does what the Close button does, questions included, and nothing at all
// while that button is disabled.
void TFRemTesting::reject()
{
    if (Ac_Close->isEnabled())
        Ac_Close->trigger();
}

// Paints one cell in layers: background, text, then the focus frame. Rows are counted with the
// header as row 0.
void TFRemTesting::SGridDrawCell(
    QPainter &painter, int column, int row, const QStyleOptionViewItem &option) const
{
    const QRect rect = option.rect;
    // Fixed cells are not enabled items; their text is still drawn in the active colours.
    QPalette palette = option.palette;
    palette.setCurrentColorGroup(QPalette::Active);
    const bool fixed = column < SGrid->fixedCols();
    const bool focused = option.state & QStyle::State_HasFocus;
    // The focused cell is not painted as selected: it keeps the plain background and its status
    // colour, and the frame marks it instead.
    const bool selected = (option.state & QStyle::State_Selected) && !focused;

    painter.save();
    if (fixed) {
        QStyleOptionHeader header;
        header.initFrom(SGrid);
        header.rect = rect;
        header.state |= QStyle::State_Raised;
        SGrid->style()->drawControl(QStyle::CE_HeaderSection, &header, &painter, SGrid);
    } else {
        painter.fillRect(rect, selected ? palette.brush(QPalette::Highlight) : palette.brush(QPalette::Base));
    }

    // The first case that fits wins: white on a selected cell, then the fixed column's colour,
    // then red for a client who is testing. All the rest is grey, including a row that has no
    // client.
    QColor textColour;
    if (selected)
        textColour = Qt::white;
    else if (fixed)
        textColour = palette.color(QPalette::WindowText);
    else if (const Client *client = clientOfRow(row); client && client->status == ClientStatus::Testing)
        textColour = Qt::red;
    else
        textColour = greyText(palette);
    painter.setPen(textColour);
    painter.setFont(option.font);

    const QString text = SGrid->cellText(column, row);
    const int textWidth = option.fontMetrics.horizontalAdvance(text);
    // QRect::right() is the last pixel inside, hence the + 1. In a cell from 0 to 29, a number 12
    // pixels wide starts at (0 + 29 + 1 - 12) / 2 = 9.
    const int left = column == 0 ? (rect.left() + rect.right() + 1 - textWidth) / 2 : rect.left() + 3;
    // A text wider than its cell is cut at the edge instead of running into the next column.
    painter.setClipRect(rect);
    painter.drawText(QRect(left, rect.top() + 2, rect.right() + 1 - left, rect.height() - 2),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    if (focused) {
        QStyleOptionFocusRect focus;
        focus.initFrom(SGrid);
        focus.rect = rect;
        SGrid->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, SGrid);
    }
    // Takes back the clip, pen and font, since the view goes on to paint other cells with the same
    // painter.
    painter.restore();
}

// Blocks in exec() until done() ends the dialog. The constructor's exception for a refused port
// passes on to the caller. The window is destroyed on return, and that waits for results still
// being written. The setup is copied for the window, which moves the clock out of its own copy.
void RunRemoteTesting(const TozmTest &test, QWidget *parent, const RemoteTestingSetup &setup)
{
    TFRemTesting window(test, parent, setup);
    window.exec();
}
