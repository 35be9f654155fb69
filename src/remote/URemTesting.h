#pragma once

#include "RemoteProtocol.h"
#include "RemoteTestingSetup.h"
#include "SessionStore.h"
#include "SocketData.h"
#include "UGenOzmel.h"

#include <QDialog>
#include <QHostAddress>
#include <QPointer>
#include <QStyle>
#include <functional>
#include <memory>

class ClassroomSession;
class ClockFace;
class DirectoryEdit;
class MinutesEdit;
class QAction;
class QCheckBox;
class QLabel;
class QSpinBox;
class QStyleOptionViewItem;
class QTimer;
class QToolButton;
class RemoteConnection;
class RemoteServer;
class ResultStore;
struct StoredResult;
struct UnstoredDelivery;
class TTEZFormatStringGrid;
class WebJoinPanel;
class WebTestServer;

// The remote testing window: hands one test to the student computers that connect, follows each of
// them in the client table, starts and stops the testing with an optional limit, probes the served
// clients every second and stores every result that comes back.
class TFRemTesting : public QDialog
{
    Q_OBJECT

public:
    // Throws std::runtime_error with the reason when the port cannot be listened on, for the command
    // guard of the command that opens the window to show.
    explicit TFRemTesting(const TozmTest &test, QWidget *parent = nullptr, RemoteTestingSetup setup = {});
    ~TFRemTesting() override;

    RemoteServer &server() const { return *SerSocket; }
    // The web server for students in a browser; it listens unless its port could not be opened.
    WebTestServer &webServer() const { return *m_web; }
    // The window's own copy, the one sent to the students.
    const TozmTest &testSent() const { return Test; }
    // The students, their limits and their deliveries, kept in the session store.
    const ClassroomSession &session() const { return *m_session; }
    quint16 TotalSeconds() const { return m_totalSeconds; }
    quint16 ClockSeconds() const { return m_clockSeconds; }
    bool Testing() const { return m_testing; }

    bool CheckResultsDir();
    void EndTesting();
    // Where results of the window's own test from the client on this row would be written now.
    QString ResultFileName(int row) const;

    void Ac_TStartExecute();
    void Ac_TStopExecute();
    void Ac_CloseExecute();
    // Esc is the Закрыть button.
    void reject() override;
    // Keeps the number of places for the next time.
    void done(int result) override;
    void TimerTickTimer();
    void CircledTickTimer();

    // Draws one cell of the client table over the background of its state.
    void SGridDrawCell(QPainter &painter, int column, int row, const QStyleOptionViewItem &option) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildComponents();
    void FormResize();
    void CheckBox1Click();
    void updateActions();
    void showClock();
    QList<QPointer<RemoteConnection>> selectedClients() const;
    void addExtraTime();

    void SerSocketClientConnect(int index);
    void SerSocketClientDisconnect(int index);
    void SerSocketClientError(int index, int code);
    void HandleFrame(int index, const QByteArray &body);
    void storeResults(int index, const QByteArray &body);
    void resultsStored(const QPointer<RemoteConnection> &connection, int student, const StoredResult &stored,
        bool late, const QByteArray &body);
    // A delivery that no copy holds is kept and stored again: on a timer, and when the teacher has
    // answered the box that reported it.
    void keepUnstored(int student, const StoredResult &stored, const QByteArray &body);
    void retryUnstored();
    void unstoredKept(const UnstoredDelivery &delivery, const StoredResult &stored);
    // Tells the student whose delivery has a copy now that it was taken.
    void deliveryTaken(int student, DeliveryState state);
    // rmResultsTaken to the clients still connected, once the store has committed their deliveries.
    void sendResultsTaken(const QList<QPointer<RemoteConnection>> &connections);
    void startClient(int index);
    void offerToResume();
    void takeUpTesting();

    // What a client is doing, as its status cell says it.
    enum class ClientStatus {
        WaitingForInfo,
        WaitingForTest,
        Ready,
        Testing,
        TakingResults,
        Stored,
        StoredLate, // stored, though it came after the client's limit had run out
        StoredOtherTest, // stored under the name of the test it answers, which is not this window's
        Unwritable,
        Unreadable,
        ConnectionLost,
        WaitingAgain,
        Leaving,
        Failed, // a socket error; the code is kept with the client
    };
    // One client of the table, in connection order.
    struct Client
    {
        ClientStatus status = ClientStatus::WaitingForInfo;
        int errorCode = 0;
        QByteArray name; // as it came, in code page 1251
        int student = -1; // of the session, once the name is accepted
        int unreadableInARow = 0; // results that could not be read since the last readable ones
        bool delivered = false; // results came on this connection before
        bool inBrowser = false; // a student in a browser rather than the student program
        QString note; // shown after the status: the other name inside the stored result
    };
    static ClientStatus statusOf(DeliveryState state);

