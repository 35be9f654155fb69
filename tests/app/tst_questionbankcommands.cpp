/*
 * Follows questions through import and export, from the window's action to the editor's test or
 * the written file. An import takes a file, shows a BankImportPreview and changes the test only
 * once its import button is pressed; an export picks the format from the file's suffix or the
 * chosen filter. The import tests queue the file, register a handler for the preview, trigger the
 * action and then compare the editor's test. Inside a handler loading() has to end before the
 * tables are read or the button is clicked.
 */
#include "BankImportPreview.h"
#include "ChildNamed.h"
#include "Cp1251.h"
#include "FileChooser.h"
#include "ScriptedDialogs.h"
#include "StartUp.h"
#include "TemporaryUserFolders.h"
#include "UFrTestEdit.h"
#include "UGenOzmel.h"
#include "UozmelAdmin.h"
#include "WhenShown.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Comparing the count with the size also catches a partial write. The file is closed on
    // return, before the program opens the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

const QByteArray gift
    = "Столица России? {\n=Москва\n~Казань\n}\n\nОпишите лето {}\n\nСолнце — звезда {T}\n"_ba;

QStringList questionTexts(const TozmTest &test)
{
    QStringList texts;
    // Returning the whole list lets one comparison check number, order and text together.
    for (int i = 0; i < test.QuestCount(); ++i)
        texts.append(fromCp1251(test.GetQuest(i).Text()));
    return texts;
}

QString cellText(QTableView *table, int row, int column)
{
    // Asks the accessibility interface, so the test reads a cell as the view presents it and needs
    // no knowledge of the model's roles. Rows and columns count from 0.
    QAccessibleTableInterface *accessible = QAccessible::queryAccessibleInterface(table)->tableInterface();
    return accessible ? accessible->cellAt(row, column)->text(QAccessible::Name) : QString();
}

} // namespace

class tst_QuestionBankCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { StartUp::setUpApplication(); }
    void init() { m_files = std::make_unique<QTemporaryDir>(); }
    void previewsBeforeMakingANewTest();
    void addsToTheOpenTestWithTheChosenFormatAndPoints();
    void cancellingThePreviewChangesNothing();
    void cancellingWhileABigBankIsReadChangesNothing();
    void aNewTestAsksAboutTheChangedOne();
    void exportsInTheChosenFormat();

private:
    TemporaryUserFolders m_folders;
    std::unique_ptr<QTemporaryDir> m_files;
};

void tst_QuestionBankCommands::previewsBeforeMakingANewTest()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    TFrTestEdit *editor = window.FrETest;
    auto *command = window.findChild<QAction *>(u"importQuestionsAction"_s);
    QVERIFY(command);
    dialogs.answerFile(writeFile(m_files->filePath(u"География.gift"_s), gift));
    whenShown<BankImportPreview>([editor](BankImportPreview &preview) {
        QTRY_VERIFY(!preview.loading());
        // Nothing has changed while the preview is open.
        QCOMPARE(editor->Test().QuestCount(), 0);
        // The editor holds no questions, so a new test is preselected; with a test open the other
        // choice is, as the next test shows.
        QVERIFY(preview.toNewTest->isChecked());
        QCOMPARE(preview.formatBox->currentText(), u"GIFT"_s);
        QCOMPARE(preview.takenTable->model()->rowCount(), 2);
        QCOMPARE(cellText(preview.takenTable, 0, 1), u"Столица России?"_s);
        // The true-or-false statement becomes two variants, with 1 point for the right one and 0
        // for the other.
        QCOMPARE(cellText(preview.takenTable, 1, 4), u"Верно (1); Неверно (0)"_s);
        QCOMPARE(preview.reportTable->model()->rowCount(), 1);
        QCOMPARE(cellText(preview.reportTable, 0, 1), u"строка 6"_s);
        QVERIFY(cellText(preview.reportTable, 0, 2).contains(u"«эссе»"_s));
        // The 2 taken and the 1 skipped add up to the three questions in the file.
        QCOMPARE(preview.summary->text(), u"Будет взято вопросов: 2, пропущено: 1, замечаний: 0"_s);
        QCOMPARE(preview.focusWidget(), preview.takenTable);
        QTest::mouseClick(preview.importButton, Qt::LeftButton);
    });
    command->trigger();
    QCOMPARE(questionTexts(editor->Test()), (QStringList { u"Столица России?"_s, u"Солнце — звезда"_s }));
    // The new test is named after the file without its suffix: "География.gift" gives "География".
    QCOMPARE(fromCp1251(editor->Test().TestName()), u"География"_s);
    QCOMPARE(childNamed<QLabel>(*editor, u"LabelTN"_s)->text(), u"География"_s);
    // The first save of the new test offers its name.
    QVERIFY(
        childNamed<FileChooser>(*editor, u"SDialog"_s)->request().directory.endsWith(u"/География.ozt"_s));
    QVERIFY(editor->Modified());
    QCOMPARE(editor->QuestRowCount(), 2);
}

