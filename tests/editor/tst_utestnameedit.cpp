/*
 * Drives the TFStrEdit form as a user would, mostly through two calls: InputTestName, which takes
 * and returns a test name as Windows-1251 bytes, and InputStudNameTime, which fills in a student's
 * name and time limit. Tests that use these calls first hand whenShown a callback, since it must
 * be in place before the dialog appears. The callback checks and operates the fields and ends the
 * dialog, and the assertions after the call then examine the result. A failed QCOMPARE or QVERIFY
 * inside the callback returns from the callback alone, not from the test function.
 */
#include "Cp1251.h"
#include "MinutesEdit.h"
#include "ScriptedDialogs.h"
#include "UTestNameEdit.h"
#include "WhenShown.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Unwraps the conversion without checking it, so pass only text that Windows-1251 can represent.
QByteArray cp1251(const QString &text)
{
    return toCp1251(text).value();
}

// Types each character as a key press; QTest::keyClicks takes Latin-1 letters only.
void type(QWidget *widget, const QString &text)
{
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// Replaces the content by way of the selection: the first typed character overwrites it. An empty
// text would therefore leave the old content in place.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    type(edit, text);
}

} // namespace

// Qt Test runs the private slots and pairs each test with its table by name, so renaming a test
// means renaming its _data slot too. A test with a table runs once per row and starts with fresh
// local objects each time.
class tst_UTestNameEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void testNameCaptionAndCancel_data();
    void testNameCaptionAndCancel();
    void confirmedTestNameIsTrimmed_data();
    void confirmedTestNameIsTrimmed();
    void typingReplacesTheOfferedTestName();
    void blankEntryIsRefused_data();
    void blankEntryIsRefused();
    void unholdableCharactersAreDropped();
    void studentName_data();
    void studentName();
    void timeLimit_data();
    void timeLimit();
    void clearedMinutesMeanNoLimit();
    void cancellingTheStudentDialogStartsNothing_data();
    void cancellingTheStudentDialogStartsNothing();
    void minutesShowWhole();
    void tabFollowsTheLayout();
};

void tst_UTestNameEdit::testNameCaptionAndCancel_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("caption");

    QTest::newRow("no name yet") << QString() << u"Ввод названия теста"_s;
    QTest::newRow("new test") << u"Новый тест"_s << u"Ввод названия теста"_s;
    // The default name is matched exactly: one trailing blank already makes it count as a name of
    // the teacher's own, which changes the caption.
    QTest::newRow("new test with a blank") << u"Новый тест "_s << u"Изменение названия теста"_s;
    QTest::newRow("named test") << u"Физика, 9 класс"_s << u"Изменение названия теста"_s;
}

void tst_UTestNameEdit::testNameCaptionAndCancel()
{
    QFETCH(QString, current);
    QFETCH(QString, caption);
    ScriptedDialogs dialogs;

    whenShown<TFStrEdit>([&](TFStrEdit &dialog) {
        QCOMPARE(dialog.windowTitle(), caption);
        QCOMPARE(dialog.Edit1->accessibleName(), caption);
        QCOMPARE(dialog.Edit1->text(), current);
        QVERIFY(dialog.BitBtn2->isVisible());
        QVERIFY(!dialog.Panel1->isVisible());
        typeInto(dialog.Edit1, u"Химия"_s);
        QTest::keyClick(dialog.Edit1, Qt::Key_Escape);
    });

    // Escape discards the typed text and the original bytes come back untouched. The row with the
    // trailing blank also shows that a cancelled name is not trimmed.
    QCOMPARE(InputTestName(cp1251(current)), cp1251(current));
}

void tst_UTestNameEdit::confirmedTestNameIsTrimmed_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("name");

    QTest::newRow("blanks around") << u"   Физика 9  "_s << u"Физика 9"_s;
    // QString::trimmed() alone would not pass this row, because U+0001 and U+001F are not
    // whitespace to Qt. Control characters at the ends must go along with the blanks.
    QTest::newRow("control characters around") << u"\t\u0001Физика\u001f\u0020"_s << u"Физика"_s;
    QTest::newRow("inner blanks kept") << u"Физика  9"_s << u"Физика  9"_s;
}