    void clientStarted(int index, quint16 limit);
    void resumedAnswering(int index, quint32 secondsLeft);
    QString caption(const Client &client) const;
    ClientStatus status(int index) const { return m_clients.at(index).status; }
    void setStatus(int index, ClientStatus status);
    void showClient(int index);
    void showCounts();
    QString shownName(int index) const;
    bool mayCloseWhileSomeoneTests();
    std::function<QString(const QByteArray &)> resultFileNamer(const QByteArray &name) const;
    // Every row of the table: the student programs in connection order, then the students in a
    // browser in the order they joined.
    void showTable();
    void showRow(int row, const Client &client);
    // The client of a row of the table, or nothing for the empty table's row.
    const Client *clientOfRow(int row) const;

    // Students in a browser (URemTestingWeb.cpp). They take places of "Мест для учащихся" as the
    // student programs do.
    struct BrowserStudent
    {
        int session;
        Client client;
    };
    void openWebServer(quint16 port);
    void changeWebPort();
    // The addresses and the join code, or that the code was withdrawn.
    void showWebJoin();
    bool webPlaceFree() const;
    void updatePlaces();
    int browserPosition(int session) const;
    void setBrowserStatus(int session, ClientStatus status);
    void webStudentJoined(int session);
    void webOnlineChanged(int session);
    void webStudentFinished(int session);
    void webResultsStored(
        int session, const QByteArray &key, const StoredResult &result, const QByteArray &body);
    QList<int> selectedBrowserStudents() const;
    QStringList addBrowserExtraTime(const QList<int> &sessions, int minutes);

    TozmTest Test;
    QList<Client> m_clients;
    QList<BrowserStudent> m_browser;
    QHostAddress m_webAddress;
    // The table shows its empty row, numbered 0: every client that came has gone again. Before the
    // first client the row has no number, and closing during the testing is refused.
    bool m_allClientsGone = false;
    int m_retriesRunning = 0; // stores of unstored deliveries not come back yet
    quint16 m_totalSeconds = 0;
    quint16 m_clockSeconds = 0;
    bool m_testing = false;

    QWidget *Panel1; // the settings, disabled while testing
    QLabel *Label2; // the test's name
    QLabel *Label3;
    DirectoryEdit *DE; // the results directory
    QCheckBox *CheckBox1;
    MinutesEdit *RxCalcEdit1; // the time limit in minutes
    QLabel *Label1;
    QLabel *m_placesLabel;
    QSpinBox *m_placesEdit; // how many student computers are served at once
    QLabel *m_webPortLabel;
    QSpinBox *m_webPortEdit; // the port of the web server for browsers
    WebJoinPanel *m_webPanel;
    ClockFace *clockbox;
    QWidget *Panel2;
    TTEZFormatStringGrid *SGrid; // the client table
    QWidget *Panel3;
    QToolButton *BitBtn1;
    QToolButton *BitBtn2;
    QToolButton *BitBtn3;
    QLabel *m_counts; // how many clients are in which state
    QToolButton *m_addTimeButton;
    QAction *Ac_TStart;
    QAction *Ac_TStop;
    QAction *Ac_Close;
    QAction *m_addTime; // extra time for the selected clients
    QTimer *TimerTick; // the countdown
    QTimer *CircledTick; // keep-alive probes and the silence watch
    // The window lets its session go only when the teacher closes it: the session is then no longer
    // offered to continue, while one whose program died stays interrupted.
    struct ClosingSession
    {
        void operator()(ClassroomSession *session) const;
    };
    // In the order of their lives: the session and its store outlive the servers that feed it, and
    // the results still being written are finished before the connections close.
    std::unique_ptr<SessionStore> m_sessionStore;
    std::unique_ptr<ClassroomSession, ClosingSession> m_session;
    std::unique_ptr<RemoteServer> SerSocket;
    std::unique_ptr<WebTestServer> m_web;
    std::unique_ptr<ResultStore> m_store;
};

// Shows the remote testing window for a copy of the test, modally, and destroys it when it closes.
void RunRemoteTesting(const TozmTest &test, QWidget *parent, const RemoteTestingSetup &setup = {});
