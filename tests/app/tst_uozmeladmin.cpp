/*
 * Drives the administrator's main window through its menus and keys and checks what a user would
 * see. Each test builds its own TFTestAdmin, so an open help window or an added menu item doesn't
 * reach the next test; only the temporary user folders are shared. The helpers at the top find a
 * menu by title, click an item in it, and turn mnemonics and Alt shortcuts into physical keys, so
 * that Cyrillic and Latin letters can be compared. Where a command brings up a dialog, its answer
 * or callback is arranged before the click, because the click itself runs the command.
 */
#include "CommandGuard.h"
#include "HelpWindow.h"
#include "JournalWindow.h"
#include "ScriptedDialogs.h"
#include "StartUp.h"
#include "TemporaryUserFolders.h"
#include "UAbout.h"
#include "UozmelAdmin.h"
#include "WhenShown.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Titles are given without the ampersand, so "Файл" finds "Ф&айл". Gives null when no menu of the
// bar has that title.
QMenu *menuTitled(const TFTestAdmin &window, const QString &title)
{
    for (QAction *item : window.menuBar()->actions()) {
        if (QString(item->text()).remove(u'&') == title)
            return item->menu();
    }
    return nullptr;
}

// Chooses a menu item the way the user does: opens the menu and clicks the item.
void clickMenuItem(QMenu *menu, QAction *item)
{
    // popup() returns at once, where exec() would hold the test in its own loop. The item's
    // rectangle is in the menu's own coordinates, and the wait lets the menu be laid out and
    // mapped before it is clicked.
    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

// Answers every close request of a window, as the window's own close handling would.
class CloseRequests : public QObject
{
public:
    // The filter sees the event before the window does. With accept set, the event goes on to the
    // window, whose own close handling still decides; without it, the window never gets the
    // request.
    CloseRequests(QWidget *window, bool accept) : m_accept(accept) { window->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        ++count;
        if (m_accept)
            return false;
        // A close event starts out accepted, so stopping it is not enough: without ignore(),
        // close() would go on to hide the window.
        event->ignore();
        return true;
    }

private:
    bool m_accept;
};

// The key a letter sits on, named by its Latin letter: Ф and A are one key of the Russian and
// the Latin layout. Gives a null character for what is no letter key.
QChar physicalKey(QChar letter)
{
    // The two strings are paired by position, 33 characters each, so a change to one needs the
    // same change in the other. Ф is at 12 in the first and A at 12 in the second.
    static const QString russian = u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ"_s;
    static const QString latin = u"QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`"_s;
    const QChar upper = letter.toUpper();
    if (upper >= u'A' && upper <= u'Z')
        return upper;
    // А is at 15, which gives F. A digit is in neither the Latin range nor the Russian string and
    // gives the null character.
    const qsizetype at = russian.indexOf(upper);
    return at < 0 ? QChar() : latin.at(at);
}

// The key that Alt takes together with the text's underlined letter.
QChar mnemonicKey(const QString &text)
{
    // The sequence is empty when the text underlines no letter. Special keys have codes above
    // 0xFFFF and would be cut to a wrong character by the cast. "Ф&айл" gives Alt+А and so the key
    // F; "&Справка" gives C.
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    if (mnemonic.isEmpty() || mnemonic[0].key() > 0xFFFF)
        return {};
    return physicalKey(QChar(char16_t(mnemonic[0].key())));
}

// Every text of the window that Alt and a letter reach: the menu bar's menus, buttons, labels.
QList<QString> mnemonicTexts(const QMainWindow &window)
{
    QList<QString> texts;
    for (const QAction *menu : window.menuBar()->actions())
        texts << menu->text();
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        texts << button->text();
    // A label reacts to its mnemonic only through a buddy, the widget that then takes the focus,
    // so labels without one are passed over.
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (label->buddy())
            texts << label->text();
    }
    // Last of all, drop the texts with no mnemonic on a letter key; what remains can be compared
    // by key.
    texts.removeIf([](const QString &text) { return mnemonicKey(text).isNull(); });
    return texts;
}

