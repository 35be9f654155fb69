#include "GuardedApplication.h"
#include "ScriptedDialogs.h"

#include <QTest>
#include <QWidget>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A widget whose handler of one event type fails half-way, as a handler that nobody guarded would.
class FailingWidget : public QWidget
{
public:
    static constexpr QEvent::Type failingEvent = QEvent::User;

    int handled = 0;
    bool restOfHandlerRan = false;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != failingEvent)
            return QWidget::event(event);
        ++handled;
        throw std::runtime_error("Cannot open file /nowhere/test.ozt");
        restOfHandlerRan = true;
        return true;
    }
};

} // namespace

class tst_GuardedApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(u"Ozmel"_s); }
    void errorInAnEventHandlerIsShownAndTheProgramGoesOn();
};

void tst_GuardedApplication::errorInAnEventHandlerIsShownAndTheProgramGoesOn()
{
    ScriptedDialogs dialogs;
    dialogs.answerMessage(Dialogs::Ok);
    dialogs.answerMessage(Dialogs::Ok);
    FailingWidget widget;

    // Delivered by the event loop, where an escaping exception would end the program.
    QCoreApplication::postEvent(&widget, new QEvent(FailingWidget::failingEvent));
    QTRY_COMPARE(widget.handled, 1);
    QCOMPARE(dialogs.messages().size(), 1);
    const Dialogs::Message shown = dialogs.messages().constFirst();
    QCOMPARE(shown.caption, u"Ozmel"_s);
    QCOMPARE(shown.text, u"Cannot open file /nowhere/test.ozt"_s);
    QCOMPARE(shown.icon, Dialogs::Icon::Error);
    QVERIFY(!widget.restOfHandlerRan);

    // The program goes on: the next event is delivered and guarded as well.
    QCoreApplication::postEvent(&widget, new QEvent(FailingWidget::failingEvent));
    QTRY_COMPARE(widget.handled, 2);
    QCOMPARE(dialogs.messages().size(), 2);
}

// The application object under test is the program's own, not the one QTEST_MAIN would make.
int main(int argc, char **argv)
{
    GuardedApplication application(argc, argv);
    tst_GuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapplication.moc"
