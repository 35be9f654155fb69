#include "URemTesting.h"

#include "ClockFace.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "DirectoryEdit.h"
#include "ExtraTimeDialog.h"
#include "FormatGrid.h"
#include "Grading.h"
#include "MinutesEdit.h"
#include "RemoteConnection.h"
#include "RemoteServer.h"
#include "ResultStore.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "WebJoinPanel.h"
#include "WebTestServer.h"
#include "tezUtils.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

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
    auto mix = [&](int ofText, int ofBase) { return int(ofText * TextShare + ofBase * (1 - TextShare)); };
    return QColor(
        mix(text.red(), base.red()), mix(text.green(), base.green()), mix(text.blue(), base.blue()));
}

constexpr int ClientWidth = 742;
constexpr int ClientHeight = 498;
constexpr int StatusColumnWidth = 130;
constexpr int NameColumnSlack = 8;
constexpr auto TickInterval = 1000ms;
constexpr auto SilenceLimit = 120000ms;
constexpr int MostServedClients = 250;
constexpr int MaxLimitMinutes = std::numeric_limits<quint16>::max() / 60;

const QString WaitingForInfo = u"Ожидание информации"_s;
const QString WaitingForTest = u"Ожидание теста"_s;
const QString ReadyForTesting = u"Готов к тестированию"_s;
const QString TestingUnderWay = u"Идёт тестирование"_s;
const QString TakingResults = u"Принимаю результаты тестирования"_s;
const QString ResultsStored = u"Успешное завершение"_s;
const QString ResultsStoredLate = u"Результаты записаны с опозданием"_s;
const QString ResultsOfOtherTest = u"Записаны результаты другого теста"_s;
const QString ResultsUnwritable = u"Не могу записать результаты"_s;
const QString ResultsUnreadable = u"Не смог принять результаты"_s;
const QString ConnectionLost = u"Прервана связь"_s;
const QString WaitingAgain = u"Ожидание"_s;
const QString Leaving = u"Отключился"_s;

// Results that come this long after the limit given to their client ran out are marked late: the
// network may hold back results that were sent in time.
constexpr auto LateGrace = 30s;
// A client whose results could not be read this many times in a row is disconnected.
constexpr int MostUnreadableInARow = 3;

// Control characters of a name that came from another computer are shown as escapes, not as boxes
// or as nothing.
QString withVisibleControls(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar character : text) {
        if (character.category() == QChar::Other_Control)
            shown += u"\\x%1"_s.arg(uint(character.unicode()), 2, 16, QChar(u'0'));
        else
            shown += character;
    }
    return shown;
}

