/*
 * Checks the dialog for the tests and results directories: what OK makes of typed paths, which
 * messages it brings, and how the boxes serve the keyboard, the screen reader and the folder
 * chooser. ScriptedDialogs replaces the real message boxes and choosers; a case queues its answers
 * in the order they will be asked for, acts, and then reads the recorded dialogs. ShownDialog
 * supplies a visible dialog whose two directories exist, so a case need alter just the box it is
 * about. OK looks at the tests box before the results box and stops at the first one it cannot
 * accept.
 */
#include "DirectoryEdit.h"
#include "ScriptedDialogs.h"
#include "TemporaryUserFolders.h"
#include "UNastr.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The dialog as the user sees it, with two existing directories and the focus on Отмена, so that
// a test sees where the dialog itself puts the focus.
class ShownDialog
{
public:
    // Both directories are made before their paths go into the boxes, so an untouched box passes
    // the check without a question.
    ShownDialog()
    {
        QDir(root.path()).mkdir(u"Tests"_s);
        QDir(root.path()).mkdir(u"Results"_s);
        dialog.DE1->setText(path(u"Tests"_s));
        dialog.DE2->setText(path(u"Results"_s));
        dialog.show();
        // Focus can be tested only in an active window. A constructor cannot end the test itself,
        // so it leaves the outcome in ready, which the cases verify first.
        ready = QTest::qWaitForWindowActive(&dialog);
        dialog.BitBtn2->setFocus();
    }

    QString path(const QString &relative) const { return root.filePath(relative); }
    // Both halves are needed: a cancelled dialog is hidden too, but its result is not Accepted.
    bool accepted() const { return !dialog.isVisible() && dialog.result() == QDialog::Accepted; }

    // Declared before the dialog and so destroyed after it: the directories exist as long as the
    // dialog does.
    QTemporaryDir root;
    TFNastr dialog;
    bool ready = false;
};

// The table rows are written before the temporary directory exists, so they say "<root>" and get
// the real path here. With the root /tmp/a, "<root>/Tests/" becomes "/tmp/a/Tests/"; text without
// the mark comes back unchanged.
QString withRoot(QString text, const ShownDialog &shown)
{
    return text.replace(u"<root>"_s, shown.root.path());
}

} // namespace

class tst_UNastr : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkedPathIsPutBack_data();
    void checkedPathIsPutBack();
    void emptyBoxIsWarnedAndFocused_data();
    void emptyBoxIsWarnedAndFocused();
    void missingDirectoryIsCreatedOnlyOnYes_data();
    void missingDirectoryIsCreatedOnlyOnYes();
    void directoryThatCannotBeCreatedKeepsDialogOpen();
    void homeAndRelativePathsBecomeAbsolute_data();
    void homeAndRelativePathsBecomeAbsolute();
    void unwritableResultsDirectoryIsWarned();
    void fieldsAreReachedWithTabAndNamedByTheirLabels();
    void folderChooserFillsTheBox_data();
    void folderChooserFillsTheBox();
};

void tst_UNastr::checkedPathIsPutBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The results box also needs the right to create files, which only the superuser has in "/": there
    // it keeps its writable directory.
    QTest::addColumn<bool>("inResultsBoxToo");

    QTest::newRow("final separator") << u"<root>/Tests/"_s << u"<root>/Tests"_s << true;
    // The blanks must go before the separator is looked for, as the text ends in a blank and not
    // in "/".
    QTest::newRow("blanks around") << u"  <root>/Tests/ "_s << u"<root>/Tests"_s << true;
    // Just one separator is taken off: "Tests//" becomes "Tests/", not "Tests".
    QTest::newRow("one separator of two") << u"<root>/Tests//"_s << u"<root>/Tests/"_s << true;
    // Here the separator is the whole path, and taking it off would leave the box empty.
    QTest::newRow("root directory") << u"/"_s << u"/"_s << false;
}

void tst_UNastr::checkedPathIsPutBack()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, inResultsBoxToo);
    ScriptedDialogs dialogs;
    ShownDialog nastr;
    QVERIFY(nastr.ready);
    const QString results = nastr.path(u"Results"_s);

    nastr.dialog.DE1->setText(withRoot(typed, nastr));
    nastr.dialog.DE2->setText(inResultsBoxToo ? withRoot(typed, nastr) : results);
    nastr.dialog.BitBtn1->click();

    QVERIFY(nastr.accepted());
    QCOMPARE(nastr.dialog.DE1->text(), withRoot(shown, nastr));
    QCOMPARE(nastr.dialog.DE2->text(), inResultsBoxToo ? withRoot(shown, nastr) : results);
    // Tidying up a path is done silently, without a message.
    QVERIFY(dialogs.shown().isEmpty());
}

