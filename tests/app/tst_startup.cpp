/*
 * Checks how the program starts, partly inside this process and partly by running the built
 * program. Inside the process, SplashWatcher takes notes while
 * StartUp::buildMainWindowUnderSplash() runs, and the test judges them after it returns, since the
 * splash is gone by then. The command line cases run OZMEL_PROGRAM on its own, without a display
 * or on the offscreen platform, and compare exit code, output and error text.
 */
#include "ProgramRun.h"
#include "StartUp.h"
#include "TemporaryUserFolders.h"
#include "UAbout.h"
#include "UozmelAdmin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Looks through the top-level widgets, which include hidden ones, so a window that is built but
// not yet shown is found too. Returns null while there is none.
TFTestAdmin *findMainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *mainWindow = qobject_cast<TFTestAdmin *>(widget))
            return mainWindow;
    }
    return nullptr;
}

// Follows the splash through start-up: when it appears, when its timer fires, when it goes, and what
// the main window looks like at each of those moments.
class SplashWatcher : public QObject
{
public:
    // A filter on the application sees the events of its objects, which is the way to catch a
    // splash that is created deep inside the start-up code and never handed out.
    explicit SplashWatcher(const QElapsedTimer &clock) : m_clock(clock) { qApp->installEventFilter(this); }

    // The fields start with the values the test rejects: if a moment never comes, its field keeps
    // the wrong value and the test fails instead of passing unnoticed.
    bool shown = false;
    bool okEnabledWhenShown = true;
    bool mainWindowExistedWhenShown = true;
    int timerInterval = 0;
    // Milliseconds on the caller's clock, with -1 for "has not happened".
    qint64 timerFiredAt = -1;
    qint64 goneAt = -1;
    bool mainWindowBuiltWhenGone = false;
    bool mainWindowVisibleWhenGone = true;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *splash = qobject_cast<TFAbout *>(watched);
        // Just the first Show counts. A second one would connect the timer and the destroyed
        // signal again.
        if (splash && event->type() == QEvent::Show && !shown)
            follow(splash);
        // The watcher merely looks on; returning true would swallow the event.
        return false;
    }

private:
    void follow(TFAbout *splash)
    {
        shown = true;
        okEnabledWhenShown = splash->findChild<QPushButton *>(u"BitBtn1"_s)->isEnabled();
        mainWindowExistedWhenShown = findMainWindow() != nullptr;
        auto *timer = splash->findChild<QTimer *>(u"Tm1"_s);
        timerInterval = timer->interval();
        connect(timer, &QTimer::timeout, this, [this] { timerFiredAt = m_clock.elapsed(); });
        // Runs while the splash is being destroyed, so the main window is examined at the very
        // moment the splash goes.
        connect(splash, &QObject::destroyed, this, [this] {
            goneAt = m_clock.elapsed();
            const TFTestAdmin *mainWindow = findMainWindow();
            // Four entries in the menu bar serve as the sign that the window has been built. A
            // missing window gives false here as well.
            mainWindowBuiltWhenGone = mainWindow && mainWindow->menuBar()->actions().size() == 4;
            mainWindowVisibleWhenGone = mainWindow && mainWindow->isVisible();
        });
    }

    // A reference, so the clock must outlive the watcher; the test declares the clock first for
    // that reason and may start it after the watcher is made.
    const QElapsedTimer &m_clock;
};

} // namespace

class tst_StartUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { StartUp::setUpApplication(); }
    void applicationIsTitledOzmel();
    void splashStaysItsTimeWhileTheMainWindowIsBuilt();
    void helpAndVersionNeedNoWindow_data();
    void helpAndVersionNeedNoWindow();
    void commandLineThatCannotBeUnderstood_data();
    void commandLineThatCannotBeUnderstood();
    void noDisplayIsExplained();

private:
    // The main window reads and creates the user's directories.
    TemporaryUserFolders m_userFolders;
};

void tst_StartUp::applicationIsTitledOzmel()
{
    QCOMPARE(QGuiApplication::applicationDisplayName(), u"Ozmel"_s);
}

