/*
 * Hands argument lists to openCommandLineFile() and checks what the administrator window does with
 * no file, a test, a result, and files that are damaged or missing. An .ozt file goes to the
 * editor; an .ozr file goes to a result view and then a summary, while the editor's own test stays
 * as it was. Sample files are written by writeTest() into a folder renewed before each test. The
 * list begins with the program name, as in main(), so the file is its second entry.
 */
#include "ChildNamed.h"
#include "CommandLineFile.h"
#include "Cp1251.h"
#include "FormatGrid.h"
#include "ScriptedDialogs.h"
#include "StartUp.h"
#include "TemporaryUserFolders.h"
#include "UFrTestEdit.h"
#include "UGenOzmel.h"
#include "UTestResults.h"
#include "UViewTest.h"
#include "UozmelAdmin.h"
#include "WhenShown.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString Caption = u"Ozmel (администратор)"_s;

// A student's name makes it a result; each question is answered with its first variant.
void writeTest(const QString &path, const QString &name, int count, const QString &student = {})
{
    TozmTest test;
    test.setTestName(toCp1251(name).value());
    // With the default argument the name is empty and the file stays a plain test.
    test.setStudName(toCp1251(student).value());
    for (int i = 1; i <= count; ++i) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText(toCp1251(u"Вопрос %1"_s.arg(i)).value());
        quest.AddAnswer(toCp1251(u"Да"_s).value(), 1);
        // Index 0 is the question's only variant and is worth 1 point, so a result with three
        // questions has three answers of one point each.
        if (!student.isEmpty())
            quest.SetChosen(0);
    }
    // On failure QCOMPARE returns from this helper only; the calling test goes on and meets the
    // missing file in its own checks.
    QCOMPARE(test.SaveToFile(path), rcOk);
}

} // namespace

class tst_CommandLineFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { StartUp::setUpApplication(); }
    // Assigning a new folder removes the previous one, so files of one test cannot be found by the
    // next.
    void init() { m_files = std::make_unique<QTemporaryDir>(); }
    void withoutAFileNothingOpens();
    void aTestOpensInTheEditor();
    void aResultShowsInTheResultViewThenItsSummary();
    void aFileThatDoesNotOpenShowsItsMessage_data();
    void aFileThatDoesNotOpenShowsItsMessage();

private:
    TemporaryUserFolders m_userFolders;
    std::unique_ptr<QTemporaryDir> m_files;
};

void tst_CommandLineFile::withoutAFileNothingOpens()
{
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    // Only the program name is passed, so there is nothing to open and the window must look as it
    // does after a plain start.
    openCommandLineFile(window, { u"ozmel"_s });
    QVERIFY(dialogs.shown().isEmpty());
    QCOMPARE(window.windowTitle(), Caption);
    QCOMPARE(window.FrETest->Test().QuestCount(), 0);
}

void tst_CommandLineFile::aTestOpensInTheEditor()
{
    const QString path = m_files->filePath(u"Алгебра.ozt"_s);
    writeTest(path, u"Алгебра"_s, 2);
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    window.show();

    openCommandLineFile(window, { u"ozmel"_s, path });
    QVERIFY(dialogs.shown().isEmpty());
    QCOMPARE(window.FrETest->Test().FileName(), path);
    QCOMPARE(childNamed<QLabel>(*window.FrETest, u"LabelTN"_s)->text(), u"Алгебра"_s);
    QCOMPARE(window.FrETest->QuestRowCount(), 2);
    // Shown questions count from 1, so this is the first of the two.
    QCOMPARE(window.FrETest->ShownQuest(), 1);
    // Loading must not count as an edit, or closing straight away would ask about saving.
    QVERIFY(!window.FrETest->Modified());
    QCOMPARE(window.windowTitle(), Caption + u" - "_s + QDir::toNativeSeparators(path));
}

