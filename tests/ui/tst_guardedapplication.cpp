/*
 * Checks what GuardedApplication adds to a plain QApplication: an exception leaving an event
 * handler becomes an error message and the event loop goes on, Alt with a letter or digit types
 * nothing into text fields, and a plain top-level window is announced to assistive tools as a
 * window. The tests send real events through the application object made in main() and look at the
 * recorded dialogs, the fields' text and focus, and the accessible roles.
 */
#include "GuardedApplication.h"
#include "ScriptedDialogs.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A widget whose handler of one event type fails half-way, as a handler that nobody guarded would.
class FailingWidget : public QWidget
{
public:
    // QEvent::User is the first type left to applications, so Qt's own events do not trigger the
    // failure and go on to QWidget::event().
    static constexpr QEvent::Type failingEvent = QEvent::User;

    int handled = 0;
    bool restOfHandlerRan = false;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != failingEvent)
            return QWidget::event(event);
        // Counted before the throw, so a delivery shows even though the handler never finishes.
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
    void altLetterTypesNothingInATextField_data();
    void altLetterTypesNothingInATextField();
    void altMnemonicStillTakesTheFocus();
    void plainWindowReadsAsAFrame();
};

void tst_GuardedApplication::errorInAnEventHandlerIsShownAndTheProgramGoesOn()
{
    ScriptedDialogs dialogs;
    dialogs.answerMessage(Dialogs::Ok);
    // The second answer is for the second event posted at the end of the test.
    dialogs.answerMessage(Dialogs::Ok);
    FailingWidget widget;

    // Delivered by the event loop, where an escaping exception would end the program.
    QCoreApplication::postEvent(&widget, new QEvent(FailingWidget::failingEvent));
    // postEvent() only queues the event and takes ownership of it. QTRY_COMPARE runs the event
    // loop until the handler has been called or the wait times out.
    QTRY_COMPARE(widget.handled, 1);
    // The message is expected at once, without waiting: it must have been shown and answered
    // during the delivery that raised the count.
    QCOMPARE(dialogs.messages().size(), 1);
    const Dialogs::Message shown = dialogs.messages().constFirst();
    QCOMPARE(shown.caption, u"Ozmel"_s);
    QCOMPARE(shown.text, u"Cannot open file /nowhere/test.ozt"_s);
    QCOMPARE(shown.icon, Dialogs::Icon::Error);
    QVERIFY(!widget.restOfHandlerRan);

    // The program goes on: the next event is delivered and guarded as well.
    QCoreApplication::postEvent(&widget, new QEvent(FailingWidget::failingEvent));
    // A count of 2 shows that the loop survived the first exception.
    QTRY_COMPARE(widget.handled, 2);
    QCOMPARE(dialogs.messages().size(), 2);
}

void tst_GuardedApplication::altLetterTypesNothingInATextField_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : { "line", "plain", "spin", "combo" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void tst_GuardedApplication::altLetterTypesNothingInATextField()
{
    QFETCH(QString, kind);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QWidget *field = nullptr;
    // Hides how each kind of field is read, so the checks below are the same for all four.
    std::function<QString()> text;
    if (kind == u"line"_s) {
        auto *line = new QLineEdit;
        field = line;
        text = [line] { return line->text(); };
    } else if (kind == u"plain"_s) {
        auto *plain = new QPlainTextEdit;
        field = plain;
        text = [plain] { return plain->toPlainText(); };
    } else if (kind == u"spin"_s) {
        auto *spin = new QSpinBox;
        // The wide range leaves room for more digits after the 5, so a 7 that slipped through
        // would show up instead of being refused by the spin box.
        spin->setRange(0, 99999);
        spin->setValue(5);
        field = spin;
        text = [spin] { return spin->text(); };
    } else {
        auto *combo = new QComboBox;
        // Only an editable combo box has a text field to type into.
        combo->setEditable(true);
        field = combo;
        text = [combo] { return combo->currentText(); };
    }
    layout->addWidget(field);
    window.show();
    window.activateWindow();
    // Until the window is active, QApplication::focusWidget() may be null and the key clicks would
    // have no target.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    const QString before = text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier, 0);
    // The digit matters for the spin box, which would refuse the letter T even without the guard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_7, Qt::AltModifier, 0);
    QCOMPARE(text(), before);
    // Without Alt the keys type as always.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1);
    // Shows that the field does accept keys, so the unchanged text above is due to Alt. It checks
    // with contains() because the spin box already holds a 5 and the caret position decides where
    // the 1 lands.
    QVERIFY(text().contains(u'1'));
}

void tst_GuardedApplication::altMnemonicStillTakesTheFocus()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit;
    auto *label = new QLabel(u"&Find"_s);
    auto *found = new QLineEdit;
    // The & in the label makes Alt+F a shortcut, and the buddy is the widget that receives the
    // focus.
    label->setBuddy(found);
    layout->addWidget(first);
    layout->addWidget(label);
    layout->addWidget(found);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus starts in the other field, so it can only reach the buddy through the shortcut.
    first->setFocus();
    QTest::keyClick(first, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(found->hasFocus());
    // Both fields stay empty: the F must reach neither the field that had the focus nor the one
    // that gained it.
    QCOMPARE(first->text(), QString());
    QCOMPARE(found->text(), QString());
}

void tst_GuardedApplication::plainWindowReadsAsAFrame()
{
    QWidget window;
    // Declared after its parent so that it is destroyed first; otherwise the parent would delete
    // an object living on the stack.
    QWidget inside(&window);
    QDialog dialog;
    QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
    // A child widget keeps the Client role and a dialog its own Dialog role, so the Window role
    // must not be given to widgets in general.
    QCOMPARE(QAccessible::queryAccessibleInterface(&inside)->role(), QAccessible::Client);
    QCOMPARE(QAccessible::queryAccessibleInterface(&dialog)->role(), QAccessible::Dialog);
}

// The application object under test is the program's own, not the one QTEST_MAIN would make.
int main(int argc, char **argv)
{
    // Must exist before any widget is created, and outlives the test object.
    GuardedApplication application(argc, argv);
    tst_GuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapplication.moc"
