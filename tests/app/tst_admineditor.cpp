/*
 * Drives the administrator window together with the test editor inside it: the caption, the
 * question about unsaved edits on closing, and the storing of a half-typed cell. One set of
 * temporary user folders serves the whole class, so init() clears the settings and supplies a new
 * file folder before each test. The tests queue answers first, then trigger editor actions found
 * by object name or close the window, and finally compare the window, the editor's test and the
 * recorded messages. An answer queued after the call that needs it would come too late.
 */
#include "ChildNamed.h"
#include "Cp1251.h"
#include "FileChooser.h"
#include "FormatGrid.h"
#include "ScriptedDialogs.h"
#include "StartUp.h"
#include "TemporaryUserFolders.h"
#include "UFrTestEdit.h"
#include "UGenOzmel.h"
#include "UTestNameEdit.h"
#include "UozmelAdmin.h"
#include "WhenShown.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString Caption = u"Ozmel (администратор)"_s;

// Saves a test with the given number of questions and returns the path, so that the call can stand
// directly inside answerFile(). Question texts count from 1 while indexes count from 0: "Вопрос 2"
// is GetQuest(1). TozmTest takes CP1251 bytes, so the sample texts must be representable in that
// code page.
QString writeTest(const QString &path, int count)
{
    TozmTest test;
    test.setTestName(toCp1251(u"Тест"_s).value());
    for (int i = 1; i <= count; ++i) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText(toCp1251(u"Вопрос %1"_s.arg(i)).value());
        quest.AddAnswer(toCp1251(u"Да"_s).value(), 1);
    }
    // QVERIFY cannot be used in a function that returns a value, since it leaves with a bare
    // return. A failure is logged here and shows up in the caller's checks.
    if (test.SaveToFile(path) != rcOk)
        qWarning("cannot write the sample test");
    return path;
}

std::unique_ptr<TFTestAdmin> shownWindow()
{
    // A QObject can be neither copied nor moved, so the window lives on the heap to be handed to
    // the caller.
    auto window = std::make_unique<TFTestAdmin>();
    window->show();
    window->activateWindow();
    // Focus and key events need an active window. After a time-out the helper only logs and still
    // returns the window.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the main window did not become active");
    return window;
}

void answerNameDialog(const QString &name)
{
    // The name is captured by value because this function returns before the dialog appears; a
    // reference would dangle by then.
    whenShown<TFStrEdit>([=](TFStrEdit &dialog) {
        dialog.Edit1->setText(name);
        QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    });
}

bool dirsWritten()
{
    // Only the presence of the key counts, not its value. Since init() clears the settings, a true
    // result belongs to the current test.
    return QSettings(u"tez"_s, u"ozmel"_s).contains(u"Dir_Tests"_s);
}

void typeIntoFocus(const QString &text)
{
    // The focus widget is looked up again for each character, because the first one may open a
    // cell editor that takes the focus. The character travels as the event's text with
    // Key_unknown, which also works for Cyrillic letters that have no Latin-1 code.
    for (const QChar character : text)
        QTest::sendKeyEvent(
            QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(character), Qt::NoModifier);
}

} // namespace

class tst_AdminEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { StartUp::setUpApplication(); }
    void init();
    void theEditorFillsTheWindowWithItsSettings();
    void captionFollowsTheFileCommandsOnly();
    void closingAsksAboutUnsavedEdits_data();
    void closingAsksAboutUnsavedEdits();
    void closingWithoutEditsAsksNothing();
    void aSaveThatRaisesAtClosingKeepsTheWindowOpenSilently();
    void quittingAsksTheSameQuestion();
    void aMenuChangeStoresTheQuestionBeingTyped();

private:
    // Lives as long as the test object, so every window built by the tests uses these folders and
    // not the user's own.
    TemporaryUserFolders m_userFolders;
    std::unique_ptr<QTemporaryDir> m_files;
};

void tst_AdminEditor::init()
{
    // Replacing the pointer deletes the previous test's folder together with its files.
    m_files = std::make_unique<QTemporaryDir>();
    QSettings(u"tez"_s, u"ozmel"_s).clear();
}