// The physical keys of the window's shortcuts made of Alt and one key, each with its shortcut.
QMultiHash<QChar, QString> altShortcutKeys(const QMainWindow &window)
{
    QList<QKeySequence> sequences;
    for (const QAction *action : window.findChildren<QAction *>())
        sequences << action->shortcuts();
    for (const QShortcut *shortcut : window.findChildren<QShortcut *>())
        sequences << shortcut->keys();
    // A multi-hash keeps several shortcuts that sit on one key, so a failure message can name them
    // all.
    QMultiHash<QChar, QString> keys;
    for (const QKeySequence &sequence : std::as_const(sequences)) {
        // Only the first stroke of a multi-stroke sequence counts, since that is the one which
        // would compete with a mnemonic.
        const QKeyCombination first = sequence[0];
        // Shift is masked out before the comparison: Alt+Shift+F is entered under F like Alt+F,
        // while Ctrl+Alt+F is left out.
        const bool altOnly = (first.keyboardModifiers() & ~Qt::ShiftModifier) == Qt::AltModifier;
        const QChar key = first.key() < 0x10000 ? physicalKey(QChar(char16_t(first.key()))) : QChar();
        if (altOnly && !key.isNull())
            keys.insert(key, sequence.toString());
    }
    return keys;
}

} // namespace

// Tests of the main window. The folders are a member, so they are in place before initTestCase()
// and before the first window, and they last until the final test has run.
class tst_UozmelAdmin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots, the _data ones included, and some of those
    // already build a window.
    void initTestCase() { StartUp::setUpApplication(); }
    void opensMaximisedWithItsCaption();
    void menusHoldTheBuiltCommands_data();
    void menusHoldTheBuiltCommands();
    void menusOpenFromTheKeyboard();
    void mnemonicsShareNoKeyWithAShortcut_data();
    void mnemonicsShareNoKeyWithAShortcut();
    void menuItemsShareNoKey_data();
    void menuItemsShareNoKey();
    void commandsCarryTheirHints_data();
    void commandsCarryTheirHints();
    void aboutFromTheMenuHasOkEnabledAndClosesWithIt();
    void helpOpensAtTheFirstTopic_data();
    void helpOpensAtTheFirstTopic();
    void failingCommandShowsItsErrorAndTheWindowGoesOn();
    void quitGoesThroughTheCloseRequest_data();
    void quitGoesThroughTheCloseRequest();
    void closingTheMainWindowEndsTheProgram();
    void journalCommandOpensOneJournalWindow();

private:
    // The main window reads, creates and writes the user's directories.
    TemporaryUserFolders m_userFolders;
};

void tst_UozmelAdmin::opensMaximisedWithItsCaption()
{
    TFTestAdmin window;
    QCOMPARE(window.windowTitle(), u"Ozmel (администратор)"_s);
    QVERIFY(window.minimumWidth() >= 720 && window.minimumHeight() >= 520);
    // Building the window must not show it. The plain show() below must then give a maximised
    // window, so the state has to come from the window itself.
    QVERIFY(!window.isVisible());

    window.show();
    QVERIFY(window.isMaximized());
}

void tst_UozmelAdmin::menusHoldTheBuiltCommands_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");

    // Captions are compared as raw text, so an ampersand belongs to the expected value; "-" marks
    // a separator.
    QTest::newRow("Файл") << u"Файл"_s
                          << QStringList { u"Новый тест"_s, u"Открыть тест"_s, u"Сохранить тест"_s,
                                 u"Сохранить как"_s, u"-"_s, u"&Импорт вопросов…"_s, u"&Экспорт теста…"_s,
                                 u"-"_s, u"Выбор шрифта"_s, u"Каталоги"_s, u"&Школьный сервер…"_s, u"-"_s,
                                 u"Завершить работу"_s };
    QTest::newRow("Конструктор") << u"Конструктор"_s
                                 << QStringList { u"Добавить вопрос"_s, u"Удалить вопрос"_s, u"-"_s,
                                        u"Добавить вариант ответа"_s, u"Удалить вариант ответа"_s, u"-"_s,
                                        u"Выбрать изображение"_s, u"Удалить изображение"_s, u"-"_s,
                                        u"Изменить наименование теста"_s, u"-"_s, u"Отменить изменения"_s };
    QTest::newRow("Действия") << u"Действия"_s
                              << QStringList { u"Открыть и просмотреть тест"_s, u"Открыть и выполнить тест"_s,
                                     u"Просмотр результатов тестирования"_s, u"Журнал результатов"_s, u"-"_s,
                                     u"Удалённое тестирование"_s };
    QTest::newRow("Справка") << u"Справка"_s << QStringList { u"Содержание справки"_s, u"О программе"_s };
}