// A short key of the results' bytes, so that a repeated delivery is known without keeping them.
QByteArray deliveryKey(const QByteArray &name, const QByteArray &body)
{
    return name + '\0' + QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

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

TFRemTesting::TFRemTesting(const TozmTest &test, QWidget *parent, RemoteTestingSetup setup)
    : QDialog(parent),
      Panel1(makePanel(this, 94)),
      Label2(new QLabel(Panel1)),
      Label3(new QLabel(u"Куда записывать результаты"_s, Panel1)),
      DE(new DirectoryEdit(Panel1)),
      CheckBox1(new QCheckBox(u"Ограничение по времени"_s, Panel1)),
      RxCalcEdit1(new MinutesEdit(MaxLimitMinutes, Panel1)),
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
      SerSocket(new RemoteServer(MaxServedClients, std::move(setup.clock), this)),
      TimerTick(new QTimer(this)),
      CircledTick(new QTimer(this)),
      m_store(new ResultStore(this))
{
    buildComponents();
    m_webAddress = setup.address;

    const Settings settings;
    DE->setText(settings.resultsDir());
    m_placesEdit->setValue(settings.maxServedClients());
    connect(m_placesEdit, &QSpinBox::valueChanged, this, [this] { updatePlaces(); });
    DE->lineEdit()->setCursorPosition(0);
    Test.Assign(test);
    Label2->setText(fromCp1251(Test.TestName()));

    SGrid->setColCount(3);
    SGrid->setFixedCols(1);
    SGrid->Columns(0)->setAlignment(TFormatColumn::AlignCenter);
    // The longest status must fit, in whatever face stands in for the window's font.
    int statusWidth = StatusColumnWidth;
    for (const QString &text : { TakingResults, ReadyForTesting, ResultsUnreadable, ResultsUnwritable,
             ResultsStoredLate, ResultsOfOtherTest })
        statusWidth = qMax(statusWidth, SGrid->fontMetrics().horizontalAdvance(text) + 8);
    SGrid->setColumnWidth(1, statusWidth);
    SGrid->setRowCount(2);
    SGrid->SetCellText(0, 0, u"№"_s);
    SGrid->SetCellText(1, 0, u"Состояние"_s);
    SGrid->SetCellText(2, 0, u"Ф.И.О."_s);
    FormResize();

    SerSocket->setTest(Test);
    connectGuarded(SerSocket, &RemoteServer::clientConnected, this,
        [this](int index) { SerSocketClientConnect(index); });
    connectGuarded(SerSocket, &RemoteServer::clientDisconnected, this,
        [this](int index) { SerSocketClientDisconnect(index); });
    connectGuarded(SerSocket, &RemoteServer::clientError, this,
        [this](int index, int code) { SerSocketClientError(index, code); });
    connectGuarded(SerSocket, &RemoteServer::frameReceived, this,
        [this](int index, const QByteArray &body) { HandleFrame(index, body); });
    connectGuarded(SerSocket, &RemoteServer::clientStarted, this,
        [this](int index, quint16 limit) { clientStarted(index, limit); });

    showCounts();
    CircledTick->setInterval(TickInterval);
    SerSocket->listen(setup.address, setup.port);
    CircledTick->start();
    openWebServer(setup.webPort.value_or(settings.webPort()));
    updatePlaces();
    updateActions();
}

TFRemTesting::~TFRemTesting()
{
    // Results still being written are finished; then the connections close before the table they
    // report to goes.
    delete m_store;
    delete m_web;
    delete SerSocket;
}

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

    const std::pair<QObject *, const char16_t *> names[] = { { Panel1, u"Panel1" }, { Label2, u"Label2" },
        { Label3, u"Label3" }, { DE, u"DE" }, { CheckBox1, u"CheckBox1" }, { RxCalcEdit1, u"RxCalcEdit1" },
        { Label1, u"Label1" }, { clockbox, u"clockbox" }, { Panel2, u"Panel2" }, { SGrid, u"SGrid" },
        { Panel3, u"Panel3" }, { BitBtn1, u"BitBtn1" }, { BitBtn2, u"BitBtn2" }, { BitBtn3, u"BitBtn3" },
        { Ac_TStart, u"Ac_TStart" }, { Ac_TStop, u"Ac_TStop" }, { Ac_Close, u"Ac_Close" },
        { SerSocket, u"SerSocket" }, { TimerTick, u"TimerTick" }, { CircledTick, u"CircledTick" } };
    for (const auto &[object, name] : names)
        object->setObjectName(QString::fromUtf16(name));

    Label2->setFixedHeight(31);
    Label2->setAlignment(Qt::AlignCenter);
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
    m_placesEdit->setRange(1, MostServedClients);
    m_placesEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_placesEdit->setAlignment(Qt::AlignRight);
    m_placesEdit->setFixedWidth(40);
    m_placesEdit->setAccessibleName(m_placesLabel->text());
    m_placesEdit->setToolTip(u"Сколько компьютеров учащихся получают тест одновременно"_s);
    m_webPortEdit->setObjectName(u"webPortEdit"_s);
    m_webPortLabel->setBuddy(m_webPortEdit);
    m_webPortEdit->setRange(1, 65535);
    m_webPortEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_webPortEdit->setAlignment(Qt::AlignRight);
    m_webPortEdit->setFixedWidth(52);
    m_webPortEdit->setAccessibleName(m_webPortLabel->text());
    m_webPortEdit->setToolTip(u"Порт, по которому браузеры учащихся открывают тест; пока через браузер никто "
                              u"не подключился, его можно сменить"_s);
    connectGuarded(m_webPortEdit, &QSpinBox::editingFinished, this, [this] { changeWebPort(); });

    auto *directoryRow = new QHBoxLayout;
    directoryRow->setContentsMargins(8, 0, 8, 2);
    directoryRow->addWidget(Label3);
    directoryRow->addSpacing(4);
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

    SGrid->setItemDelegate(new ClientTableDelegate(this, SGrid));
    SGrid->viewport()->installEventFilter(this);
    SGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    connectGuarded(Ac_TStart, &QAction::triggered, this, [this](bool) { Ac_TStartExecute(); });
    connectGuarded(Ac_TStop, &QAction::triggered, this, [this](bool) { Ac_TStopExecute(); });
    connectGuarded(Ac_Close, &QAction::triggered, this, [this](bool) { Ac_CloseExecute(); });

    auto *buttonRow = new QHBoxLayout(Panel3);
    buttonRow->setContentsMargins(8, 4, 8, 6);
    m_counts->setObjectName(u"counts"_s);
    // A line of its own under the table: beside the buttons it was cut short at the window's first
    // size.
    m_counts->setContentsMargins(8, 4, 8, 0);
    buttonRow->addStretch(1);
    m_addTime->setObjectName(u"addTime"_s);
    m_addTime->setToolTip(u"Добавить время к ограничению выбранным в таблице учащимся"_s);
    m_addTime->setStatusTip(m_addTime->toolTip());
    connectGuarded(m_addTime, &QAction::triggered, this, [this](bool) { addExtraTime(); });
    connect(
        SGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateActions(); });
    connect(SGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateActions(); });
    m_addTimeButton->setDefaultAction(m_addTime);
    m_addTimeButton->setFocusPolicy(Qt::StrongFocus);
    buttonRow->addWidget(m_addTimeButton);
    buttonRow->addSpacing(8);
    for (auto [button, action] : { std::pair { BitBtn1, Ac_TStart }, std::pair { BitBtn2, Ac_TStop },
             std::pair { BitBtn3, Ac_Close } }) {
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setMinimumWidth(90);
        button->setFocusPolicy(Qt::StrongFocus);
        buttonRow->addWidget(button);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(m_webPanel);
    layout->addWidget(Panel2);
    layout->addWidget(SGrid, 1);
    layout->addWidget(m_counts);
    layout->addWidget(Panel3);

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

    TimerTick->setInterval(TickInterval);
    connect(TimerTick, &QTimer::timeout, this, [this] { guarded(this, [this] { TimerTickTimer(); }); });
    connect(CircledTick, &QTimer::timeout, this, [this] { guarded(this, [this] { CircledTickTimer(); }); });
}