void tst_AdminEditor::theEditorFillsTheWindowWithItsSettings()
{
    TFTestAdmin window;
    QCOMPARE(window.centralWidget(), window.FrETest);
    QCOMPARE(window.FrETest->objectName(), u"FrETest"_s);
    QCOMPARE(
        childNamed<FileChooser>(*window.FrETest, u"ODialog"_s)->request().filter, u"файлы теста (*.ozt)"_s);
    const QString testsDir = QSettings(u"tez"_s, u"ozmel"_s).value(u"Dir_Tests"_s, QString()).toString();
    QVERIFY(testsDir.isEmpty()); // nothing written at start
    // Although nothing is stored, both choosers must start in one default directory, and it must
    // exist on disk.
    QVERIFY(!childNamed<FileChooser>(*window.FrETest, u"ODialog"_s)->request().directory.isEmpty());
    QCOMPARE(childNamed<FileChooser>(*window.FrETest, u"ODialog"_s)->request().directory,
        childNamed<FileChooser>(*window.FrETest, u"SDialog"_s)->request().directory);
    QVERIFY(QDir(childNamed<FileChooser>(*window.FrETest, u"ODialog"_s)->request().directory).exists());
    QCOMPARE(childNamed<QPushButton>(*window.FrETest, u"BitBtn5"_s)->toolTip(), u"Сохранить"_s);
}

void tst_AdminEditor::captionFollowsTheFileCommandsOnly()
{
    ScriptedDialogs dialogs;
    const auto window = shownWindow();
    TFrTestEdit *editor = window->FrETest;
    const QString opened = writeTest(m_files->filePath(u"opened.ozt"_s), 2);

    dialogs.answerFile(opened);
    childNamed<QAction>(*editor, u"Ac_LoadTest"_s)->trigger();
    QCOMPARE(window->windowTitle(), Caption + u" - "_s + QDir::toNativeSeparators(opened));

    const QString physics = m_files->filePath(u"Physics.ozt"_s);
    dialogs.answerFile(physics);
    childNamed<QAction>(*editor, u"Ac_SaveAs"_s)->trigger();
    QCOMPARE(window->windowTitle(), u"Ozmel (администратор) - "_s + QDir::toNativeSeparators(physics));

    // Renaming and rolling back change the test but not the caption.
    answerNameDialog(u"Другое имя"_s);
    childNamed<QAction>(*editor, u"Ac_EditTestName"_s)->trigger();
    childNamed<QAction>(*editor, u"Ac_Rollback"_s)->trigger();
    QCOMPARE(window->windowTitle(), u"Ozmel (администратор) - "_s + QDir::toNativeSeparators(physics));

    // A new test has no file yet, so the caption loses its path part altogether.
    answerNameDialog(u"Новый"_s);
    childNamed<QAction>(*editor, u"Ac_NewTest"_s)->trigger();
    QCOMPARE(window->windowTitle(), Caption);
}

void tst_AdminEditor::closingAsksAboutUnsavedEdits_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAs"); // the file name given when the test has none; empty: cancelled
    QTest::addColumn<bool>("closes");

    // Only No and a completed save let the window close. Yes followed by a cancelled file choice
    // must count as a refusal, otherwise the edits would be lost.
    QTest::newRow("cancel") << int(Dialogs::Cancel) << QString() << false;
    QTest::newRow("no") << int(Dialogs::No) << QString() << true;
    QTest::newRow("yes, file name cancelled") << int(Dialogs::Yes) << QString() << false;
    QTest::newRow("yes, saved") << int(Dialogs::Yes) << u"saved.ozt"_s << true;
}

void tst_AdminEditor::closingAsksAboutUnsavedEdits()
{
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, closes);
    ScriptedDialogs dialogs;
    const auto window = shownWindow();
    answerNameDialog(u"Несохранённый"_s);
    childNamed<QAction>(*window->FrETest, u"Ac_NewTest"_s)->trigger();
    // Creating and naming a test already counts as an unsaved edit; without that, close() would
    // have nothing to ask.
    QVERIFY(window->FrETest->Modified());

    dialogs.answerMessage(Dialogs::Button(answer));
    // Yes is the only answer that leads on to the file chooser, so a file is queued for it alone.
    if (answer == Dialogs::Yes)
        dialogs.answerFile(saveAs.isEmpty() ? QString() : m_files->filePath(saveAs));
    const bool closed = window->close();

    QCOMPARE(closed, closes);
    QCOMPARE(window->isVisible(), !closes);
    const Dialogs::Message asked = dialogs.messages().constFirst();
    QCOMPARE(asked.caption, u"Подтверждение"_s);
    QCOMPARE(asked.text, u"Тест был изменён!\rСохранить изменения?"_s);
    QCOMPARE(asked.buttons, Dialogs::Yes | Dialogs::No | Dialogs::Cancel);
    // Holds in all four rows: the directories are written on the close request itself, even when
    // the user then keeps the window open.
    QVERIFY(dirsWritten());
    if (!saveAs.isEmpty()) {
        // Read back into a separate object, so the check covers what reached the disk and not the
        // editor's memory.
        TozmTest written;
        QCOMPARE(written.LoadFromFile(m_files->filePath(saveAs)), rcOk);
        QCOMPARE(fromCp1251(written.TestName()), u"Несохранённый"_s);
    }
}