void tst_QuestionBankCommands::addsToTheOpenTestWithTheChosenFormatAndPoints()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    TFrTestEdit *editor = window.FrETest;
    TozmTest open;
    open.GetQuest(open.AddQuest()).SetText(toCp1251(u"Старый"_s).value());
    open.GetQuest(0).AddAnswer("a", 1);
    const QString openPath = m_files->filePath(u"open.ozt"_s);
    QCOMPARE(open.SaveToFile(openPath), rcOk);
    // Opened from a saved file, so the editor starts with a file name, one question and no unsaved
    // edits.
    window.openTestFile(openPath);

    // A ".txt" file read as the format the chooser's filter names.
    const QByteArray aiken = "Сколько?\nA) 1\nB) 2\nANSWER: B\n"_ba;
    dialogs.answerFile(writeFile(m_files->filePath(u"bank.txt"_s), aiken), u"Aiken (*.aiken *.txt)"_s);
    whenShown<BankImportPreview>([](BankImportPreview &preview) {
        QTRY_VERIFY(!preview.loading());
        QCOMPARE(preview.formatBox->currentText(), u"Aiken"_s);
        QVERIFY(preview.toOpenTest->isChecked());
        // New points make the preview read the bank again. The button is disabled at once, so the
        // test has to wait a second time before clicking.
        preview.pointsBox->setValue(3);
        QVERIFY(!preview.importButton->isEnabled());
        QTRY_VERIFY(!preview.loading());
        QCOMPARE(cellText(preview.takenTable, 0, 3), u"3"_s);
        QTest::mouseClick(preview.importButton, Qt::LeftButton);
    });
    window.findChild<QAction *>(u"importQuestionsAction"_s)->trigger();
    QCOMPARE(questionTexts(editor->Test()), (QStringList { u"Старый"_s, u"Сколько?"_s }));
    // "ANSWER: B" names the second variant, index 1, which receives the 3 points set in the
    // preview.
    QCOMPARE(editor->Test().GetQuest(1).GetPoints(1), 3);
    // The editor moves to the added question, which is number 2 counted from 1.
    QCOMPARE(editor->ShownQuest(), 2);
    QVERIFY(editor->Modified());
    // Adding questions keeps the test's own file, so the bank does not become the place it is
    // saved to.
    QCOMPARE(editor->Test().FileName(), openPath);
}

void tst_QuestionBankCommands::cancellingThePreviewChangesNothing()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    dialogs.answerFile(writeFile(m_files->filePath(u"bank.gift"_s), gift));
    // Rejected at once, without waiting for the reading to end.
    whenShown<BankImportPreview>([](BankImportPreview &preview) { preview.reject(); });
    window.findChild<QAction *>(u"importQuestionsAction"_s)->trigger();
    QCOMPARE(window.FrETest->Test().QuestCount(), 0);
    QVERIFY(!window.FrETest->Modified());
}