void TFRemTesting::FormResize()
{
    SGrid->setColumnWidth(
        2, SGrid->viewport()->width() - SGrid->columnWidth(0) - SGrid->columnWidth(1) - NameColumnSlack);
}

bool TFRemTesting::eventFilter(QObject *watched, QEvent *event)
{
    // The grid gets its size from the layout after the window's own resizing.
    if (watched == SGrid->viewport() && event->type() == QEvent::Resize)
        FormResize();
    return QDialog::eventFilter(watched, event);
}

void TFRemTesting::CheckBox1Click()
{
    RxCalcEdit1->setEnabled(CheckBox1->isChecked());
}

void TFRemTesting::updateActions()
{
    Ac_TStart->setEnabled(!m_testing && Test.QuestCount() > 0);
    Ac_TStop->setEnabled(m_testing);
    Ac_Close->setEnabled(!m_testing);
    m_addTime->setEnabled(!selectedClients().isEmpty() || !selectedBrowserStudents().isEmpty());
}

QList<QPointer<RemoteConnection>> TFRemTesting::selectedClients() const
{
    QList<QPointer<RemoteConnection>> clients;
    QList<int> rows;
    // The current row counts as chosen, also when the keyboard has moved to it without selecting.
    QModelIndexList cells = SGrid->selectionModel()->selectedIndexes();
    cells.append(SGrid->currentIndex());
    for (const QModelIndex &cell : std::as_const(cells)) {
        if (cell.isValid() && !rows.contains(cell.row()) && cell.row() < SerSocket->connectionCount())
            rows.append(cell.row());
    }
    std::sort(rows.begin(), rows.end());
    for (const int index : std::as_const(rows))
        clients.append(SerSocket->connection(index));
    return clients;
}

