/*
 * Drives the journal window through its actions, keys and mouse, over a folder of results that the
 * first step writes: three readable results and one damaged file. File, print and message dialogs
 * take answers queued beforehand in ScriptedDialogs, and handlers given to whenShown work the
 * result view and its summary. The window reads its folders on its own time and follows their
 * changes, so the tests wait for the row count before they go on. That class is shared by the
 * tests: a test that adds a file to it removes the file again, because the others expect three
 * rows at the start.
 */
#include "ClassResults.h"
#include "FullDisk.h"
#include "JournalModel.h"
#include "JournalStatisticsView.h"
#include "JournalWindow.h"
#include "ScriptedDialogs.h"
#include "SummaryPrintCommands.h"
#include "TextAsTyped.h"
#include "UTestResults.h"
#include "UViewTest.h"
#include "WhenShown.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <optional>

using namespace Qt::StringLiterals;
using namespace ClassResults;

// The journal window driven as a teacher would, its choosers answered by ScriptedDialogs.
class tst_JournalWindow : public QObject
{
    Q_OBJECT

private:
    // Holds all that the tests write and is the folder where the window's choosers begin; the
    // watched results are in a folder below it, so exports written here do not become rows.
    QTemporaryDir m_dir;
    QString m_results;
    QString m_test;

    QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // An unreadable file gives empty bytes, which then fail the check of the caller, such as
        // the one for "%PDF".
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A window over the results folder and a recovery folder that does not exist, with the class read.
    std::unique_ptr<JournalWindow> openJournal()
    {
        auto window = std::make_unique<JournalWindow>(
            QStringList { m_results, m_dir.filePath(u"recovery"_s) }, m_dir.path());
        // The window belongs to the unique_ptr. If closing deleted it, the pointer would delete it
        // a second time, and a test could not ask a closed window whether it is visible.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        // A window that never gets exposed gives null, which the tests check before using it.
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

    // The letter after a single "&", upper case; null when the text has none.
    static QChar mnemonicOf(const QString &text)
    {
        // The loop stops one short of the end, so an "&" that closes the text counts as no
        // mnemonic and nothing is read past the end.
        for (qsizetype at = 0; at + 1 < text.size(); ++at) {
            if (text.at(at) != u'&')
                continue;
            if (text.at(at + 1) != u'&')
                return text.at(at + 1).toUpper();
            // "&&" shows as a plain ampersand, so both characters are passed over: "A && &B" gives
            // B.
            ++at;
        }
        return {};
    }

    // A Russian keyboard layout types only Cyrillic letters, and Alt with a letter that two texts
    // share reaches only one of them.
    static void verifyMnemonics(const QStringList &texts)
    {
        QList<QChar> seen;
        for (const QString &text : texts) {
            const QChar letter = mnemonicOf(text);
            // A text without a mnemonic fails here too, because the null character is not
            // Cyrillic.
            QVERIFY2(letter.script() == QChar::Script_Cyrillic, qPrintable(text));
            QVERIFY2(!seen.contains(letter), qPrintable(text));
            seen.append(letter);
        }
    }

    // Looks the student up in the table's own model, so filtering and sorting count. Columns up to
    // the grade have the same number whether or not the re-grading columns are shown; later ones
    // match JournalModel once they are.
    QString shownCell(const QTableView &table, const QString &student, int column)
    {
        const QAbstractItemModel *model = table.model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, JournalModel::StudentColumn).data().toString() == student)
                return model->index(row, column).data().toString();
        }
        // Given in place of an empty text, so that a failed comparison tells a missing student
        // from an empty cell.
        return u"(no row)"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        m_results = m_dir.filePath(u"results"_s);
        QVERIFY(QDir().mkpath(m_results));
        // The test as set, without a student or answers; it lies outside the results folder and
        // serves for re-grading.
        m_test = save(m_dir.filePath(u"Алгебра.ozt"_s), u"Алгебра"_s, {}, algebra(-1, -1, -1));
        QVERIFY(!m_test.isEmpty());
        QVERIFY(!save(m_results + u"/Аникин.ozr"_s, u"Алгебра"_s, u"Аникин"_s, algebra(0, 1, 0)).isEmpty());
        QList<Question> raised = algebra(1, 1, 0);
        // Борисов chose "5", and his file claims 2 points for it. By his own file he has 2 + 3 + 1
        // = 6 points, by the test 4.
        raised[0].variants[1].second = 2;
        QVERIFY(!save(m_results + u"/Борисов.ozr"_s, u"Алгебра"_s, u"Борисов"_s, raised).isEmpty());
        // A result of another test, so that filters and re-grading have a row to leave out. It has
        // 2 + 0 + 1 = 3 points.
        QVERIFY(!save(m_results + u"/Власов.ozr"_s, u"Физика"_s, u"Власов"_s, algebra(0, 0, 0)).isEmpty());
        QFile damaged(m_results + u"/Испорчен.ozr"_s);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Too little to be a result: the file goes into the list of failures and does not become a
        // row.
        damaged.write("ozm 1.0         ");
    }

    void readsTheClassListsDamagedFilesAndTakesArrivals()
    {
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        const auto *failures = window->findChild<QListWidget *>(u"failures"_s);
        QTRY_COMPARE(failures->count(), 1);
        QVERIFY(failures->isVisible());
        QVERIFY(failures->item(0)->text().contains(u"Испорчен.ozr"_s));
        const QString listed = failures->item(0)->text();
        // The line ends with one of the known messages after a colon, so the teacher is told why
        // the file was not read.
        QVERIFY(std::any_of(ResultMessages.cbegin(), ResultMessages.cend(),
            [&](QStringView message) { return listed.endsWith(u": "_s + message.toString()); }));

        const QString arrived = m_results + u"/Гусев.ozr"_s;
        // Wrong, wrong and unanswered: 0 points, hence the grade 0 below.
        QVERIFY(!save(arrived, u"Алгебра"_s, u"Гусев"_s, algebra(2, 0, -1)).isEmpty());
        QTRY_COMPARE(window->model()->rowCount(), 4);
        QCOMPARE(shownCell(*window->table(), u"Гусев"_s, JournalModel::GradeColumn), u"0"_s);
        QVERIFY(QFile::remove(arrived));
        QTRY_COMPARE(window->model()->rowCount(), 3);

        // The recovery folder, made while the window is open.
        const QString recovery = m_dir.filePath(u"recovery"_s);
        // The window was given this path before the folder existed. It has to notice the folder
        // being made, list what is in it, and drop those rows when the folder is gone.
        QVERIFY(QDir().mkpath(recovery));
        QVERIFY(!save(recovery + u"/Дьяков.ozr"_s, u"Алгебра"_s, u"Дьяков"_s, algebra(0, 1, 0)).isEmpty());
        QTRY_COMPARE(window->model()->rowCount(), 4);
        QVERIFY(QDir(recovery).removeRecursively());
        QTRY_COMPARE(window->model()->rowCount(), 3);
    }

    // A copy made by a file manager appears empty first and is written afterwards; the folder
    // itself does not change again when its bytes arrive.
    void rereadsADamagedFileWhenItIsWrittenLater()
    {
        const QString written = m_dir.filePath(u"written.ozr"_s);
        QVERIFY(!save(written, u"Алгебра"_s, u"Ежов"_s, algebra(0, 1, 0)).isEmpty());
        // The good result is made outside the watched folder, so that its bytes can be brought in
        // later in two steps.
        const QByteArray bytes = readFile(written);
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        const auto *failures = window->findChild<QListWidget *>(u"failures"_s);

        const QString arriving = m_results + u"/Ежов.ozr"_s;
        QFile copy(arriving);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        // Opening for writing has made an empty file, which is listed as a second failure beside
        // the damaged one.
        QTRY_COMPARE(failures->count(), 2);
        QCOMPARE(copy.write(bytes), bytes.size());
        // Closing flushes what QFile still buffers; until then the bytes may not be in the file.
        copy.close();
        QTRY_COMPARE(window->model()->rowCount(), 4);
        // The entry leaves the failures once the file can be read, so the result does not stand in
        // both places.
        QTRY_COMPARE(failures->count(), 1);
        QCOMPARE(shownCell(*window->table(), u"Ежов"_s, JournalModel::GradeColumn), u"5"_s);
        QVERIFY(QFile::remove(arriving));
        QTRY_COMPARE(window->model()->rowCount(), 3);
    }

    void filtersByTestAndTypedText()
    {
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        auto *testFilter = window->findChild<QComboBox *>(u"testFilter"_s);
        // One entry for all tests and one for each of the two test names, Алгебра and Физика.
        QCOMPARE(testFilter->count(), 3);
        testFilter->setFocus();
        QTest::keyClick(testFilter, Qt::Key_Down);
        QCOMPARE(testFilter->currentText(), u"Алгебра"_s);
        QCOMPARE(window->table()->model()->rowCount(), 2);

        auto *search = window->findChild<QLineEdit *>(u"search"_s);
        // Typed as a Russian keyboard sends it.
        for (const QChar character : u"бор"_s)
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QString(character), Qt::NoModifier);
        // The search narrows what the test filter has left, and "бор" finds "Борисов" whatever the
        // case of the letters.
        QCOMPARE(window->table()->model()->rowCount(), 1);
        QCOMPARE(
            window->table()->model()->index(0, JournalModel::StudentColumn).data().toString(), u"Борисов"_s);
    }

    void regradeMarksTheTamperedResult()
    {
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        ScriptedDialogs dialogs;
        // Answers are queued before the command is triggered, since the dialog opens and is
        // answered while trigger() runs.
        dialogs.answerFile(m_test);
        window->findChild<QAction *>(u"regradeAction"_s)->trigger();
        QVERIFY(dialogs.allAnswersUsed());
        QCOMPARE(dialogs.shown().at(0).request.directory, m_dir.path());

        const QTableView &table = *window->table();
        // The result in physics is not of the chosen test, so its row leaves the table while the
        // other two stay.
        QCOMPARE(table.model()->rowCount(), 2);
        QCOMPARE(shownCell(table, u"Аникин"_s, JournalModel::MatchColumn), MatchMark.toString());
        QCOMPARE(shownCell(table, u"Борисов"_s, JournalModel::MatchColumn), MismatchMark.toString());
        // The score stays as the file claims it, and the score by the test stands in a column of
        // its own, so the teacher sees both.
        QCOMPARE(shownCell(table, u"Борисов"_s, JournalModel::ScoreColumn), u"6"_s);
        QCOMPARE(shownCell(table, u"Борисов"_s, JournalModel::RegradedScoreColumn), u"4"_s);
        QCOMPARE(shownCell(table, u"Борисов"_s, JournalModel::DifferencesColumn),
            u"изменены баллы варианта «5» в вопросе «2 + 2 =»: 2 вместо 0"_s);

        // The count follows the results that arrive and go afterwards.
        const auto *status = window->findChild<QLabel *>(u"status"_s);
        QVERIFY2(status->text().contains(u"Сверено с тестом «Алгебра»: 2, не совпадают с тестом: 1"_s),
            qPrintable(status->text()));
        QList<Question> raised = algebra(1, 1, 0);
        raised[0].variants[1].second = 2;
        // The same raise as in the file of Борисов, so this arrival adds one to the results
        // compared and one to those that do not match.
        const QString arrived = save(m_results + u"/Гусев.ozr"_s, u"Алгебра"_s, u"Гусев"_s, raised);
        QVERIFY(!arrived.isEmpty());
        QTRY_VERIFY2(status->text().contains(u"Сверено с тестом «Алгебра»: 3, не совпадают с тестом: 2"_s),
            qPrintable(status->text()));
        QVERIFY(QFile::remove(arrived));
        QTRY_VERIFY2(status->text().contains(u"Сверено с тестом «Алгебра»: 2, не совпадают с тестом: 1"_s),
            qPrintable(status->text()));

        // A test none of whose results are in the journal.
        const QString other = save(m_dir.filePath(u"Химия.ozt"_s), u"Химия"_s, {}, algebra(-1, -1, -1));
        dialogs.answerFile(other);
        // The message box needs an answer of its own, queued after the answer for the file.
        dialogs.answerMessage(Dialogs::Ok);
        window->findChild<QAction *>(u"regradeAction"_s)->trigger();
        QCOMPARE(dialogs.messages().size(), 1);
        QCOMPARE(dialogs.messages().at(0).text, u"В журнале нет результатов теста «Химия»."_s);
    }

    // The server's filters read right to a screen reader; a server that is not set says so and
    // leaves the table empty, and the folder comes back.
    void schoolServerFiltersAndAServerNotSet()
    {
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        auto *command = window->findChild<QAction *>(u"schoolServerAction"_s);
        QVERIFY(command);
        QCOMPARE(command->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
        // Default settings name no server. The model has to be empty at once, checked without
        // waiting, so results from the folder are never shown as if they came from the server.
        window->openSchoolServer(SchoolServerSettings {});
        QVERIFY(window->showsSchoolServer());
        QCOMPARE(window->model()->rowCount(), 0);
        QTRY_VERIFY(window->findChild<QLabel *>(u"status"_s)->text().contains(u"Школьный сервер не задан"_s));
        const QList<std::pair<QString, QString>> fields { { u"schoolTest"_s, u"Тест:"_s },
            { u"schoolStudent"_s, u"Тестируемый:"_s }, { u"schoolComputer"_s, u"Компьютер:"_s },
            { u"schoolFrom"_s, u"С:"_s }, { u"schoolUntil"_s, u"по:"_s } };
        for (const auto &[name, label] : fields) {
            auto *field = window->findChild<QWidget *>(name);
            QVERIFY2(field && field->isVisible(), qPrintable(name));
            // The accessible name is the text of the label without its ampersand, which is what a
            // screen reader speaks at the field.
            QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), label);
        }
        // Tab goes through them in the order they stand, then to the table's filters.
        QWidget *focus = window->findChild<QWidget *>(u"schoolTest"_s);
        QStringList order;
        for (int step = 0; step < 7; ++step) {
            // The name is noted before the step is taken, so the seven rounds record the starting
            // field and the six that follow it.
            order.append(focus->objectName());
            focus = focus->nextInFocusChain();
            // A date field's own text field stands for it.
            const auto standsFor = [](const QWidget *widget) {
                return qobject_cast<QAbstractSpinBox *>(widget->parentWidget());
            };
            // The chain runs through all widgets of the window, also those that Tab would pass
            // over: the ones without a focus policy, the hidden ones and the inner text field of a
            // date field.
            while (focus->focusPolicy() == Qt::NoFocus || !focus->isVisible() || standsFor(focus))
                focus = focus->nextInFocusChain();
        }
        QCOMPARE(order,
            QStringList({ u"schoolTest"_s, u"schoolStudent"_s, u"schoolComputer"_s, u"schoolFrom"_s,
                u"schoolUntil"_s, u"schoolShow"_s, u"testFilter"_s }));
        window->findChild<QAction *>(u"foldersAction"_s)->trigger();
        QVERIFY(!window->showsSchoolServer());
        // Going back reads the folders again, and the status line no longer speaks of the server.
        QTRY_COMPARE(window->model()->rowCount(), 3);
        QVERIFY(!window->findChild<QLabel *>(u"status"_s)->text().contains(u"Школьный сервер"_s));
    }

    void fitsTheScreen()
    {
        const auto window = openJournal();
        QVERIFY(window);
        // The available area leaves out panels and docks, and the frame geometry used below
        // includes the title bar and borders, so the whole window is measured against the room it
        // really has.
        const QSize available = window->screen()->availableGeometry().size();
        QVERIFY2(window->frameGeometry().width() <= available.width()
                && window->frameGeometry().height() <= available.height(),
            qPrintable(
                u"%1x%2"_s.arg(window->frameGeometry().width()).arg(window->frameGeometry().height())));
        // If the contents needed more height than the window has, the status bar would be pushed
        // below its edge. The geometry is relative to the window, so its bottom can be compared
        // with the height directly.
        QVERIFY(window->statusBar()->geometry().bottom() < window->height());
    }

    void escEmptiesTheSearchBeforeClosing()
    {
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        auto *search = window->findChild<QLineEdit *>(u"search"_s);
        search->setFocus();
        for (const QChar character : u"бор"_s)
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QString(character), Qt::NoModifier);
        QCOMPARE(window->table()->model()->rowCount(), 1);
        // With text in the field the key is spent on emptying it, and all rows come back; the
        // second press finds the field empty and closes the window.
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QVERIFY(search->text().isEmpty());
        QCOMPARE(window->table()->model()->rowCount(), 3);
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    void sortsFromTheKeyboard()
    {
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        QTableView &table = *window->table();
        table.setFocus();
        // The shortcut sorts by the column of the current cell, so that cell is set first. A
        // second press on the same column turns the order round.
        table.setCurrentIndex(table.model()->index(0, JournalModel::ScoreColumn));
        const auto scores = [&table] {
            QList<int> shown;
            for (int row = 0; row < table.model()->rowCount(); ++row)
                shown.append(table.model()->index(row, JournalModel::ScoreColumn).data().toInt());
            return shown;
        };
        QTest::keyClick(&table, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(table.horizontalHeader()->sortIndicatorSection(), int(JournalModel::ScoreColumn));
        // Власов has 3 points; Аникин and Борисов have 6 each by their own files.
        QCOMPARE(scores(), (QList<int> { 3, 6, 6 }));
        QTest::keyClick(&table, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(scores(), (QList<int> { 6, 6, 3 }));
    }

    // Rows are announced by their place in the table as shown, and the histogram's counts are read
    // from the table beside it.
    void readsRightToAScreenReader()
    {
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        QTableView &table = *window->table();
        // One order or the other shows the rows in an order that is not the one they arrived in.
        for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            table.sortByColumn(JournalModel::StudentColumn, order);
            // Without a screen reader running, nobody tells the interface of the new order: a
            // fresh one reads it.
            QAccessibleInterface *view = QAccessible::queryAccessibleInterface(&table);
            // Qt keeps one interface for each object. Deleting it by its id makes the next query
            // build a new one.
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(view));
            QAccessibleTableInterface *cells
                = QAccessible::queryAccessibleInterface(&table)->tableInterface();
            QVERIFY(cells);
            for (int row = 0; row < table.model()->rowCount(); ++row) {
                const QList<QAccessibleInterface *> headers
                    = cells->cellAt(row, 0)->tableCellInterface()->rowHeaderCells();
                QCOMPARE(headers.size(), 1);
                const QString announced = headers.first()->text(QAccessible::Name);
                // Header cells come new on every call, owned by whoever asked.
                QAccessible::deleteAccessibleInterface(
                    QAccessible::registerAccessibleInterface(headers.first()));
                // The number is the place in the table as shown, counted from 1, and not the row
                // of the journal's model, which sorting leaves alone.
                QCOMPARE(announced, QString::number(row + 1));
            }
        }

        auto *testFilter = window->findChild<QComboBox *>(u"testFilter"_s);
        testFilter->setCurrentIndex(testFilter->findText(u"Алгебра"_s));
        auto *grades = window->findChild<QTableView *>(u"gradeTable"_s);
        QVERIFY(grades);
        // Аникин and Борисов have 6 of 6 points by their own files.
        QAccessibleTableInterface *counts = nullptr;
        // The statistics come some time after the filter is set, so the interface is fetched anew
        // on each try until the table has rows. The assignment inside the condition keeps the last
        // one for the loop below.
        QTRY_VERIFY((counts = QAccessible::queryAccessibleInterface(grades)->tableInterface())
            && counts->rowCount() > 0);
        QStringList read;
        for (int row = 0; row < counts->rowCount(); ++row) {
            read.append(counts->cellAt(row, 0)->text(QAccessible::Name) + u": "_s
                + counts->cellAt(row, 1)->text(QAccessible::Name));
        }
        // Nothing has been graded again in this window, so the raised points of Борисов still
        // count and both students have the grade 5.
        QVERIFY2(read.contains(u"5: 2"_s), qPrintable(read.join(u", "_s)));
    }

    // After the current row is filtered out, the table still has a current row for Enter to open.
    // The re-grading columns are in the table a screen reader reads only once the results have been
    // graded again, and the sort stays on its column when they come.
    void readsOnlyTheShownColumns()
    {
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        QTableView &table = *window->table();
        // Without a screen reader running, nobody tells the interface of the changes: a fresh one
        // reads them.
        const auto freshCells = [&table] {
            // The interface is dropped before each reading, because a kept one may still describe
            // the columns and rows of before.
            QAccessible::deleteAccessibleInterface(
                QAccessible::uniqueId(QAccessible::queryAccessibleInterface(&table)));
            return QAccessible::queryAccessibleInterface(&table)->tableInterface();
        };
        const auto readHeaders = [&freshCells] {
            QAccessibleTableInterface *cells = freshCells();
            QStringList headers;
            for (int column = 0; column < cells->columnCount(); ++column) {
                const QList<QAccessibleInterface *> header
                    = cells->cellAt(0, column)->tableCellInterface()->columnHeaderCells();
                // A column without a header cell adds an empty text, so the list keeps its length
                // and the comparison shows which column is at fault.
                headers.append(header.value(0) ? header.first()->text(QAccessible::Name) : QString());
                // Header cells come new on every call, owned by whoever asked.
                for (QAccessibleInterface *cell : header)
                    QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(cell));
            }
            return headers;
        };
        const auto headersOf = [&window](int first, int last) {
            QStringList headers;
            // The names come from the journal's model, which has all the columns at any time,
            // whatever the table shows.
            for (int column = first; column <= last; ++column)
                headers.append(window->model()->headerData(column, Qt::Horizontal).toString());
            return headers;
        };
        const auto lastCell = [&freshCells](int row) {
            QAccessibleTableInterface *cells = freshCells();
            return cells->cellAt(row, cells->columnCount() - 1)->text(QAccessible::Name);
        };
        // Before re-grading, the table goes from the grade straight to the file name; the columns
        // between them are not there.
        const QStringList before = headersOf(JournalModel::StudentColumn, JournalModel::GradeColumn)
            + headersOf(JournalModel::FileColumn, JournalModel::FileColumn);
        QCOMPARE(readHeaders(), before);
        // The file name is the last column shown, and its number in the table is smaller than
        // FileColumn while the columns before it are missing.
        table.sortByColumn(int(before.size()) - 1, Qt::DescendingOrder);
        QCOMPARE(lastCell(0), u"Власов.ozr"_s);

        ScriptedDialogs dialogs;
        dialogs.answerFile(m_test);
        window->findChild<QAction *>(u"regradeAction"_s)->trigger();
        QVERIFY(dialogs.allAnswersUsed());
        QCOMPARE(readHeaders(), headersOf(JournalModel::StudentColumn, JournalModel::FileColumn));
        // The sorted column has moved to the right by the columns that came in, and the sort must
        // have moved with it and not stayed at the old number.
        QCOMPARE(table.horizontalHeader()->sortIndicatorSection(), int(JournalModel::FileColumn));
        // Власов is out of the table after re-grading with the algebra test, so the last file name
        // of the remaining two comes first.
        QCOMPARE(lastCell(0), u"Борисов.ozr"_s);
        QAccessibleTableInterface *cells = QAccessible::queryAccessibleInterface(&table)->tableInterface();
        QCOMPARE(
            cells->cellAt(0, JournalModel::MatchColumn)->text(QAccessible::Name), MismatchMark.toString());
    }

    void enterOpensARowAfterFiltering()
    {
        ScriptedDialogs dialogs;
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        QTableView &table = *window->table();
        QTRY_VERIFY(table.currentIndex().isValid());
        const QString current
            = table.currentIndex().siblingAtColumn(JournalModel::StudentColumn).data().toString();
        // Some student other than the current one, so that the search is sure to filter the
        // current row out.
        const QString other = current == u"Власов"_s ? u"Борисов"_s : u"Власов"_s;
        window->findChild<QLineEdit *>(u"search"_s)->setText(other);
        QCOMPARE(table.model()->rowCount(), 1);
        QVERIFY(table.currentIndex().isValid());

        QString viewTitle;
        // The handlers are set before the key is pressed, because the title is checked as soon as
        // keyClick returns. The view's button leads on to the summary, so the handler for the
        // summary is set before that button is clicked.
        whenShown<TFViewTest>([&](TFViewTest &view) {
            viewTitle = view.windowTitle();
            whenShown<TFTestResults>([&](TFTestResults &summary) { summary.accept(); });
            view.BitBtn1->click();
        });
        table.setFocus();
        QTest::keyClick(&table, Qt::Key_Return);
        QVERIFY2(viewTitle.contains(other), qPrintable(viewTitle));
    }

    // A name of 114 letters without a blank leaves room for the other columns; the cell is elided
    // and its tool tip holds the whole name.
    void aLongNameKeepsTheOtherColumnsInView()
    {
        // A folder of its own keeps the long name out of the class that the other tests share.
        QTemporaryDir folder;
        const QString name = u"Константинопольский"_s.repeated(6);
        QVERIFY(!save(folder.filePath(u"long.ozr"_s), u"Алгебра"_s, name, algebra(0, 1, 0)).isEmpty());
        JournalWindow window({ folder.path() }, folder.path());
        // As wide as the window opens on a screen 1280 pixels wide.
        window.resize(1200, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.model()->rowCount(), 1);
        const QTableView &table = *window.table();
        // Less than half of the name's width proves that the column was held back and not fitted
        // to its contents.
        QVERIFY(
            table.columnWidth(JournalModel::StudentColumn) < table.fontMetrics().horizontalAdvance(name) / 2);
        // The right edge of the grade column, measured in the viewport, has to be inside it: the
        // grade is seen without scrolling.
        QVERIFY(table.columnViewportPosition(JournalModel::GradeColumn)
                + table.columnWidth(JournalModel::GradeColumn)
            <= table.viewport()->width());
        // Tool tips may be taken for rich text, so the name is compared in its escaped form, which
        // shows it exactly as written.
        QCOMPARE(table.model()->index(0, JournalModel::StudentColumn).data(Qt::ToolTipRole).toString(),
            Qt::convertFromPlainText(name));
    }

    // Files scattered through the table go at once; the table keeps its order, columns and
    // current row.
    void scatteredRemovalsKeepTheTableAsItWas()
    {
        QTemporaryDir folder;
        // Names are padded to two digits, so sorting them as text gives the order of the numbers.
        for (int student = 0; student < 40; ++student) {
            QVERIFY(!save(folder.filePath(u"%1.ozr"_s.arg(student)), u"Алгебра"_s,
                u"Ученик %1"_s.arg(student, 2, 10, QChar(u'0')), algebra(student % 3, 1, 0))
                         .isEmpty());
        }
        JournalWindow window({ folder.path() }, folder.path());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.model()->rowCount(), 40);
        QTableView &table = *window.table();
        table.sortByColumn(JournalModel::StudentColumn, Qt::DescendingOrder);
        // A width set by hand; if the columns were fitted again on removal, it would be lost.
        table.setColumnWidth(JournalModel::StudentColumn, 222);
        table.setCurrentIndex(table.model()->index(5, JournalModel::StudentColumn));
        const QString current = table.currentIndex().data().toString();
        // Sorted downwards from 39, row 5 holds 39 - 5 = 34.
        QCOMPARE(current, u"Ученик 34"_s);

        // The odd numbers go, which takes every second row of the table. Student 34 is even and
        // stays, with a different row number from before.
        for (int student = 1; student < 40; student += 2)
            QVERIFY(QFile::remove(folder.filePath(u"%1.ozr"_s.arg(student))));
        QTRY_COMPARE(window.model()->rowCount(), 20);
        QCOMPARE(table.currentIndex().data().toString(), current);
        QCOMPARE(table.columnWidth(JournalModel::StudentColumn), 222);
        // The four columns of re-grading are not shown, as this class was not graded again.
        QCOMPARE(table.model()->columnCount(), JournalModel::ColumnCount - 4);
        QCOMPARE(table.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(table.model()->index(0, JournalModel::StudentColumn).data().toString(), u"Ученик 38"_s);
        // Twenty even numbers are left, from 38 in row 0 down to 00 in row 19.
        QCOMPARE(table.model()->index(19, JournalModel::StudentColumn).data().toString(), u"Ученик 00"_s);
    }

    void everyCommandHasACyrillicMnemonicOfItsOwn()
    {
        const auto window = openJournal();
        QVERIFY(window);
        QStringList windowTexts;
        for (QAction *menuCommand : window->menuBar()->actions()) {
            windowTexts.append(menuCommand->text());
            QStringList commands;
            for (const QAction *command : menuCommand->menu()->actions()) {
                if (!command->isSeparator())
                    commands.append(command->text());
            }
            // Letters have to differ within one menu only, since one menu is open at a time; the
            // menu titles are collected for the check of the whole window.
            verifyMnemonics(commands);
        }
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            // A mnemonic in a label works through its buddy, so labels without one have no letter
            // to compare.
            if (label->buddy())
                windowTexts.append(label->text());
        }
        for (const QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
            for (int tab = 0; tab < tabs->count(); ++tab)
                windowTexts.append(tabs->tabText(tab));
        }
        // Menu titles, labels and tabs answer to Alt in the same window, so they are checked
        // together as one set.
        verifyMnemonics(windowTexts);

        TozmTest result;
        TFTestResults summary;
        addResultPrintCommands(summary, result);
        QStringList buttons;
        for (const QPushButton *button : summary.findChildren<QPushButton *>()) {
            // Buttons without a letter are passed over. The count below makes sure that the two
            // with letters were really found, as an empty list would pass the check of letters.
            if (!mnemonicOf(button->text()).isNull())
                buttons.append(button->text());
        }
        QCOMPARE(buttons.size(), 2);
        verifyMnemonics(buttons);
    }

    void doubleClickShowsTheResultThenItsSummary()
    {
        ScriptedDialogs dialogs;
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        QTableView &table = *window->table();
        const QString pdf = m_dir.filePath(u"from-summary.pdf"_s);
        // The answer is for the chooser that the summary opens, two windows deeper than the double
        // click.
        dialogs.answerFile(pdf);
        QString viewTitle;
        QString summaryFile;
        whenShown<TFViewTest>([&](TFViewTest &view) {
            viewTitle = view.windowTitle();
            QCOMPARE(view.mode(), vmResults);
            // Set before the click on the view's button, so it is in place when the summary
            // appears.
            whenShown<TFTestResults>([&](TFTestResults &summary) {
                summaryFile = summary.Label19->text();
                summary.findChild<QPushButton *>(u"saveResultPdf"_s)->click();
                summary.accept();
            });
            view.BitBtn1->click();
        });
        // Row 1 is Борисов, the second by name in the order the table opens with.
        const QRect cell = table.visualRect(table.model()->index(1, JournalModel::StudentColumn));
        // A double click comes after the click that made the row current.
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY2(viewTitle.startsWith(u"Просмотр результата тестирования"_s)
                && viewTitle.contains(u"Борисов.ozr"_s),
            qPrintable(viewTitle));
        QVERIFY2(summaryFile.contains(u"Борисов.ozr"_s), qPrintable(summaryFile));
        QVERIFY(dialogs.allAnswersUsed());
        // The PDF is proposed beside the result, under the result's own name.
        QCOMPARE(dialogs.shown().at(0).request.directory, m_results + u"/Борисов.pdf"_s);
        QVERIFY(readFile(pdf).startsWith("%PDF"));
    }

    void exportsAndPrints()
    {
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        ScriptedDialogs dialogs;
        const QString csv = m_dir.filePath(u"journal.csv"_s);
        dialogs.answerFile(csv);
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(dialogs.allAnswersUsed());
        // The first three bytes are the byte order mark, and the line break at the end would give
        // an empty last line, so both are left out.
        const QStringList lines
            = QString::fromUtf8(readFile(csv).mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
        // The header and the three results; the damaged file has no line.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(0).startsWith(u"Тестируемый;Тест;Дата;"_s));
        // Before re-grading, its empty columns are left out, as the table leaves them out.
        QCOMPARE(lines.at(0).split(u';').size(), JournalModel::ColumnCount - 4);
        QVERIFY(!lines.at(0).contains(u"Сверка с тестом"_s));

        const QString printed = m_dir.filePath(u"printed.pdf"_s);
        // The printer is answered with a path, so what would go to paper can be read as a PDF and
        // compared with the saved one.
        dialogs.answerPrint(printed);
        window->findChild<QAction *>(u"printAction"_s)->trigger();
        const QString saved = m_dir.filePath(u"saved.pdf"_s);
        dialogs.answerFile(saved);
        window->findChild<QAction *>(u"savePdfAction"_s)->trigger();
        QVERIFY(dialogs.allAnswersUsed());
        for (const QString &pdf : { printed, saved }) {
            const QByteArray bytes = readFile(pdf);
            QVERIFY2(bytes.startsWith("%PDF"), qPrintable(pdf));
            // The table on one page, the statistics of the first row's test on the next.
            QCOMPARE(bytes.count("/Type /Page\n"), 2);
        }

        dialogs.answerPrint({});
        window->findChild<QAction *>(u"printAction"_s)->trigger();
        QVERIFY(dialogs.allAnswersUsed());

        // The result of the current row, the first one once the class is read.
        QVERIFY(window->table()->currentIndex().isValid());
        const QString result = m_dir.filePath(u"result.pdf"_s);
        dialogs.answerFile(result);
        window->findChild<QAction *>(u"saveResultPdfAction"_s)->trigger();
        const QString printedResult = m_dir.filePath(u"printed-result.pdf"_s);
        dialogs.answerPrint(printedResult);
        // The shortcut prints the result of the current row, unlike the print action above, which
        // prints the whole journal.
        QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(dialogs.allAnswersUsed());
        for (const QString &pdf : { result, printedResult }) {
            const QByteArray bytes = readFile(pdf);
            QVERIFY2(bytes.startsWith("%PDF"), qPrintable(pdf));
            // Three short questions fit on one page.
            QCOMPARE(bytes.count("/Type /Page\n"), 1);
        }
    }

    void statisticsTitleShowsTheTestNameAsTyped()
    {
        for (const QString &markup : MarkupLikeTexts) {
            JournalStatisticsView view;
            // The test name comes from a file and is put into a label. A name that looks like
            // markup has to be shown character by character and not rendered.
            view.showStatistics(u"Статистика теста «%1»"_s.arg(markup), TestStatistics());
            const auto *title = view.findChild<QLabel *>(u"statisticsTitle"_s);
            QVERIFY(title);
            QVERIFY2(showsTextAsTyped(title), qPrintable(markup));
        }
    }

    void exportsToAFullDiskAreReportedAsFailures_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("fullFileSystem");
        // Two commands, each tried against two ways of running out of room, give four rows.
        for (const QString &command : { u"exportTableAction"_s, u"savePdfAction"_s }) {
            QTest::addRow("%s, size limit", qPrintable(command)) << command << false;
            QTest::addRow("%s, full file system", qPrintable(command)) << command << true;
        }
    }

    void exportsToAFullDiskAreReportedAsFailures()
    {
        QFETCH(QString, command);
        QFETCH(bool, fullFileSystem);
        const FullFileSystem disk;
        // Setting up a full file system may be refused by the system; then these rows are skipped
        // with the reason given, while those with a size limit still run.
        if (fullFileSystem && (!disk.isMounted() || !disk.fill()))
            QSKIP(qPrintable(disk.refusal()));
        const auto window = openJournal();
        QVERIFY(window);
        QTRY_COMPARE(window->model()->rowCount(), 3);
        const QString path = (fullFileSystem ? disk.path() : m_dir.path()) + u"/full.export"_s;
        ScriptedDialogs dialogs;
        dialogs.answerFile(path);
        dialogs.answerMessage(Dialogs::Ok);
        {
            // The limit lasts as long as this block, so it holds while the export writes and is
            // gone for whatever is written afterwards. On the full file system none is set,
            // because the disk itself refuses the bytes.
            const std::optional<FileSizeLimit> limit
                = fullFileSystem ? std::nullopt : std::make_optional<FileSizeLimit>(16);
            window->findChild<QAction *>(command)->trigger();
        }
        QVERIFY(dialogs.allAnswersUsed());
        // One failure gives one message, not a second one for closing or removing the file.
        QCOMPARE(dialogs.messages().size(), 1);
        // The system's reason, as the editor gives it.
        QCOMPARE(dialogs.messages().at(0).text,
            u"Не могу записать файл «%1»: %2"_s.arg(
                path, fullFileSystem ? u"нет места на устройстве"_s : u"файл слишком велик"_s));
        // A failed export leaves no part of a file behind that could be taken for a finished one.
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(tst_JournalWindow)
#include "tst_journalwindow.moc"