void tst_StartUp::splashStaysItsTimeWhileTheMainWindowIsBuilt()
{
    QElapsedTimer clock;
    SplashWatcher watcher(clock);
    clock.start();

    const std::unique_ptr<TFTestAdmin> mainWindow = StartUp::buildMainWindowUnderSplash();

    QVERIFY(watcher.shown);
    QVERIFY(!watcher.okEnabledWhenShown);
    QVERIFY(!watcher.mainWindowExistedWhenShown);
    QCOMPARE(watcher.timerInterval, 1200);
    // Had the splash been destroyed before its timeout, the time would still be -1.
    QVERIFY2(watcher.timerFiredAt >= 0, "the splash went before its timer fired");
    // The clock was started before the splash existed, so the time spent on creating the splash
    // counts in addition to the 1200 ms.
    QVERIFY(watcher.timerFiredAt >= watcher.timerInterval);
    QVERIFY(watcher.goneAt >= watcher.timerFiredAt);
    QVERIFY(watcher.mainWindowBuiltWhenGone);
    QVERIFY(!watcher.mainWindowVisibleWhenGone);

    QCOMPARE(findMainWindow(), mainWindow.get());
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TFAbout *>(widget));
    QVERIFY(!mainWindow->isVisible());
    // The window comes back hidden; its maximized state is checked once the caller shows it.
    mainWindow->show();
    QVERIFY(mainWindow->isMaximized());
}

void tst_StartUp::helpAndVersionNeedNoWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output");
    // The first line of the help alone; more text may follow it.
    const QByteArray usage = "Usage: ozmel [FILE]\n";
    QTest::newRow("help") << QStringList { u"--help"_s } << usage;
    QTest::newRow("short help") << QStringList { u"-h"_s } << usage;
    QTest::newRow("help after a file") << QStringList { u"test.ozt"_s, u"--help"_s } << usage;
    // Literals are joined here, so OZMEL_VERSION must be defined as a string literal.
    QTest::newRow("version") << QStringList { u"--version"_s } << QByteArray("ozmel " OZMEL_VERSION "\n");
}

void tst_StartUp::helpAndVersionNeedNoWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    const ProgramRun run = runWithoutDisplay(QStringLiteral(OZMEL_PROGRAM), arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QVERIFY2(run.out.startsWith(output), run.out.constData());
    // Help may go on after the usage line, but the version output must match to the last byte.
    QVERIFY2(output.startsWith("Usage") || run.out == output, run.out.constData());
}

void tst_StartUp::commandLineThatCannotBeUnderstood_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("problem");
    QTest::newRow("unknown option") << QStringList { u"--bogus"_s }
                                    << QByteArray("Неизвестный параметр: --bogus");
    // Qt takes "-style Fusion" for itself, so "Fusion" must not be counted as a file and the
    // complaint must name -x.
    QTest::newRow("unknown option after Qt's own")
        << QStringList { u"-style"_s, u"Fusion"_s, u"-x"_s } << QByteArray("Неизвестный параметр: -x");
    QTest::newRow("second file") << QStringList { u"a.ozt"_s, u"b.ozt"_s }
                                 << QByteArray("Лишний аргумент: b.ozt");
    // After "--" a leading dash no longer makes an option: "-a.ozt" is the one file allowed and
    // "--b.ozt" is the argument too many.
    QTest::newRow("second file after --")
        << QStringList { u"--"_s, u"-a.ozt"_s, u"--b.ozt"_s } << QByteArray("Лишний аргумент: --b.ozt");
}

// Refused before any window opens: the line names what is wrong, the usage follows.
void tst_StartUp::commandLineThatCannotBeUnderstood()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, problem);
    const ProgramRun run = runOnPlatform(QStringLiteral(OZMEL_PROGRAM), arguments, u"offscreen"_s);
    // Code 2 sets a refused command line apart from the 0 of help and version. The explanation
    // goes to the error stream, and the normal output stays empty.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QByteArray());
    // Qt's platform may warn first (no XDG_RUNTIME_DIR, say).
    QVERIFY2(run.err.contains("ozmel: " + problem + "\nUsage: ozmel [FILE]\n"), run.err.constData());
}

void tst_StartUp::noDisplayIsExplained()
{
    verifyNoDisplayIsExplained(QStringLiteral(OZMEL_PROGRAM), "ozmel");
}

QTEST_MAIN(tst_StartUp)
#include "tst_startup.moc"