void TFRemTesting::addExtraTime()
{
    const QList<QPointer<RemoteConnection>> clients = selectedClients();
    const QList<int> browserStudents = selectedBrowserStudents();
    if (clients.isEmpty() && browserStudents.isEmpty())
        return;
    ExtraTimeDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog ran a nested loop: clients may have moved or gone.
    const int minutes = dialog.minutes();
    QStringList lengthened;
    QStringList started;
    for (const QPointer<RemoteConnection> &client : clients) {
        const int index = SerSocket->indexOf(client);
        if (index < 0)
            continue;
        const QString shown = shownName(index);
        if (client->data().Started) {
            started.append(shown);
            continue;
        }
        client->setExtraSeconds(quint16(minutes * 60));
        lengthened.append(shown);
    }
    const QStringList lengthenedNow = addBrowserExtraTime(browserStudents, minutes);
    QString text = u"Дополнительное время (%1 мин) получат при запуске: %2"_s.arg(minutes).arg(
        lengthened.isEmpty() ? u"никто"_s : lengthened.join(u", "_s));
    if (!lengthenedNow.isEmpty()) {
        const QString now
            = u"В браузере время продлено сразу (%1 мин): "_s.arg(minutes) + lengthenedNow.join(u", "_s);
        text = clients.isEmpty() ? now : text + u'\r' + now;
    }
    if (!started.isEmpty())
        text += u"\rТест уже запущен, время не изменится: "_s + started.join(u", "_s);
    Dialogs::ask(this, { u"Добавить время"_s, text, Dialogs::Icon::Information });
}

void TFRemTesting::showClock()
{
    clockbox->setTime(m_totalSeconds, m_clockSeconds);
}

QString TFRemTesting::caption(const Client &client) const
{
    switch (client.status) {
    case ClientStatus::WaitingForInfo:
        return WaitingForInfo;
    case ClientStatus::WaitingForTest:
        return WaitingForTest;
    case ClientStatus::Ready:
        return ReadyForTesting;
    case ClientStatus::Testing:
        return TestingUnderWay;
    case ClientStatus::TakingResults:
        return TakingResults;
    case ClientStatus::Stored:
        return ResultsStored;
    case ClientStatus::StoredLate:
        return ResultsStoredLate;
    case ClientStatus::StoredOtherTest:
        return ResultsOfOtherTest;
    case ClientStatus::Unwritable:
        return ResultsUnwritable;
    case ClientStatus::Unreadable:
        return ResultsUnreadable;
    case ClientStatus::ConnectionLost:
        return ConnectionLost;
    case ClientStatus::WaitingAgain:
        return WaitingAgain;
    case ClientStatus::Leaving:
        return Leaving;
    case ClientStatus::Failed:
        return u"ошибка %1 клиента"_s.arg(client.errorCode);
    }
    return {};
}

void TFRemTesting::setStatus(int index, ClientStatus status)
{
    m_clients[index].status = status;
    showClient(index);
    // The name takes the colour of its status.
    SGrid->viewport()->update();
    showCounts();
}