void tst_UTestNameEdit::confirmedTestNameIsTrimmed()
{
    QFETCH(QString, entered);
    QFETCH(QString, name);
    ScriptedDialogs dialogs;

    whenShown<TFStrEdit>([&](TFStrEdit &dialog) {
        dialog.Edit1->setText(entered);
        QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    });

    QCOMPARE(InputTestName(cp1251(u"Новый тест"_s)), cp1251(name));
}

void tst_UTestNameEdit::typingReplacesTheOfferedTestName()
{
    ScriptedDialogs dialogs;

    // The teacher types the name straight away, as the dialog opens.
    whenShown<TFStrEdit>([&](TFStrEdit &dialog) {
        // Focus arrives only once the window is active, so both waits come before the first key.
        // The test uses type() rather than typeInto(), because selecting the text here would hide
        // a dialog that fails to select the offered name itself.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTRY_VERIFY(dialog.Edit1->hasFocus());
        type(dialog.Edit1, u"Физика"_s);
        QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    });

    QCOMPARE(InputTestName(cp1251(u"Новый тест"_s)), cp1251(u"Физика"_s));
}

void tst_UTestNameEdit::blankEntryIsRefused_data()
{
    QTest::addColumn<QString>("entered");

    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << u"    "_s;
    QTest::newRow("control characters") << u" \t\u0001 "_s;
}

void tst_UTestNameEdit::blankEntryIsRefused()
{
    QFETCH(QString, entered);
    ScriptedDialogs dialogs;
    // The answer has to be queued before the dialog runs, as the click on BitBtn1 below raises the
    // warning.
    dialogs.answerMessage(Dialogs::Ok);

    whenShown<TFStrEdit>([&](TFStrEdit &dialog) {
        dialog.Edit1->setText(entered);
        dialog.BitBtn1->click();
        // A refused entry keeps the dialog open with the text exactly as entered, blanks included.
        // The callback must then reject the dialog itself, and so the call returns the original
        // name.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.Edit1->text(), entered);
        dialog.reject();
    });

    QCOMPARE(InputTestName(cp1251(u"Физика"_s)), cp1251(u"Физика"_s));
    // Exactly one message also proves that rejecting the dialog afterwards raises no second
    // warning.
    QCOMPARE(dialogs.messages().size(), 1);
    const Dialogs::Message warning = dialogs.messages().constFirst();
    QCOMPARE(warning.caption, u"Предупреждение"_s);
    QCOMPARE(warning.text, u"Не введён ни один символ\rПожалуйста, заполните поле ввода."_s);
    QCOMPARE(warning.icon, Dialogs::Icon::Warning);
    QCOMPARE(warning.buttons, Dialogs::Buttons(Dialogs::Ok));
}

void tst_UTestNameEdit::unholdableCharactersAreDropped()
{
    TFStrEdit dialog;
    dialog.Edit1->setText(u"Тест"_s);

    // Windows-1251 has №, € and ё but neither ā nor the emoji, which is two QChars in UTF-16, and
    // both halves must go. The rest of the pasted text stays.
    dialog.Edit1->insert(u" №5 ā€😀ё"_s); // as a paste does
    type(dialog.Edit1, u"ŭ!"_s);

    QCOMPARE(dialog.Edit1->text(), u"Тест №5 €ё!"_s);
    // Dropping characters must not leave the cursor behind: after the paste and the typed "!" it
    // stands at 11, the length of the remaining text.
    QCOMPARE(dialog.Edit1->cursorPosition(), dialog.Edit1->text().size());
}

void tst_UTestNameEdit::studentName_data()
{
    // The column type is std::function, so the rows wrap their lambdas explicitly; a bare lambda
    // has a type of its own and would not match the column.
    QTest::addColumn<std::function<void(TFStrEdit &)>>("act");
    QTest::addColumn<QString>("name");

    QTest::newRow("prompt confirmed")
        << std::function([](TFStrEdit &dialog) { QTest::keyClick(dialog.Edit1, Qt::Key_Return); })
        << u"Анонимный пользователь"_s;
    // The prompt is selected, so typing replaces it.
    QTest::newRow("typed with blanks") << std::function([](TFStrEdit &dialog) {
        type(dialog.Edit1, u"  Иванов И.И. "_s);
        QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    }) << u"Иванов И.И."_s;
    // The leading blank shows that the comparison with the prompt is made on the trimmed text, so
    // retyping the prompt still gives the anonymous name.
    QTest::newRow("prompt typed again") << std::function([](TFStrEdit &dialog) {
        type(dialog.Edit1, u" Введите здесь Ваше имя"_s);
        dialog.BitBtn1->click();
    }) << u"Анонимный пользователь"_s;
}