void tst_AdminEditor::closingWithoutEditsAsksNothing()
{
    ScriptedDialogs dialogs;
    const auto window = shownWindow();

    QVERIFY(window->close());
    QVERIFY(dialogs.shown().isEmpty());
    QVERIFY(dirsWritten());
}

void tst_AdminEditor::aSaveThatRaisesAtClosingKeepsTheWindowOpenSilently()
{
    ScriptedDialogs dialogs;
    const auto window = shownWindow();
    answerNameDialog(u"Тест"_s);
    childNamed<QAction>(*window->FrETest, u"Ac_NewTest"_s)->trigger();

    dialogs.answerMessage(Dialogs::Yes);
    // The parent folder does not exist, so the save fails after the file name has been accepted.
    dialogs.answerFile(m_files->filePath(u"no such folder/test.ozt"_s));
    QVERIFY(!window->close());

    QCOMPARE(dialogs.messages().size(), 1); // the question only: the error is not shown
    QVERIFY(window->isVisible());
    // The failed save must leave the edits marked as unsaved, or a later close would drop them
    // without asking.
    QVERIFY(window->FrETest->Modified());
    QVERIFY(dirsWritten());
}

void tst_AdminEditor::quittingAsksTheSameQuestion()
{
    ScriptedDialogs dialogs;
    const auto window = shownWindow();
    answerNameDialog(u"Тест"_s);
    childNamed<QAction>(*window->FrETest, u"Ac_NewTest"_s)->trigger();

    dialogs.answerMessage(Dialogs::Cancel);
    window->findChild<QAction *>(u"N3"_s)->trigger();

    // Exactly one question: with Cancel this route must not ask again or go on closing.
    QCOMPARE(dialogs.messages().size(), 1);
    QVERIFY(window->isVisible());
}

void tst_AdminEditor::aMenuChangeStoresTheQuestionBeingTyped()
{
    ScriptedDialogs dialogs;
    const auto window = shownWindow();
    TFrTestEdit *editor = window->FrETest;
    dialogs.answerFile(writeTest(m_files->filePath(u"t.ozt"_s), 2));
    childNamed<QAction>(*editor, u"Ac_LoadTest"_s)->trigger();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    TTEZFormatStringGrid *questions = childNamed<TTEZFormatStringGrid>(*editor, u"sg_q"_s);
    // The arguments are column 1, row 2. Grid rows run one ahead of test indexes, so this cell
    // shows GetQuest(1), "Вопрос 2", and the typed text is appended to it.
    QTest::mouseClick(questions->viewport(), Qt::LeftButton, {}, questions->cellRect(1, 2).center());
    typeIntoFocus(u", дополнен"_s);
    QWidget *questEditor = questions->Columns(1)->Editor();
    QVERIFY(questEditor->isVisible());

    // No command is run here: the changed action text alone makes the window store the open cell
    // and hide its editor. The text must differ from the current one, because QAction announces
    // only real changes.
    window->findChild<QAction *>(u"Ac_About"_s)->setText(u"О программе Ozmel"_s);

    QVERIFY(!questEditor->isVisible());
    QCOMPARE(fromCp1251(editor->Test().GetQuest(1).Text()), u"Вопрос 2, дополнен"_s);
    QCOMPARE(questions->cellText(1, 2), u"Вопрос 2, дополнен"_s);

    // With the editor hidden a change does nothing.
    editor->Test().GetQuest(1).SetText("x");
    window->findChild<QAction *>(u"Ac_About"_s)->setText(u"О программе"_s);
    QCOMPARE(editor->Test().GetQuest(1).Text(), QByteArray("x"));
}

QTEST_MAIN(tst_AdminEditor)
#include "tst_admineditor.moc"