void TFRemTesting::showClient(int index)
{
    showRow(index + 1, m_clients.at(index));
}

void TFRemTesting::showRow(int row, const Client &client)
{
    SGrid->SetCellText(1, row, caption(client));
    const QString name = withVisibleControls(fromCp1251(client.name));
    SGrid->SetCellText(2, row, client.inBrowser ? name + u" (браузер)"_s : name);
}

void TFRemTesting::showTable()
{
    const int rows = int(m_clients.size() + m_browser.size());
    SGrid->setRowCount(qMax(rows, 1) + 1);
    for (int row = 1; row <= rows; ++row)
        SGrid->SetCellText(0, row, QString::number(row));
    if (rows == 0) {
        // The empty table keeps one row, numbered 0.
        SGrid->SetCellText(0, 1, u"0"_s);
        SGrid->SetCellText(1, 1, QString());
        SGrid->SetCellText(2, 1, QString());
    }
    for (int row = 1; row <= rows; ++row)
        showRow(row, *clientOfRow(row));
    showCounts();
}

const TFRemTesting::Client *TFRemTesting::clientOfRow(int row) const
{
    const int index = row - 1;
    if (index >= 0 && index < m_clients.size())
        return &m_clients.at(index);
    const int position = index - int(m_clients.size());
    if (position >= 0 && position < m_browser.size())
        return &m_browser.at(position).client;
    return nullptr;
}

QString TFRemTesting::shownName(int index) const
{
    const QString name = SGrid->cellText(2, index + 1);
    return name.isEmpty() ? u"№ %1"_s.arg(index + 1) : name;
}

void TFRemTesting::showCounts()
{
    QMap<ClientStatus, int> byStatus;
    for (const Client &client : std::as_const(m_clients))
        ++byStatus[client.status];
    for (const BrowserStudent &student : std::as_const(m_browser))
        ++byStatus[student.client.status];
    m_counts->setText(u"Подключено: %1   готовы: %2   идёт тестирование: %3   результаты записаны: %4   "
                      u"прервана связь: %5"_s.arg(SerSocket->connectionCount() + m_browser.size())
                          .arg(byStatus.value(ClientStatus::Ready))
                          .arg(byStatus.value(ClientStatus::Testing))
                          .arg(m_storedCount)
                          .arg(byStatus.value(ClientStatus::ConnectionLost))
        + (m_lateCount > 0 ? u"   с опозданием: %1"_s.arg(m_lateCount) : QString())
        + (m_browser.isEmpty() ? QString() : u"   из них в браузере: %1"_s.arg(m_browser.size())));
}

bool TFRemTesting::mayCloseWhileSomeoneTests()
{
    QStringList testing;
    for (int index = 0; index < m_clients.size(); ++index) {
        if (status(index) == ClientStatus::Testing)
            testing.append(shownName(index));
    }
    for (const BrowserStudent &student : std::as_const(m_browser)) {
        if (student.client.status == ClientStatus::Testing)
            testing.append(fromCp1251(student.client.name));
    }
    if (testing.isEmpty())
        return true;
    return Dialogs::ask(this,
               { u"Подтверждение"_s,
                   u"Ещё не вернули результаты: %1.\rЕсли закрыть окно, их результаты не будут приняты "
                   u"сейчас.\rЗакрыть окно?"_s.arg(testing.join(u", "_s)),
                   Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No })
        == Dialogs::Yes;
}

void TFRemTesting::SerSocketClientConnect(int index)
{
    Q_ASSERT(index == m_clients.size());
    m_clients.append(Client());
    showTable();
}

void TFRemTesting::SerSocketClientDisconnect(int index)
{
    m_clients.removeAt(index);
    showTable();
}

void TFRemTesting::SerSocketClientError(int index, int code)
{
    m_clients[index].errorCode = code;
    setStatus(index, ClientStatus::Failed);
}