void tst_UTestNameEdit::studentName()
{
    QFETCH(std::function<void(TFStrEdit &)>, act);
    QFETCH(QString, name);
    ScriptedDialogs dialogs;

    whenShown<TFStrEdit>([&](TFStrEdit &dialog) {
        QCOMPARE(dialog.windowTitle(), u"Ввод имени"_s);
        QCOMPARE(dialog.Edit1->accessibleName(), u"Ввод имени"_s);
        QCOMPARE(dialog.Edit1->selectedText(), u"Введите здесь Ваше имя"_s);
        QVERIFY(dialog.BitBtn2->isVisible());
        QVERIFY(dialog.Panel1->isVisible());
        QVERIFY(dialog.BitBtn1->geometry().right() > dialog.Panel1->geometry().right());
        act(dialog);
    });

    // Starts with an old name and limit so that the checks prove both are overwritten: with the
    // box unticked, 999 must become 0.
    TStudNameTime nameTime { cp1251(u"прежнее имя"_s), 999 };
    QVERIFY(InputStudNameTime(nameTime));
    QCOMPARE(nameTime.StudName, cp1251(name));
    QCOMPARE(nameTime.TimeLimit, quint16(0));
}

void tst_UTestNameEdit::timeLimit_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("minutes"); // typed, with '.' for the decimal point
    QTest::addColumn<bool>("untick");
    QTest::addColumn<int>("seconds");

    // The expected values are minutes times 60, held in a quint16 whose maximum is 65535. 1092
    // minutes give 65520 and still fit, while 1093 would give 65580 and wrap to 44, so larger
    // entries are capped at 1092.
    QTest::newRow("untouched") << false << QString() << false << 0;
    QTest::newRow("45 minutes") << true << u"45"_s << false << 2700;
    // The decimal point is refused as a key, so "2.5" arrives as 25 and gives 1500 seconds.
    QTest::newRow("whole minutes: no decimal point") << true << u"2.5"_s << false << 1500;
    // Unticking the box after typing does not discard the minutes: 30 still yields 1800.
    QTest::newRow("ticked, typed, unticked") << true << u"30"_s << true << 1800;
    QTest::newRow("longest limit") << true << u"1092"_s << false << 65520;
    QTest::newRow("1093 becomes the longest, no wrap") << true << u"1093"_s << false << 65520;
    // Refusing the fourth digit would leave 200 minutes, or 12000 seconds; the entry has to be
    // capped as a whole instead.
    QTest::newRow("2000 becomes the longest, not 200") << true << u"2000"_s << false << 65520;
    QTest::newRow("disabled field takes no keys") << false << u"45"_s << false << 0;
}

void tst_UTestNameEdit::timeLimit()
{
    QFETCH(bool, tick);
    QFETCH(QString, minutes);
    QFETCH(bool, untick);
    QFETCH(int, seconds);
    ScriptedDialogs dialogs;

    whenShown<TFStrEdit>([&](TFStrEdit &dialog) {
        QVERIFY(!dialog.CheckBox1->isChecked());
        QVERIFY(!dialog.RxCalcEdit1->isEnabled());
        if (tick)
            QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton);
        QCOMPARE(dialog.RxCalcEdit1->isEnabled(), tick);
        if (!minutes.isEmpty()) {
            dialog.RxCalcEdit1->selectAll();
            // Sends the decimal point of the current locale, so the row tests the key a user would
            // really press there, such as a comma.
            QTest::keyClicks(dialog.RxCalcEdit1, QString(minutes).replace(u'.', QLocale().decimalPoint()));
        }
        if (untick)
            QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton);
        typeInto(dialog.Edit1, u"Петров"_s);
        dialog.BitBtn1->click();
    });

    TStudNameTime nameTime;
    InputStudNameTime(nameTime);
    QCOMPARE(nameTime.StudName, cp1251(u"Петров"_s));
    // Widened to int to match the column, as QCOMPARE wants both sides to have the same type.
    QCOMPARE(int(nameTime.TimeLimit), seconds);
}