void tst_CommandLineFile::aResultShowsInTheResultViewThenItsSummary()
{
    const QString path = m_files->filePath(u"Иванов ИИ-Алгебра.ozr"_s);
    writeTest(path, u"Алгебра"_s, 3, u"Иванов И.И."_s);
    ScriptedDialogs dialogs;
    TFTestAdmin window;
    window.show();

    // Flags set by the handlers. Without them a dialog that never appeared would skip its checks
    // unnoticed.
    bool viewed = false;
    bool summarised = false;
    // Both handlers are registered before the call, because it returns only after the view and the
    // summary have been closed.
    whenShown<TFViewTest>([&](TFViewTest &dialog) {
        viewed = true;
        QCOMPARE(dialog.mode(), vmResults);
        QCOMPARE(dialog.windowTitle(), u"Просмотр результата тестирования - "_s + path);
        dialog.close();
    });
    whenShown<TFTestResults>([&](TFTestResults &summary) {
        // Copies the first flag instead of setting true: a summary shown before the view would
        // leave it false, so the order is checked as well.
        summarised = viewed;
        QCOMPARE(summary.Label8->text(), u"Иванов И.И."_s);
        QVERIFY(summary.Label19->text().contains(path));
        summary.accept();
    });
    openCommandLineFile(window, { u"ozmel"_s, path });
    QVERIFY(summarised);
    // The view and the summary are not counted in shown(), so an empty list means that no message
    // or file chooser came up.
    QVERIFY(dialogs.shown().isEmpty());
    // The editor's test is not the result.
    QCOMPARE(window.FrETest->Test().QuestCount(), 0);
    QCOMPARE(window.windowTitle(), Caption);
}

void tst_CommandLineFile::aFileThatDoesNotOpenShowsItsMessage_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text"); // %1 stands for the file's path
    QTest::addColumn<Dialogs::Icon>("icon");

    // The same bytes serve both suffixes, so the different icons below result from the suffix and
    // not from the content.
    const QByteArray damaged("not a test at all");
    const QString badFormat = ResultMessages[rcBadFormat].toString();
    QTest::newRow("damaged test") << u"Повреждён.ozt"_s << damaged << u"Ошибка"_s << badFormat
                                  << Dialogs::Icon::Error;
    QTest::newRow("damaged result") << u"Повреждён.ozr"_s << damaged << u"Ошибка"_s << badFormat
                                    << Dialogs::Icon::NoIcon;
    QTest::newRow("missing test") << u"Нет такого.ozt"_s << QByteArray() << u"Ozmel"_s
                                  << u"Не могу открыть файл «%1»: нет такого файла или каталога"_s
                                  << Dialogs::Icon::Error;
    QTest::newRow("missing result") << u"Нет такого.ozr"_s << QByteArray() << u"Ozmel"_s
                                    << u"Не могу открыть файл «%1»: нет такого файла или каталога"_s
                                    << Dialogs::Icon::Error;
}

void tst_CommandLineFile::aFileThatDoesNotOpenShowsItsMessage()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(Dialogs::Icon, icon);
    const QString path = m_files->filePath(fileName);
    // Empty content marks the rows for missing files: nothing is created and the path leads
    // nowhere.
    if (!content.isEmpty()) {
        // Leaving this block closes the file, which flushes the bytes before the program reads
        // them.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ScriptedDialogs dialogs;
    dialogs.answerMessage(Dialogs::Ok);
    TFTestAdmin window;
    window.show();

    openCommandLineFile(window, { u"ozmel"_s, path });
    QCOMPARE(dialogs.messages().size(), 1);
    const Dialogs::Message message = dialogs.messages().first();
    QCOMPARE(message.caption, caption);
    // Changes the fetched copy in place. Texts without the mark are compared as they are.
    QCOMPARE(message.text, text.replace(u"%1"_s, path));
    QCOMPARE(message.icon, icon);

    // The program goes on: the window stays and its commands work as before.
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), Caption);
    const QString good = m_files->filePath(u"Годный.ozt"_s);
    writeTest(good, u"Годный"_s, 1);
    window.openTestFile(good);
    QCOMPARE(childNamed<QLabel>(*window.FrETest, u"LabelTN"_s)->text(), u"Годный"_s);
}

QTEST_MAIN(tst_CommandLineFile)
#include "tst_commandlinefile.moc"