void TFRemTesting::clientStarted(int index, quint16 limit)
{
    setStatus(index, ClientStatus::Testing);
    if (limit == 0)
        return;
    m_deadlines.insert(m_clients.at(index).name, SerSocket->now() + std::chrono::seconds(limit) + LateGrace);
    // The clock runs until the longest limit given has run out.
    if (m_totalSeconds > 0 && limit > m_clockSeconds) {
        m_clockSeconds = limit;
        showClock();
    }
}

void TFRemTesting::resumedAnswering(int index, quint32 secondsLeft)
{
    // It answers the test it was started with before: it is not started again.
    SerSocket->socketData(index).Started = true;
    const QByteArray &name = m_clients.at(index).name;
    if (secondsLeft != AnsweringWithoutLimit && !m_deadlines.contains(name))
        m_deadlines.insert(name, SerSocket->now() + std::chrono::seconds(secondsLeft) + LateGrace);
    setStatus(index, ClientStatus::Testing);
}

void TFRemTesting::HandleFrame(int index, const QByteArray &body)
{
    switch (frameCode(body)) {
    case rmStudentName: {
        const std::optional<QByteArray> name = decodeStudentName(body);
        if (!name)
            return;
        if (!SerSocket->acceptName(index, *name)) {
            SerSocket->SendCode(index, rmRefused);
            return;
        }
        m_clients[index].name = *name;
        setStatus(index, ClientStatus::WaitingForTest);
        SerSocket->SendTest(index);
        return;
    }
    case rmAlive:
        if (index >= SerSocket->servedCount())
            return;
        SerSocket->socketData(index).LastSeen = SerSocket->now();
        if (status(index) == ClientStatus::ConnectionLost)
            setStatus(index, ClientStatus::WaitingAgain);
        return;
    case rmLeaving:
        SerSocket->socketData(index).LastSeen = SerSocket->now();
        setStatus(index, ClientStatus::Leaving);
        return;
    case rmReady:
        // Only a student who was sent the test can hold it: a connection without an accepted name
        // is neither shown ready nor started.
        if (!SerSocket->nameAccepted(index))
            return;
        if (const std::optional<quint32> left = decodeAnsweringLeft(body)) {
            resumedAnswering(index, *left);
            return;
        }
        setStatus(index, ClientStatus::Ready);
        if (m_testing)
            SerSocket->StartClient(index, m_totalSeconds);
        return;
    case rmResults:
        // Only a student whose name was accepted has a result file to go to; anything else is
        // refused before a byte of it is looked at.
        if (!SerSocket->nameAccepted(index)) {
            SerSocket->SendCode(index, rmRefused);
            return;
        }
        storeResults(index, body);
        return;
    default:
        return;
    }
}

void TFRemTesting::storeResults(int index, const QByteArray &body)
{
    const QByteArray name = m_clients.at(index).name;
    // A delivery whose taking did not reach the student comes again: it is taken, not stored twice.
    const QByteArray key = deliveryKey(name, body);
    if (const auto stored = m_deliveries.constFind(key); stored != m_deliveries.cend()) {
        setStatus(index, *stored);
        SerSocket->SendCode(index, rmResultsTaken);
        return;
    }
    const auto deadline = m_deadlines.constFind(name);
    const bool late = deadline != m_deadlines.cend() && SerSocket->now() > *deadline;
    setStatus(index, ClientStatus::TakingResults);
    const QPointer<RemoteConnection> connection = SerSocket->connection(index);
    // The client's next frames wait until these results are answered.
    connection->holdReading();
    m_store->store(
        body, resultFileNamer(name), [this, connection, name, key, late](const StoredResult &stored) {
            guarded(this, [&] { resultsStored(connection, name, stored, key, late); });
            if (connection)
                connection->resumeReading();
        });
}