void tst_UozmelAdmin::menusHoldTheBuiltCommands()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    TFTestAdmin window;

    QStringList titles;
    for (const QAction *item : window.menuBar()->actions())
        titles << item->text();
    // The titles are compared before menuTitled() is used: a renamed or moved menu ends the test
    // here, and the loop below doesn't get a null menu.
    QCOMPARE(titles, (QStringList { u"Ф&айл"_s, u"&Конструктор"_s, u"&Действия"_s, u"&Справка"_s }));

    QStringList captions;
    for (const QAction *item : menuTitled(window, menu)->actions())
        captions << (item->isSeparator() ? u"-"_s : item->text());
    QCOMPARE(captions, items);
}

void tst_UozmelAdmin::menusOpenFromTheKeyboard()
{
    TFTestAdmin window;
    window.show();
    // A mnemonic works only in the active window, so the key must not be sent before activation.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Alt with the underlined letter opens the menu, and the arrow keys walk on to the next one.
    QTest::sendKeyEvent(QTest::Click, &window, Qt::Key(u'С'), u"с"_s, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), menuTitled(window, u"Справка"_s));
    // "Справка" is the last menu of the bar, so the right arrow has to wrap round to the first
    // one.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    QTRY_COMPARE(QApplication::activePopupWidget(), menuTitled(window, u"Файл"_s));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

void tst_UozmelAdmin::mnemonicsShareNoKeyWithAShortcut_data()
{
    QTest::addColumn<QString>("text");
    const TFTestAdmin window;
    // One row per text, so a clash is reported under the text that has it. The rows hold copies of
    // the strings and outlive this window.
    for (const QString &text : mnemonicTexts(window))
        QTest::newRow(qPrintable(text)) << text;
}

void tst_UozmelAdmin::mnemonicsShareNoKeyWithAShortcut()
{
    QFETCH(QString, text);
    const TFTestAdmin window;
    const QChar key = mnemonicKey(text);

    const QStringList shortcuts = altShortcutKeys(window).values(key);
    QVERIFY2(
        shortcuts.isEmpty(), qPrintable(u"%1 shares its key with %2"_s.arg(text, shortcuts.join(u", "_s))));
    // The text must be the only one on its key. Comparing physical keys finds a mnemonic on А
    // beside one on F, and a text that occurs twice fails too, because the list then has two
    // entries.
    QList<QString> sameKey = mnemonicTexts(window);
    sameKey.removeIf([&](const QString &other) { return mnemonicKey(other) != key; });
    QCOMPARE(sameKey, QList<QString> { text });
}

void tst_UozmelAdmin::menuItemsShareNoKey_data()
{
    QTest::addColumn<QString>("menu");
    const TFTestAdmin window;
    // The row is named by the raw title but carries it without the ampersand, the form
    // menuTitled() looks for.
    for (const QAction *menu : window.menuBar()->actions())
        QTest::newRow(qPrintable(menu->text())) << QString(menu->text()).remove(u'&');
}

// In an open menu a letter alone chooses its item; it must name one item and no key of the window's
// shortcuts, so that a letter typed for the one never reaches the other.
void tst_UozmelAdmin::menuItemsShareNoKey()
{
    QFETCH(QString, menu);
    const TFTestAdmin window;
    const QMultiHash<QChar, QString> shortcuts = altShortcutKeys(window);
    // Maps each key to the item that took it first, so that the message for a second claimant can
    // name both. In "Файл", for instance, "&Импорт вопросов…" takes B and "&Школьный сервер…"
    // takes I.
    QHash<QChar, QString> taken;
    for (const QAction *item : menuTitled(window, menu)->actions()) {
        // Separators and items without an underlined letter have no key and can't clash.
        const QChar key = mnemonicKey(item->text());
        if (key.isNull())
            continue;
        QVERIFY2(!shortcuts.contains(key),
            qPrintable(
                u"%1 shares its key with %2"_s.arg(item->text(), shortcuts.values(key).join(u", "_s))));
        QVERIFY2(
            !taken.contains(key), qPrintable(u"%1 shares its key with %2"_s.arg(item->text(), taken[key])));
        taken.insert(key, item->text());
    }
}

