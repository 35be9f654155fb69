/*
 * Runs handlers through guarded() and connectGuarded() and checks what the user would be shown
 * when one throws and when none does. Each test creates a ScriptedDialogs first, queues an answer
 * for every message it expects, runs the handler and then reads the recorded dialogs back. main()
 * builds a GuardedApplication itself instead of using QTEST_MAIN, so the tests run under that
 * application class.
 */
#include "CommandGuard.h"
#include "GuardedApplication.h"
#include "ScriptedDialogs.h"

#include <QPushButton>
#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

class tst_CommandGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(u"Ozmel"_s); }
    void escapingErrorIsShownAndHandlerAbandoned();
    void connectedHandlerRunsGuarded();
    void quietHandlerShowsNothing();
};

void tst_CommandGuard::escapingErrorIsShownAndHandlerAbandoned()
{
    ScriptedDialogs dialogs;
    dialogs.answerMessage(Dialogs::Ok);
    bool restOfHandlerRan = false;

    // guarded() must return normally after the throw, otherwise the checks below would not be
    // reached. The message takes its text from what() and its caption from the application name
    // set in initTestCase().
    guarded(nullptr, [&] {
        throw std::runtime_error("Cannot open file /nowhere/test.ozt");
        restOfHandlerRan = true;
    });

    QVERIFY(!restOfHandlerRan);
    QCOMPARE(dialogs.messages().size(), 1);
    const Dialogs::Message shown = dialogs.messages().constFirst();
    QCOMPARE(shown.caption, u"Ozmel"_s);
    QCOMPARE(shown.text, u"Cannot open file /nowhere/test.ozt"_s);
    QCOMPARE(shown.icon, Dialogs::Icon::Error);
}

void tst_CommandGuard::connectedHandlerRunsGuarded()
{
    ScriptedDialogs dialogs;
    dialogs.answerMessage(Dialogs::Ok);
    // One answer per click, since both clicks end in a message.
    dialogs.answerMessage(Dialogs::Ok);
    QPushButton button;
    int runs = 0;
    connectGuarded(&button, &QPushButton::clicked, &button, [&](bool) {
        ++runs;
        throw std::runtime_error("Не могу");
    });

    button.click();
    button.click(); // the program goes on: the next click runs the handler again

    QCOMPARE(runs, 2);
    QCOMPARE(dialogs.messages().size(), 2);
    // what() holds narrow bytes, so Cyrillic text must survive the conversion to QString.
    QCOMPARE(dialogs.messages().constLast().text, u"Не могу"_s);
    // The button is both sender and context object here, and the message must have it as parent.
    QCOMPARE(dialogs.shown().constFirst().parent, &button);
}

void tst_CommandGuard::quietHandlerShowsNothing()
{
    ScriptedDialogs dialogs;
    int runs = 0;
    guarded(nullptr, [&] { ++runs; });
    QCOMPARE(runs, 1);
    QVERIFY(dialogs.shown().isEmpty());
}

int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    tst_CommandGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commandguard.moc"