void tst_UNastr::emptyBoxIsWarnedAndFocused_data()
{
    QTest::addColumn<QString>("tests");
    QTest::addColumn<QString>("results");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("focusOnResults");

    QTest::newRow("tests empty") << QString() << u"<root>/Results"_s << u"Не выбран каталог для тестов!"_s
                                 << false;
    // Both boxes are unusable, yet one warning comes, and it is about the tests. A box with
    // nothing but blanks counts as empty.
    QTest::newRow("tests blanks, results empty")
        << u"   "_s << QString() << u"Не выбран каталог для тестов!"_s << false;
    QTest::newRow("results blanks") << u"<root>/Tests"_s << u" "_s
                                    << u"Не выбран каталог для записи результатов тестирования!"_s << true;
}

void tst_UNastr::emptyBoxIsWarnedAndFocused()
{
    QFETCH(QString, tests);
    QFETCH(QString, results);
    QFETCH(QString, warning);
    QFETCH(bool, focusOnResults);
    ScriptedDialogs dialogs;
    dialogs.answerMessage(Dialogs::Ok);
    ShownDialog nastr;
    QVERIFY(nastr.ready);

    nastr.dialog.DE1->setText(withRoot(tests, nastr));
    nastr.dialog.DE2->setText(withRoot(results, nastr));
    nastr.dialog.BitBtn1->click();

    QVERIFY(nastr.dialog.isVisible());
    QCOMPARE(dialogs.messages().size(), 1);
    const Dialogs::Message shown = dialogs.messages().constFirst();
    QCOMPARE(shown.caption, u"Предупреждение"_s);
    QCOMPARE(shown.text, warning);
    QCOMPARE(shown.icon, Dialogs::Icon::Warning);
    QCOMPARE(shown.buttons, Dialogs::Buttons(Dialogs::Ok));
    DirectoryEdit *empty = focusOnResults ? nastr.dialog.DE2 : nastr.dialog.DE1;
    // The focus belongs on the line edit inside the box, ready for typing. ShownDialog had put it
    // on another button, so the dialog must have moved it.
    QCOMPARE(QApplication::focusWidget(), empty->lineEdit());
}

void tst_UNastr::missingDirectoryIsCreatedOnlyOnYes_data()
{
    QTest::addColumn<Dialogs::Button>("answer");

    QTest::newRow("yes") << Dialogs::Yes;
    QTest::newRow("no") << Dialogs::No;
}

// With Yes the tests directory is created and the check goes on to the results box, whose warning
// makes the second message. With No it ends at the question. The dialog stays open either way.
void tst_UNastr::missingDirectoryIsCreatedOnlyOnYes()
{
    QFETCH(Dialogs::Button, answer);
    ScriptedDialogs dialogs;
    dialogs.answerMessage(answer);
    ShownDialog nastr;
    QVERIFY(nastr.ready);
    // Two levels are missing, so creating the directory must create its parent as well.
    const QString missing = nastr.path(u"Группа 1/Физика"_s);

    // The separator at the end must be gone from the path that the question quotes.
    nastr.dialog.DE1->setText(missing + u'/');
    // Looked at only after the tests directory passed: an empty box would bring a warning.
    nastr.dialog.DE2->setText(QString());
    // Queued for Yes alone: after No nothing more may be asked, and a spare answer would fail
    // allAnswersUsed().
    if (answer == Dialogs::Yes)
        dialogs.answerMessage(Dialogs::Ok);
    nastr.dialog.BitBtn1->click();

    const Dialogs::Message question = dialogs.messages().constFirst();
    QCOMPARE(question.caption, u"Подтверждение"_s);
    QCOMPARE(question.text, u"Каталог \"%1\" не существует.\rВы хотите создать его?"_s.arg(missing));
    QCOMPARE(question.icon, Dialogs::Icon::Question);
    QCOMPARE(question.buttons, Dialogs::Yes | Dialogs::No);
    QCOMPARE(QFileInfo(missing).isDir(), answer == Dialogs::Yes);
    QCOMPARE(dialogs.messages().size(), answer == Dialogs::Yes ? 2 : 1);
    QVERIFY(dialogs.allAnswersUsed());
    QVERIFY(nastr.dialog.isVisible());
}

