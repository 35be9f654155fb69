#include "ClockFace.h"
#include "FormatColumn.h"
#include "FormatGrid.h"
#include "SampleTests.h"
#include "ScreenReaderAlerts.h"
#include "ScriptedDialogs.h"
#include "StatusPage.h"
#include "UFrViewTest.h"
#include "UViewTest.h"
#include "WindowAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One AT-SPI event as a screen reader receives it.
struct Heard
{
    QString event; // "object:state-changed:focused", "object:state-changed:showing", "window:activate"
    QString role;
    QString name;
    QString description;
};

// Listens on the accessibility bus, as Orca does, through the system's pyatspi: what reaches a
// screen reader from this program, not what its accessibility tree holds.
class BusListener
{
public:
    BusListener()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(u"/usr/bin/python3"_s, { QStringLiteral(OZMEL_ATSPI_LISTENER) });
    }
    ~BusListener()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    BusListener(const BusListener &) = delete;
    BusListener &operator=(const BusListener &) = delete;

    bool waitUntilReady()
    {
        while (!m_ready && m_process.waitForReadyRead(10000))
            read();
        return m_ready;
    }

    const QList<Heard> &heard()
    {
        QCoreApplication::processEvents();
        read();
        return m_heard;
    }

    // Whether a notification of exactly `text` came into view, and how often.
    qsizetype notices(const QString &text)
    {
        return std::count_if(heard().cbegin(), heard().cend(), [&](const Heard &event) {
            return event.event == u"object:state-changed:showing"_s && event.role == u"notification"_s
                && event.name == text;
        });
    }

    // The last object that took the focus before `marker` was told: what a reader reads last.
    std::optional<Heard> lastFocusBefore(const QString &marker)
    {
        std::optional<Heard> last;
        for (const Heard &event : heard()) {
            if (event.role == u"notification"_s && event.name == marker)
                return last;
            if (event.event == u"object:state-changed:focused"_s)
                last = event;
        }
        return std::nullopt;
    }

    void forget() { m_heard.clear(); }

private:
    void read()
    {
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).chopped(1);
            if (line == u"ready"_s) {
                m_ready = true;
                continue;
            }
            const QStringList fields = line.split(u'\t');
            if (fields.size() == 4)
                m_heard.append({ fields.at(0), fields.at(1), fields.at(2), fields.at(3) });
        }
    }

    QProcess m_process;
    bool m_ready = false;
    QList<Heard> m_heard;
};

bool shownActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

// What Orca hears from the program through Qt's accessibility bridge: run by
// run-on-accessibility-bus.sh, with a private accessibility bus and the bridge on.
class tst_ScreenReaderSpeech : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { m_listener->forget(); }
    void cleanupTestCase() { m_listener.reset(); }
    void timedTestSpeaksTheQuestionAndTheTimeLeft();
    void statusIsSpokenOnceAndTheWindowIsAFrame();
    void tableReadsItsCurrentCellOnEntry();

private:
    std::unique_ptr<BusListener> m_listener;
};

void tst_ScreenReaderSpeech::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("Needs the accessibility bus: run through run-on-accessibility-bus.sh");
    WindowAccessible::install();
    m_listener = std::make_unique<BusListener>();
    QVERIFY2(m_listener->waitUntilReady(), "the AT-SPI listener did not start");
    QTRY_VERIFY2(QAccessible::isActive(), "Qt's accessibility bridge did not come up");
}

void tst_ScreenReaderSpeech::timedTestSpeaksTheQuestionAndTheTimeLeft()
{
    ScriptedDialogs dialogs;
    TozmTest test;
    fillSample(test, 2);
    test.setStudName(toCp1251(u"Иванов"_s).value());
    TFViewTest dialog(vmTesting, 600);
    dialog.Viewer->SetTest(test);
    // The test counts the seconds itself.
    dialog.Viewer->StopClock();
    QVERIFY(shownActive(dialog));

    // The run begins on the first question, told with its first variant.
    QTRY_VERIFY(std::any_of(m_listener->heard().cbegin(), m_listener->heard().cend(), [](const Heard &event) {
        return event.event == u"object:state-changed:focused"_s && event.role == u"radio button"_s
            && event.description == u"вопрос №1 из 2. Вопрос 1"_s;
    }));

    // Ctrl+T tells the time without taking the focus from the variant.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    QTRY_COMPARE(m_listener->notices(u"Осталось времени: 10:00"_s), 1);
    QCOMPARE(QApplication::focusWidget(), dialog.Viewer->variantRadios().at(0));

    // The five-minute mark is told once, as the clock passes it.
    for (int second = 0; second < 301; ++second)
        dialog.Viewer->TimerTickTimer();
    QTRY_COMPARE(m_listener->notices(u"Осталось времени: 05:00"_s), 1);
    QCOMPARE(m_listener->notices(u"Осталось времени: 04:59"_s), 0);

    // The clock that takes the focus is read with its time.
    dialog.Viewer->clockbox->setFocus(Qt::TabFocusReason);
    ScreenReaderAlerts::raise(&dialog, u"marker"_s);
    QTRY_VERIFY(m_listener->lastFocusBefore(u"marker"_s).has_value());
    QCOMPARE(m_listener->lastFocusBefore(u"marker"_s)->name,
        u"Время, оставшееся до завершения тестирования: 04:59"_s);
}