void tst_UTestNameEdit::clearedMinutesMeanNoLimit()
{
    ScriptedDialogs dialogs;

    whenShown<TFStrEdit>([&](TFStrEdit &dialog) {
        typeInto(dialog.Edit1, u"Петров"_s);
        QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton);
        dialog.RxCalcEdit1->selectAll();
        // Enters a real value first, so that the empty field, and not an untouched one, is what
        // gives 0.
        QTest::keyClicks(dialog.RxCalcEdit1, u"45"_s);
        dialog.RxCalcEdit1->selectAll();
        QTest::keyClick(dialog.RxCalcEdit1, Qt::Key_Backspace);
        // Return is pressed in the minutes field, which shows that it confirms the dialog from
        // there as well as from the name field.
        QTest::keyClick(dialog.RxCalcEdit1, Qt::Key_Return);
    });

    TStudNameTime nameTime;
    InputStudNameTime(nameTime);
    QCOMPARE(nameTime.StudName, cp1251(u"Петров"_s));
    QCOMPARE(nameTime.TimeLimit, quint16(0));
}

void tst_UTestNameEdit::cancellingTheStudentDialogStartsNothing_data()
{
    QTest::addColumn<std::function<void(TFStrEdit &)>>("act");
    QTest::newRow("Esc") << std::function(
        [](TFStrEdit &dialog) { QTest::keyClick(dialog.Edit1, Qt::Key_Escape); });
    QTest::newRow("Отмена") << std::function([](TFStrEdit &dialog) { dialog.BitBtn2->click(); });
    QTest::newRow("close box") << std::function([](TFStrEdit &dialog) { dialog.close(); });
}

void tst_UTestNameEdit::cancellingTheStudentDialogStartsNothing()
{
    QFETCH(std::function<void(TFStrEdit &)>, act);
    ScriptedDialogs dialogs;

    whenShown<TFStrEdit>([&](TFStrEdit &dialog) {
        type(dialog.Edit1, u"Сидоров"_s);
        act(dialog);
    });

    // Both fields hold values before the call, so the checks can tell that cancelling returns
    // false and leaves the structure alone, even though a name was typed.
    TStudNameTime nameTime { cp1251(u"прежнее имя"_s), 60 };
    QVERIFY(!InputStudNameTime(nameTime));
    QCOMPARE(nameTime.StudName, cp1251(u"прежнее имя"_s));
    QCOMPARE(nameTime.TimeLimit, quint16(60));
}

void tst_UTestNameEdit::minutesShowWhole()
{
    ScriptedDialogs dialogs;

    whenShown<TFStrEdit>([&](TFStrEdit &dialog) {
        // The initial value reads "0", with no decimal separator or trailing zeros.
        QCOMPARE(dialog.RxCalcEdit1->text(), u"0"_s);
        dialog.close();
    });

    TStudNameTime nameTime;
    InputStudNameTime(nameTime);
}

void tst_UTestNameEdit::tabFollowsTheLayout()
{
    ScriptedDialogs dialogs;

    whenShown<TFStrEdit>([&](TFStrEdit &dialog) {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Ticking the box enables the minutes field; Tab skips disabled widgets, so without this
        // the order below would not hold. The click may also move the focus, hence the setFocus()
        // that follows.
        QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton);
        dialog.Edit1->setFocus();
        const QList<QWidget *> order { dialog.CheckBox1, dialog.RxCalcEdit1, dialog.BitBtn1, dialog.BitBtn2,
            dialog.Edit1 };
        // Each Tab goes to whichever widget has the focus, so the loop walks the real chain. It
        // starts from Edit1, and the last entry checks that the chain wraps back to it.
        for (QWidget *next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        dialog.close();
    });

    TStudNameTime nameTime;
    InputStudNameTime(nameTime);
}

// The .moc include that follows is required because the Q_OBJECT class is defined in a source
// file; without it the class's meta-object code would be missing at link time.
QTEST_MAIN(tst_UTestNameEdit)

#include "tst_utestnameedit.moc"