void tst_UozmelAdmin::commandsCarryTheirHints_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("hint");

    QTest::newRow("Ac_About") << u"Ac_About"_s << QString();
    QTest::newRow("Ac_Help") << u"Ac_Help"_s << u"Справка по системе Ozmel"_s;
    QTest::newRow("Ac_Nastr") << u"Ac_Nastr"_s
                              << u"Посмотреть / изменить каталоги для хранения тестов и результатов"_s;
    QTest::newRow("Ac_RemoteTesting") << u"Ac_RemoteTesting"_s << u"Запустить выполнение теста по сети"_s;
}

void tst_UozmelAdmin::commandsCarryTheirHints()
{
    QFETCH(QString, command);
    QFETCH(QString, hint);
    TFTestAdmin window;

    const auto *action = window.findChild<QAction *>(command);
    QVERIFY(action);
    QCOMPARE(action->statusTip(), hint);
    // An action without a tool tip of its own reports one made from its text, so for an empty hint
    // only the status tip is compared.
    if (!hint.isEmpty())
        QCOMPARE(action->toolTip(), hint);
    QCOMPARE(action->property("category").toString(), u"General"_s);
    // Ac_Help must have no shortcut either, though F1 opens the help: helpOpensAtTheFirstTopic()
    // shows that the key reaches it by another way.
    QVERIFY(action->shortcut().isEmpty());
}

void tst_UozmelAdmin::aboutFromTheMenuHasOkEnabledAndClosesWithIt()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    window.show();
    QMenu *help = menuTitled(window, u"Справка"_s);

    // The pointer turns null when the dialog is destroyed, which is how the test tells a deleted
    // window from one merely hidden.
    QPointer<TFAbout> about;
    bool okEnabled = false;
    bool closedWithOk = false;
    whenShown<TFAbout>([&](TFAbout &shown) {
        about = &shown;
        QVERIFY(!about->parentWidget());
        auto *ok = about->findChild<QPushButton *>(u"BitBtn1"_s);
        okEnabled = ok->isEnabled();
        QTest::mouseClick(ok, Qt::LeftButton);
        // Read while the dialog still exists: after the menu click returns it must be gone, and
        // its result with it.
        closedWithOk = !about->isVisible() && about->result() == QDialog::Accepted;
    });
    clickMenuItem(help, window.findChild<QAction *>(u"Ac_About"_s));

    QVERIFY(okEnabled);
    QVERIFY(closedWithOk);
    QVERIFY2(!about, "the About window outlived its closing");
    QVERIFY(dialogs.shown().isEmpty());
}

void tst_UozmelAdmin::helpOpensAtTheFirstTopic_data()
{
    QTest::addColumn<bool>("byF1");
    QTest::newRow("Содержание справки") << false;
    QTest::newRow("F1") << true;
}

void tst_UozmelAdmin::helpOpensAtTheFirstTopic()
{
    QFETCH(bool, byF1);
    TFTestAdmin window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *helpCommand = window.findChild<QAction *>(u"Ac_Help"_s);
    // A help window already open elsewhere in the document comes back to the first topic.
    helpCommand->trigger();
    auto *helpWindow = window.findChild<HelpWindow *>();
    QVERIFY(helpWindow);
    auto *browser = helpWindow->findChild<QTextBrowser *>();
    // Moves the open window away from the first topic; otherwise the final comparison would hold
    // even if the second call did nothing.
    browser->setSource(QUrl(u"qrc:/help/start.html"_s));
    // The help window may have become the active one, and F1 has to be typed into the main window.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    if (byF1)
        QTest::keyClick(&window, Qt::Key_F1);
    else
        clickMenuItem(menuTitled(window, u"Справка"_s), helpCommand);

    // The second call must reuse the window it finds instead of adding another.
    QCOMPARE(window.findChildren<HelpWindow *>().size(), 1);
    QVERIFY(helpWindow->isVisible());
    QCOMPARE(browser->source(), HelpWindow::firstTopic());
}