void tst_ScreenReaderSpeech::statusIsSpokenOnceAndTheWindowIsAFrame()
{
    QWidget window;
    auto *page = new StatusPage(u"&Закрыть"_s);
    (new QVBoxLayout(&window))->addWidget(page);
    QVERIFY(shownActive(window));
    QTRY_VERIFY(std::any_of(m_listener->heard().cbegin(), m_listener->heard().cend(),
        [](const Heard &event) { return event.event == u"window:activate"_s && event.role == u"frame"_s; }));

    page->setHeadline(u"Ожидание начала тестирования"_s);
    QTRY_COMPARE(m_listener->notices(u"Ожидание начала тестирования."_s), 1);
    page->setHeadline(u"Результаты получены компьютером преподавателя"_s);
    page->setDetails(u"Дано ответов: 1 из 5. Программу можно закрыть."_s);
    const QString done
        = u"Результаты получены компьютером преподавателя. Дано ответов: 1 из 5. Программу можно закрыть."_s;
    QTRY_COMPARE(m_listener->notices(done), 1);
    // Set again, a status already told is not told twice, nor a countdown every second.
    page->setDetails(u"Дано ответов: 1 из 5. Программу можно закрыть."_s);
    page->setNote(u"Нет связи с компьютером преподавателя. Новая попытка через 2 с."_s);
    QTRY_COMPARE(
        m_listener->notices(u"Нет связи с компьютером преподавателя. Новая попытка через 2 с."_s), 1);
    page->setNote(u"Нет связи с компьютером преподавателя. Новая попытка через 1 с."_s);
    ScreenReaderAlerts::raise(&window, u"marker"_s);
    QTRY_COMPARE(m_listener->notices(u"marker"_s), 1);
    QCOMPARE(m_listener->notices(done), 1);
    QCOMPARE(m_listener->notices(u"Ожидание начала тестирования."_s), 1);
    QCOMPARE(m_listener->notices(u"Нет связи с компьютером преподавателя. Новая попытка через 1 с."_s), 0);
}

void tst_ScreenReaderSpeech::tableReadsItsCurrentCellOnEntry()
{
    QWidget window;
    auto *before = new QLineEdit;
    before->setAccessibleName(u"Поле перед таблицей"_s);
    auto *grid = new TTEZFormatStringGrid;
    grid->setColCount(3);
    grid->setRowCount(4);
    grid->setEditingEnabled(true);
    grid->Columns(2)->SetKind(fkInteger);
    grid->setCellValues(1, 2, u"Столица Франции?"_s);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(grid);
    QVERIFY(shownActive(window));
    grid->selectCell(1, 2);
    before->setFocus();

    // As Tab brings it.
    grid->setFocus(Qt::TabFocusReason);
    QVERIFY(grid->hasFocus());
    // What the focus change posted is done before the marker.
    QCoreApplication::processEvents();
    ScreenReaderAlerts::raise(&window, u"entered"_s);
    QTRY_VERIFY(m_listener->lastFocusBefore(u"entered"_s).has_value());
    QCOMPARE(m_listener->lastFocusBefore(u"entered"_s)->role, u"table cell"_s);
    QCOMPARE(m_listener->lastFocusBefore(u"entered"_s)->name, u"Столица Франции?"_s);

    // Out of a cell editor, as the editor's Enter and Tab leave it.
    grid->selectCell(2, 2);
    grid->BeginCellEdit(2, 2);
    QVERIFY(grid->InEdit());
    QTest::keyClicks(QApplication::focusWidget(), u"5"_s);
    grid->EditorExit(QApplication::focusWidget());
    QVERIFY(grid->hasFocus());
    QCoreApplication::processEvents();
    ScreenReaderAlerts::raise(&window, u"left the editor"_s);
    QTRY_VERIFY(m_listener->lastFocusBefore(u"left the editor"_s).has_value());
    QCOMPARE(m_listener->lastFocusBefore(u"left the editor"_s)->role, u"table cell"_s);
}

QTEST_MAIN(tst_ScreenReaderSpeech)
#include "tst_screenreaderspeech.moc"