void TFRemTesting::resultsStored(const QPointer<RemoteConnection> &connection, const QByteArray &name,
    const StoredResult &stored, const QByteArray &key, bool late)
{
    // The client may have moved up or gone while its results were stored, and again during a box.
    const auto currentIndex = [&] { return SerSocket->indexOf(connection); };
    if (stored.readCode != rcOk) {
        QString text
            = u"Не могу принять результаты тестирования для\r"_s + withVisibleControls(fromCp1251(name));
        if (currentIndex() >= 0) {
            setStatus(currentIndex(), ClientStatus::Unreadable);
            // A client that sends nothing readable must not keep the teacher answering boxes.
            if (++m_clients[currentIndex()].unreadableInARow >= MostUnreadableInARow) {
                text += u"\rРезультаты этого компьютера не удалось принять %1 раза подряд: связь с ним "
                        u"разорвана."_s.arg(MostUnreadableInARow);
                connection->close(UnreadableResultsError);
            }
        }
        Dialogs::ask(this, { u"Ошибка"_s, text });
        return;
    }
    if (currentIndex() >= 0)
        m_clients[currentIndex()].unreadableInARow = 0;
    if (!stored.error.isEmpty()) {
        // The status stays and the client is not told: its results are not where they belong.
        showUnhandledError(this, stored.error + u'\r' + recoveryNote(stored));
        return;
    }
    if (stored.writeCode != rcOk) {
        Dialogs::ask(this,
            { u"Ошибка"_s, ResultMessages[stored.writeCode].toString() + u'\r' + recoveryNote(stored) });
        if (currentIndex() < 0)
            return;
        setStatus(currentIndex(), ClientStatus::Unwritable);
        SerSocket->SendCode(currentIndex(), rmResultsTaken);
        return;
    }
    const ClientStatus result = stored.testName != Test.TestName() ? ClientStatus::StoredOtherTest
        : late                                                     ? ClientStatus::StoredLate
                                                                   : ClientStatus::Stored;
    m_deliveries.insert(key, result);
    ++m_storedCount;
    if (late)
        ++m_lateCount;
    if (currentIndex() < 0) {
        showCounts();
        return;
    }
    setStatus(currentIndex(), result);
    SerSocket->SendCode(currentIndex(), rmResultsTaken);
}

std::function<QString(const QByteArray &)> TFRemTesting::resultFileNamer(const QByteArray &name) const
{
    // The directory and the name as they are now; whether the file exists, when it is written. A
    // result goes under the name of the test it answers.
    return [directory = absoluteFromHome(DE->text().trimmed()), name](
               const QByteArray &testName) { return MakeResultFileName(directory, name, testName); };
}

QString TFRemTesting::ResultFileName(int row) const
{
    const Client *client = clientOfRow(row);
    return resultFileNamer(client ? client->name : QByteArray())(Test.TestName());
}