void tst_UozmelAdmin::failingCommandShowsItsErrorAndTheWindowGoesOn()
{
    ScriptedDialogs dialogs;
    // The answer is queued first, since the message comes up while the click below is still being
    // handled.
    dialogs.answerMessage(Dialogs::Ok);
    TFTestAdmin window;
    window.show();
    QMenu *file = menuTitled(window, u"Файл"_s);
    QAction *failing = file->addAction(u"Сбой"_s);
    // The handler throws on purpose. connectGuarded() has to catch the exception before it reaches
    // Qt's event handling, which doesn't support exceptions passing through it, and show its text
    // unchanged.
    connectGuarded(failing, &QAction::triggered, &window,
        [](bool) { throw std::runtime_error("Cannot open file /nowhere/test.ozt"); });

    clickMenuItem(file, failing);

    QCOMPARE(dialogs.messages().size(), 1);
    QCOMPARE(dialogs.messages().constFirst().caption, u"Ozmel"_s);
    QCOMPARE(dialogs.messages().constFirst().text, u"Cannot open file /nowhere/test.ozt"_s);
    QCOMPARE(dialogs.messages().constFirst().icon, Dialogs::Icon::Error);
    QVERIFY(window.isVisible());

    // Another command must still work afterwards, and the number of messages must stay at one.
    clickMenuItem(menuTitled(window, u"Справка"_s), window.findChild<QAction *>(u"Ac_Help"_s));
    QVERIFY(window.findChild<HelpWindow *>());
    QCOMPARE(dialogs.messages().size(), 1);
}

void tst_UozmelAdmin::quitGoesThroughTheCloseRequest_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("request accepted: the window closes") << true;
    QTest::newRow("request refused: the window stays") << false;
}

void tst_UozmelAdmin::quitGoesThroughTheCloseRequest()
{
    QFETCH(bool, accepted);
    TFTestAdmin window;
    window.show();
    // Declared after the window, so it is destroyed first and the window's own destruction finds
    // no filter installed.
    CloseRequests requests(&window, accepted);

    clickMenuItem(menuTitled(window, u"Файл"_s), window.findChild<QAction *>(u"N3"_s));

    // Exactly one request in both rows: the command asks the window to close and doesn't end the
    // program past it. A refusal must therefore leave the window visible.
    QCOMPARE(requests.count, 1);
    QCOMPARE(window.isVisible(), !accepted);
}

void tst_UozmelAdmin::closingTheMainWindowEndsTheProgram()
{
    TFTestAdmin window;
    window.show();
    // An open help window must not keep the program running.
    window.findChild<QAction *>(u"Ac_Help"_s)->trigger();
    // The click waits for the event loop. Made before exec(), it would close the last window too
    // early, and the quit that follows would have no loop to end.
    QTimer::singleShot(0, &window,
        [&] { clickMenuItem(menuTitled(window, u"Файл"_s), window.findChild<QAction *>(u"N3"_s)); });
    // If closing doesn't end the loop, this ends it after 10000 ms with code 1, so the comparison
    // with 0 fails and the test doesn't hang.
    QTimer hangGuard;
    hangGuard.setSingleShot(true);
    connect(&hangGuard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    hangGuard.start(10000);

    QCOMPARE(QApplication::exec(), 0);
}

void tst_UozmelAdmin::journalCommandOpensOneJournalWindow()
{
    TFTestAdmin window;
    auto *command = window.findChild<QAction *>(u"journalAction"_s);
    QVERIFY(command);
    // Triggered twice on purpose: the second call has to come back to the first journal window.
    command->trigger();
    command->trigger();
    const QList<JournalWindow *> journals = window.findChildren<JournalWindow *>();
    QCOMPARE(journals.size(), 1);
    QVERIFY(journals.first()->isVisible());
    QCOMPARE(journals.first()->windowTitle(), u"Журнал результатов"_s);
    journals.first()->close();
}

// Creates the QApplication before the test object, which the widgets need. The moc file follows
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(tst_UozmelAdmin)
#include "tst_uozmeladmin.moc"