void tst_QuestionBankCommands::cancellingWhileABigBankIsReadChangesNothing()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    QByteArray big;
    // The size is meant to keep the reading busy long enough for Escape to arrive in the middle of
    // it.
    for (int i = 0; i < 200000; ++i)
        big += "Вопрос? {=да ~нет}\n\n";
    dialogs.answerFile(writeFile(m_files->filePath(u"big.gift"_s), big));
    whenShown<BankImportPreview>([](BankImportPreview &preview) {
        // Says that the button is disabled while loading. It is written as an either-or because on
        // a fast machine the reading may already be over.
        QVERIFY(!preview.importButton->isEnabled() || !preview.loading());
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
    window.findChild<QAction *>(u"importQuestionsAction"_s)->trigger();
    QCOMPARE(window.FrETest->Test().QuestCount(), 0);
    QVERIFY(!window.FrETest->Modified());
}

void tst_QuestionBankCommands::aNewTestAsksAboutTheChangedOne()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    TFrTestEdit *editor = window.FrETest;
    // Working on the test directly bypasses the editor's commands, so the grid must be refilled
    // and the modified mark set by hand. Without the mark no question would be asked.
    editor->Test().GetQuest(editor->Test().AddQuest()).SetText("old");
    editor->refillFromTest();
    editor->MarkModified();
    dialogs.answerFile(writeFile(m_files->filePath(u"bank.gift"_s), gift));
    whenShown<BankImportPreview>([](BankImportPreview &preview) {
        QTRY_VERIFY(!preview.loading());
        // With a question in the editor a new test is not the preset choice, so it is selected
        // explicitly.
        preview.toNewTest->setChecked(true);
        QTest::mouseClick(preview.importButton, Qt::LeftButton);
    });
    // No gives up the changed test without saving, so no file answer is needed for it.
    dialogs.answerMessage(Dialogs::No);
    window.findChild<QAction *>(u"importQuestionsAction"_s)->trigger();
    QCOMPARE(dialogs.messages().size(), 1);
    QCOMPARE(dialogs.messages().constFirst().caption, u"Подтверждение"_s);
    // "old" is gone: the imported questions replace the test and are not added to it.
    QCOMPARE(questionTexts(editor->Test()), (QStringList { u"Столица России?"_s, u"Солнце — звезда"_s }));
}

void tst_QuestionBankCommands::exportsInTheChosenFormat()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    TFrTestEdit *editor = window.FrETest;
    auto *command = window.findChild<QAction *>(u"exportTestAction"_s);
    QVERIFY(command);
    // An empty test ends the export with this message before a file is asked for, so only Ok is
    // queued.
    dialogs.answerMessage(Dialogs::Ok);
    command->trigger();
    QCOMPARE(dialogs.messages().constFirst().text, u"В тесте нет ни одного вопроса: экспортировать нечего"_s);

    TQuest &quest = editor->Test().GetQuest(editor->Test().AddQuest());
    quest.SetText(toCp1251(u"Вопрос"_s).value());
    quest.AddAnswer(toCp1251(u"да"_s).value(), 2);
    quest.AddAnswer(toCp1251(u"нет"_s).value(), 0);
    editor->refillFromTest();
    const QString chosen = m_files->filePath(u"bank"_s);
    // The chosen name has no suffix, so the filter decides the format and "bank" becomes
    // "bank.xml".
    dialogs.answerFile(chosen, u"Moodle XML (*.xml)"_s);
    command->trigger();
    QFile written(chosen + u".xml"_s);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray xml = written.readAll();
    // The best variant's 2 points become the question's grade, and the variant itself is worth 2
    // of 2, a fraction of 100.
    QVERIFY(xml.contains("<defaultgrade>2</defaultgrade>"));
    QVERIFY(xml.contains("<answer fraction=\"100\" format=\"html\">"));

    // A suffix of a format that can be written decides over the filter.
    const QString csv = m_files->filePath(u"bank.csv"_s);
    dialogs.answerFile(csv, u"GIFT (*.gift *.txt)"_s);
    command->trigger();
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    // Each variant is followed by its points: "да" with 2, "нет" with 0.
    QVERIFY(csvFile.readAll().contains("Вопрос;да;2;нет;0"));
    // Exporting leaves the test's state alone; refillFromTest() did not mark it as modified
    // either.
    QVERIFY(!editor->Modified());
}

QTEST_MAIN(tst_QuestionBankCommands)
#include "tst_questionbankcommands.moc"