bool TFRemTesting::CheckResultsDir()
{
    QString dir = DE->text().trimmed();
    if (dir.isEmpty()) {
        Dialogs::ask(this,
            { u"Предупреждение"_s, u"Не выбран каталог\rдля записи результатов тестирования!"_s,
                Dialogs::Icon::Warning });
        DE->setFocus();
        return false;
    }
    dir = absoluteFromHome(dir);
    // One final separator goes; the root directory keeps its only one.
    if (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    // The field shows, and the results go to, exactly the directory that was checked.
    DE->setText(dir);
    DE->lineEdit()->setCursorPosition(0);
    if (QDir(dir).exists())
        return true;
    if (!Dialogs::confirm(this, u"Каталог \"%1\" не существует.\rВы хотите создать его?"_s.arg(dir)))
        return false;
    if (!CreateDirPath(dir)) {
        Dialogs::error(this, u"Не могу создать каталог!"_s);
        return false;
    }
    return true;
}

void TFRemTesting::Ac_TStartExecute()
{
    RxCalcEdit1->interpretText();
    if (!CheckResultsDir())
        return;
    Panel1->setEnabled(false);
    m_totalSeconds = m_clockSeconds = quint16(RxCalcEdit1->value() * 60);
    showClock();
    for (int index = 0; index < SerSocket->servedCount(); ++index) {
        if (status(index) == ClientStatus::Ready)
            SerSocket->StartClient(index, m_totalSeconds);
    }
    m_web->start(m_totalSeconds);
    for (const BrowserStudent &student : std::as_const(m_browser)) {
        if (student.client.status == ClientStatus::Ready)
            setBrowserStatus(student.session, ClientStatus::Testing);
    }
    m_testing = true;
    TimerTick->start();
    updateActions();
}

void TFRemTesting::Ac_TStopExecute()
{
    m_testing = false;
    SerSocket->SendStopAll();
    m_web->stop();
    EndTesting();
}

void TFRemTesting::EndTesting()
{
    TimerTick->stop();
    // Those being tested go on to their own limits; who joins now waits for the next start.
    m_web->closeStart();
    m_totalSeconds = 0;
    m_clockSeconds = 0;
    showClock();
    m_testing = false;
    Panel1->setEnabled(true);
    updateActions();
}

void TFRemTesting::TimerTickTimer()
{
    if (m_totalSeconds == 0) {
        ++m_clockSeconds;
    } else if (m_clockSeconds > 0) {
        --m_clockSeconds;
    } else {
        EndTesting();
        return;
    }
    showClock();
}

void TFRemTesting::CircledTickTimer()
{
    // Closing renumbers the connections, so it comes before the loop over them.
    SerSocket->closeNameless();
    const Moment now = SerSocket->now();
    for (int index = 0; index < SerSocket->servedCount(); ++index) {
        TSocketData &record = SerSocket->socketData(index);
        // A client whose frame is still coming in, waits for memory or is being handled, is not
        // silent.
        if (now - record.LastSeen > SilenceLimit && !record.Receiving && !SerSocket->isHandlingFrame(index)
            && !SerSocket->isWaitingForMemory(index)) {
            setStatus(index, ClientStatus::ConnectionLost);
            record.LastSeen = now;
        }
        SerSocket->SendCode(index, rmPing);
    }
}

void TFRemTesting::Ac_CloseExecute()
{
    if (m_testing) {
        Dialogs::ask(this, { u"Предупреждение"_s, ClosingRefused });
        return;
    }
    if (mayCloseWhileSomeoneTests())
        accept();
}

void TFRemTesting::closeEvent(QCloseEvent *event)
{
    if (m_testing && SGrid->cellText(0, 1) != u"0"_s) {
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
    done(QDialog::Accepted);
}

void TFRemTesting::done(int result)
{
    Settings().writeMaxServedClients(m_placesEdit->value());
    Settings().writeWebPort(quint16(m_webPortEdit->value()));
    QDialog::done(result);
}

void TFRemTesting::reject()
{
    if (Ac_Close->isEnabled())
        Ac_Close->trigger();
}

void TFRemTesting::SGridDrawCell(
    QPainter &painter, int column, int row, const QStyleOptionViewItem &option) const
{
    const QRect rect = option.rect;
    // Fixed cells are not enabled items; their text is still drawn in the active colours.
    QPalette palette = option.palette;
    palette.setCurrentColorGroup(QPalette::Active);
    const bool fixed = column < SGrid->fixedCols();
    const bool focused = option.state & QStyle::State_HasFocus;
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
    const int left = column == 0 ? (rect.left() + rect.right() + 1 - textWidth) / 2 : rect.left() + 3;
    painter.setClipRect(rect);
    painter.drawText(QRect(left, rect.top() + 2, rect.right() + 1 - left, rect.height() - 2),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    if (focused) {
        QStyleOptionFocusRect focus;
        focus.initFrom(SGrid);
        focus.rect = rect;
        SGrid->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, SGrid);
    }
    painter.restore();
}

void RunRemoteTesting(const TozmTest &test, QWidget *parent, const RemoteTestingSetup &setup)
{
    TFRemTesting window(test, parent, setup);
    window.exec();
}