void tst_UNastr::directoryThatCannotBeCreatedKeepsDialogOpen()
{
    ScriptedDialogs dialogs;
    dialogs.answerMessage(Dialogs::Yes);
    dialogs.answerMessage(Dialogs::Ok);
    ShownDialog nastr;
    QVERIFY(nastr.ready);
    // A plain file stands where a parent directory would have to be, so creation fails whatever
    // rights the user has.
    QFile file(nastr.path(u"file"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    nastr.dialog.DE2->setText(nastr.path(u"file/Results"_s));
    nastr.dialog.BitBtn1->click();

    QVERIFY(nastr.dialog.isVisible());
    // First the question whether to create the directory, then the error once that has failed.
    QCOMPARE(dialogs.messages().size(), 2);
    const Dialogs::Message error = dialogs.messages().constLast();
    QCOMPARE(error.caption, u"Ошибка"_s);
    QCOMPARE(error.text, u"Не могу создать каталог!"_s);
    QCOMPARE(error.icon, Dialogs::Icon::Error);
}

void tst_UNastr::homeAndRelativePathsBecomeAbsolute_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // below the home folder

    QTest::newRow("home folder") << u"~"_s << QString();
    QTest::newRow("below the home folder") << u"~/Школа/"_s << u"/Школа"_s;
    // A relative path starts from the home folder, not from the directory the program was started
    // in.
    QTest::newRow("relative") << u"Школа"_s << u"/Школа"_s;
    // The tilde means the home folder only at the start of the path; further on it is an ordinary
    // character in a name.
    QTest::newRow("tilde inside a name") << u"Школа/~"_s << u"/Школа/~"_s;
}

void tst_UNastr::homeAndRelativePathsBecomeAbsolute()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    // Set up before the dialog is made, so that the home folder it resolves paths against is the
    // temporary one.
    TemporaryUserFolders folders;
    QVERIFY(folders.isValid());
    // One call creates both "Школа" and a directory really named "~" inside it, so the paths in
    // the table exist and no question about creating them comes up.
    QVERIFY(QDir(folders.home()).mkpath(u"Школа/~"_s));
    ScriptedDialogs dialogs;
    ShownDialog nastr;
    QVERIFY(nastr.ready);

    nastr.dialog.DE1->setText(typed);
    nastr.dialog.BitBtn1->click();

    QVERIFY(nastr.accepted());
    QCOMPARE(nastr.dialog.DE1->text(), folders.home() + shown);
    // A tilde taken literally could have left a directory of that name in the current one.
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(u"~"_s)));
}

void tst_UNastr::unwritableResultsDirectoryIsWarned()
{
    ScriptedDialogs dialogs;
    dialogs.answerMessage(Dialogs::Ok);
    ShownDialog nastr;
    QVERIFY(nastr.ready);

    // Not even the superuser creates files here, so the test holds for every user.
    nastr.dialog.DE2->setText(u"/proc"_s);
    nastr.dialog.BitBtn1->click();

    QVERIFY(nastr.dialog.isVisible());
    QCOMPARE(dialogs.messages().size(), 1);
    const Dialogs::Message warning = dialogs.messages().constFirst();
    QCOMPARE(warning.caption, u"Предупреждение"_s);
    QCOMPARE(warning.text,
        u"Нет права записи в каталог \"/proc\".\rРезультаты тестирования в нём сохранить не удастся."_s);
    QCOMPARE(warning.icon, Dialogs::Icon::Warning);
    QCOMPARE(QApplication::focusWidget(), nastr.dialog.DE2->lineEdit());
}

void tst_UNastr::fieldsAreReachedWithTabAndNamedByTheirLabels()
{
    ScriptedDialogs dialogs;
    // Answers the folder chooser that the Space key opens further down.
    dialogs.answerDirectory(u"/srv/Тесты"_s);
    ShownDialog nastr;
    QVERIFY(nastr.ready);
    QCOMPARE(nastr.dialog.DE1->browseButton()->accessibleName(), u"Выбрать каталог"_s);
    QCOMPARE(nastr.dialog.Label1->buddy(), nastr.dialog.DE1);
    QCOMPARE(nastr.dialog.Label2->buddy(), nastr.dialog.DE2);
    // Asks the accessibility interface, as a screen reader would, and not the widget's own
    // property, which may be empty when the name comes from a label.
    const auto nameOf = [](QWidget *widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    QCOMPARE(nameOf(nastr.dialog.DE1->lineEdit()), u"Каталог с тестами"_s);
    QCOMPARE(nameOf(nastr.dialog.DE2->lineEdit()), u"Каталог с результатами тестирования"_s);

    // Focus given to the box must land in its line edit, or the first Tab would not lead to the
    // browse button. Keys go to whichever widget has the focus, so a wrong stop shows up at once.
    nastr.dialog.DE1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), nastr.dialog.DE1->browseButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(nastr.dialog.DE1->text(), u"/srv/Тесты"_s);
    // The chooser has been open in between; the Tab order goes on from the browse button only if
    // the focus came back to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), nastr.dialog.DE2->lineEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), nastr.dialog.DE2->browseButton());
}

void tst_UNastr::folderChooserFillsTheBox_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");

    QTest::newRow("chosen") << u"/srv/Результаты"_s << u"/srv/Результаты"_s;
    // A cancelled chooser leaves the box with the path it had.
    QTest::newRow("cancelled") << QString() << u"<root>/Results"_s;
}

void tst_UNastr::folderChooserFillsTheBox()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    ScriptedDialogs dialogs;
    dialogs.answerDirectory(chosen);
    ShownDialog nastr;
    QVERIFY(nastr.ready);

    QTest::mouseClick(nastr.dialog.DE2->browseButton(), Qt::LeftButton);

    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().constFirst().kind, ScriptedDialogs::Kind::Directory);
    // The chooser is asked to start in the directory that the box already holds.
    QCOMPARE(dialogs.shown().constFirst().request.directory, nastr.path(u"Results"_s));
    QCOMPARE(nastr.dialog.DE2->text(), withRoot(shown, nastr));
    // Choosing for the results box must leave the tests box alone.
    QCOMPARE(nastr.dialog.DE1->text(), nastr.path(u"Tests"_s));
}

QTEST_MAIN(tst_UNastr)

#include "tst_unastr.moc"
