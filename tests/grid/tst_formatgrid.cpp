/*
 * Drives the format grid through its public calls and through simulated keys and clicks, then
 * checks stored values, shown texts, selection, focus, geometry, accessibility and drawn pixels.
 * Most tests that need a live window build a GridFixture, activate it and open editors as a user
 * would; the others use a plain grid. A cell is addressed by column, then by grid row, where row 0
 * is the header, so the item model's row is one less. Each test makes its own grid, and what they
 * share is the default locale that initTestCase sets.
 */
#include "CellValue.h"
#include "CheckListBox.h"
#include "DropDownComboBox.h"
#include "FormatGrid.h"
#include "NumberEdit.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QBoxLayout>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;

// Lets the enum be stored in a QVariant, which the data tables need for their kind columns.
Q_DECLARE_METATYPE(TFormatColumnKind)

namespace {

// A shown, focused grid of three columns (the fixed number column and two more) with a client
// area of 600 by 300 pixels and columns 30, 400 and 150 wide.
class GridFixture
{
public:
    GridFixture()
    {
        grid.setColCount(3);
        // Row 0 is the header, so 20 rows leave 19 in the body, numbered 1 to 19.
        grid.setRowCount(20);
        grid.setColumnWidth(0, 30);
        grid.setColumnWidth(1, 400);
        grid.setColumnWidth(2, 150);
        // A scroll bar that appeared would take pixels from the viewport, and the 600 by 300 the
        // tests count on would no longer hold. The columns add up to 580, so 20 pixels at the
        // right stay free of cells.
        grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        resizeClient(QSize(600, 300));
        grid.show();
    }

    // The widget is larger than its viewport by the frame on both sides and, vertically, by the
    // header. Once the window is shown the new size may arrive later, so callers wait until the
    // viewport has it.
    void resizeClient(QSize client)
    {
        const int frame = 2 * grid.frameWidth();
        grid.resize(client.width() + frame, client.height() + grid.horizontalHeader()->height() + frame);
    }

    // Keys and focus checks need an active window, so tests that rely on them call this first and
    // stop when it returns false. It also confirms the viewport size, on which the pixel numbers
    // of the placement table rest.
    bool activate()
    {
        grid.activateWindow();
        if (!QTest::qWaitForWindowActive(&grid))
            return false;
        grid.setFocus();
        return grid.hasFocus() && grid.viewport()->size() == QSize(600, 300);
    }

    // Opens the editor of a cell as the user does: selects it and presses F2.
    QWidget *openEditor(int column, int row)
    {
        // Callers enable editing beforehand. The pointer comes back whether or not an edit has
        // begun, because a column keeps its editor while it is hidden; tests confirm the edit with
        // InEdit() where it matters.
        grid.selectCell(column, row);
        QTest::keyClick(&grid, Qt::Key_F2);
        return grid.Columns(column)->Editor();
    }

    TTEZFormatStringGrid grid;
};

// The grid's own line editor, when it is open.
QLineEdit *lineEditor(const TTEZFormatStringGrid &grid)
{
    // Column editors are children of the viewport too, and the number editor is itself a line
    // edit, so a search by type finds both sorts. Looking at direct children alone leaves out the
    // line edits inside combo boxes and date editors.
    const QList<QLineEdit *> edits = grid.viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly);
    for (QLineEdit *edit : edits) {
        bool columnEditor = false;
        // An edit that is some column's Editor() is ruled out; what remains and is visible is the
        // line editor the grid opened itself.
        for (int column = 0; column < grid.ColCount(); ++column)
            columnEditor = columnEditor || grid.Columns(column)->Editor() == edit;
        if (!columnEditor && edit->isVisible())
            return edit;
    }
    // Null tells the caller that no such editor is open, which the test of the edit keys checks
    // for.
    return nullptr;
}

} // namespace

class tst_FormatGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Expected texts such as 1,234.50р. assume the separators of the C
    // locale, so a grid without a setLocale call of its own must not pick up the locale of the
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void settingKindToItsOwnValueKeepsEverything();
    void kindChangeEmptiesTheColumn();
    void unknownKindIsAKindError();
    void valuesShowByKind_data();
    void valuesShowByKind();
    void currencyFollowsTheLocale();
    void emptyDateFormatShowsTheDefault();
    void setCellTextOutsideAnEditStoresTheText();
    void colCountKeepsOneColumnObjectPerColumn();
    void rowCountKeepsOneValuePerRow();
    void modelAndScreenReaderSeeTheCells();
    void screenReaderFindsTheCellTheKeysGoTo();

    void openEditorIsTheTablesLastChild();
    void readOnlyCellsDoNotSayEditable();
    void fixedColumnIsOutOfReach();
    void textColumnKeepsTheLineEditor();
    void editKeysOpenTheColumnEditor_data();
    void editKeysOpenTheColumnEditor();
    void editorPlacement_data();
    void editorPlacement();
    void numberEditorStoresWhatItShows_data();
    void numberEditorStoresWhatItShows();
    void numberEditorSaysWhatItRefuses();
    void passingThroughAnEditorKeepsTheValue_data();
    void passingThroughAnEditorKeepsTheValue();
    void leavingTheEditorMovesOnAsTab_data();
    void leavingTheEditorMovesOnAsTab();
    void alwaysShowEditorIsOffDuringTheEdit();
    void clickWithAnEditorOpenEditsTheClickedCell();
    void openEditorKeepsTheCursorKeys_data();
    void openEditorKeepsTheCursorKeys();
    void escapeInAMemoKeepsTheStoredValue();
    void memoStoresAllItsLines();
    void checkListStoresStateCodes();
    void removingTheEditedEditorEndsTheEdit();
    void gridGoesWithAnEditorOpen_data();
    void gridGoesWithAnEditorOpen();
    void comboBoxDropsDownAtEightCellHeights();
    void comboBoxListOpensOnTheCellsText_data();
    void comboBoxListOpensOnTheCellsText();
    void tabLeavesEveryEditorAtOnce_data();
    void tabLeavesEveryEditorAtOnce();
    void controlTabLeavesAGridThatTabsBetweenCells_data();
    void controlTabLeavesAGridThatTabsBetweenCells();

    void glyphOnlyOnTheSelectedCell_data();
    void glyphOnlyOnTheSelectedCell();
    void alignedTextIsDrawnAgain_data();
    void alignedTextIsDrawnAgain();
};

// Setting the kind a column already has must change nothing. A real change of kind clears texts
// and values and replaces the editor, so a repeated call that took the same path would lose the
// user's data.
void tst_FormatGrid::settingKindToItsOwnValueKeepsEverything()
{
    TTEZFormatStringGrid grid;
    TFormatColumn *column = grid.Columns(1);
    column->SetKind(fkInteger);
    grid.SetCellText(1, 0, u"балл"_s);
    column->SetValue(1, 5);
    // QPointer turns null when the widget is deleted, so the last comparison fails for a recreated
    // editor even if it has the same address.
    const QPointer<QWidget> editor = column->Editor();

    column->SetKind(fkInteger);

    QCOMPARE(grid.cellText(1, 0), u"балл"_s);
    QCOMPARE(grid.cellText(1, 1), u"5"_s);
    QCOMPARE(column->GetValue(1), QVariant(5));
    QCOMPARE(column->Editor(), editor.data());
}

void tst_FormatGrid::kindChangeEmptiesTheColumn()
{
    TTEZFormatStringGrid grid;
    grid.SetCellText(1, 0, u"Ответ"_s);
    for (int row = 1; row < grid.RowCount(); ++row) {
        grid.SetCellText(1, row, u"текст %1"_s.arg(row));
        grid.SetCellText(2, row, u"рядом"_s);
    }

    // The change clears the header in row 0 as well, so a header text has to be set after the
    // kind. The neighbouring column keeps its cells.
    grid.Columns(1)->SetKind(fkInteger);

    for (int row = 0; row < grid.RowCount(); ++row) {
        QCOMPARE(grid.cellText(1, row), QString());
        QVERIFY(CellValue::isEmpty(grid.CellValues(1, row)));
    }
    QCOMPARE(grid.cellText(2, 1), u"рядом"_s);
    QWidget *editor = grid.Columns(1)->Editor();
    QVERIFY(qobject_cast<NumberEdit *>(editor));
    // The editor exists from the change of kind on, as a hidden child of the viewport, so a caller
    // can set it up before the first edit.
    QCOMPARE(editor->parentWidget(), grid.viewport());
    QVERIFY(editor->isHidden());
}

void tst_FormatGrid::unknownKindIsAKindError()
{
    TTEZFormatStringGrid grid;
    TFormatColumn *column = grid.Columns(1);
    column->SetKind(fkMemo);
    column->SetValue(1, u"текст"_s);
    QSignalSpy kindErrors(column, &TFormatColumn::OnKindError);

    // One past fkMemo is no kind the column knows. Kind() stays at fkMemo, yet the editor is gone
    // and texts and values are emptied all the same. OnKindError reports this once, with the
    // column as its argument.
    column->SetKind(TFormatColumnKind(fkMemo + 1));

    QCOMPARE(kindErrors.size(), 1);
    QCOMPARE(kindErrors.constFirst().constFirst().value<TFormatColumn *>(), column);
    QCOMPARE(column->Kind(), fkMemo);
    QVERIFY(!column->Editor());
    QCOMPARE(grid.cellText(1, 1), QString());
    QVERIFY(CellValue::isEmpty(column->GetValue(1)));
}

void tst_FormatGrid::valuesShowByKind_data()
{
    QTest::addColumn<TFormatColumnKind>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    // 1 March 2024 is day 45352, counted from 30 December 1899. The date row passes that number
    // because a date column stores days, not a QDate.
    const double firstOfMarch2024 = CellValue::numberFromDate(QDate(2024, 3, 1));
    QTest::newRow("integer 3.4") << fkInteger << QVariant(3.4) << u"3"_s;
    QTest::newRow("integer 3.5") << fkInteger << QVariant(3.5) << u"4"_s;
    // Halves go to the even neighbour, so 2.5 shows as 2 and 3.5 as 4. The text 6.5 is first read
    // as a number and becomes 6, while a text that is no number shows as it stands.
    QTest::newRow("integer 2.5") << fkInteger << QVariant(2.5) << u"2"_s;
    QTest::newRow("integer null") << fkInteger << CellValue::null() << QString();
    QTest::newRow("integer from text") << fkInteger << QVariant(u"6.5"_s) << u"6"_s;
    QTest::newRow("integer not a number") << fkInteger << QVariant(u"много"_s) << u"много"_s;
    QTest::newRow("currency") << fkCurrency << QVariant(1234.5) << u"1,234.50р."_s;
    QTest::newRow("currency negative") << fkCurrency << QVariant(-3) << u"-3.00р."_s;
    QTest::newRow("date") << fkDate << QVariant(firstOfMarch2024) << u"01.03.24"_s;
    QTest::newRow("date not a number") << fkDate << QVariant(u"вчера"_s) << u"вчера"_s;
    QTest::newRow("memo two lines") << fkMemo << QVariant(u"Первая строка\r\nвторая"_s) << u"Первая строка"_s;
    // Codes set from code show as they are; the counted text comes from ending an edit, as
    // checkListStoresStateCodes checks.
    QTest::newRow("check list codes") << fkCheckList << QVariant(u"210"_s) << u"210"_s;
    QTest::newRow("text number") << fkText << QVariant(2.25) << u"2.25"_s;
    QTest::newRow("mask text") << fkMask << QVariant(u"12-34"_s) << u"12-34"_s;
}

void tst_FormatGrid::valuesShowByKind()
{
    QFETCH(TFormatColumnKind, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    TTEZFormatStringGrid grid;
    grid.Columns(1)->SetKind(kind);

    // Formatting touches the shown text alone. The value read back is the one put in, so 3.4 stays
    // 3.4 behind the text 3.
    grid.setCellValues(1, 2, value);

    QCOMPARE(grid.cellText(1, 2), shown);
    QCOMPARE(grid.CellValues(1, 2), value);
}

void tst_FormatGrid::currencyFollowsTheLocale()
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    TTEZFormatStringGrid grid;
    grid.setLocale(russian);
    TFormatColumn *column = grid.Columns(1);
    column->SetKind(fkCurrency);

    column->SetValue(1, 1234.5);
    column->SetValue(2, -3);
    // The group separator is asked of the locale, because Russian uses a form of space and a
    // literal one here could be a different character.
    QCOMPARE(grid.cellText(1, 1), u"1"_s + russian.groupSeparator() + u"234,50р."_s);
    QCOMPARE(grid.cellText(1, 2), u"-3,00р."_s);

    // Without a format of its own the column falls back on the locale's currency text with two
    // decimals. The value is set again so that its text is formed under the new setting.
    column->setCurrencyFormat(QString());
    column->SetValue(1, 1234.5);
    QCOMPARE(grid.cellText(1, 1), russian.toCurrencyString(1234.5, QString(), 2));
}

void tst_FormatGrid::emptyDateFormatShowsTheDefault()
{
    TTEZFormatStringGrid grid;
    TFormatColumn *column = grid.Columns(1);
    column->SetKind(fkDate);
    column->setDateFormat(u"yyyy"_s);
    // An empty format stands for dd.MM.yy when a text is formed, while DateFormat() still returns
    // the empty string. Because yyyy was set before, a setter that ignored the empty string would
    // show 2024 and fail.
    column->setDateFormat(QString());

    column->SetValue(1, CellValue::numberFromDate(QDate(2024, 3, 1)));

    QCOMPARE(grid.cellText(1, 1), u"01.03.24"_s);
    QCOMPARE(column->DateFormat(), QString());
}

void tst_FormatGrid::setCellTextOutsideAnEditStoresTheText()
{
    TTEZFormatStringGrid grid;
    grid.Columns(1)->SetKind(fkInteger);

    // SetCellText does not format by kind: the raw text becomes both what the cell shows and what
    // it stores, here a string in an integer column.
    grid.SetCellText(1, 1, u"3.5"_s);
    QCOMPARE(grid.cellText(1, 1), u"3.5"_s);
    QCOMPARE(grid.CellValues(1, 1), QVariant(u"3.5"_s));

    // Storing the same value through setCellValues does format it: the text 3.5 is read as a
    // number and rounds to the even 4.
    grid.setCellValues(1, 1, grid.CellValues(1, 1));
    QCOMPARE(grid.cellText(1, 1), u"4"_s);
}

void tst_FormatGrid::colCountKeepsOneColumnObjectPerColumn()
{
    TTEZFormatStringGrid grid;
    grid.setColCount(3);
    grid.Columns(2)->SetKind(fkMemo);

    // Growing adds text columns at the end, each with one value per grid row, header included, and
    // with its own index. The columns already there keep their kind.
    grid.setColCount(5);
    QCOMPARE(grid.ColCount(), 5);
    for (int column = 3; column < 5; ++column) {
        QCOMPARE(grid.Columns(column)->Kind(), fkText);
        QCOMPARE(grid.Columns(column)->Values().size(), grid.RowCount());
        QCOMPARE(grid.Columns(column)->index(), column);
    }
    QCOMPARE(grid.Columns(2)->Kind(), fkMemo);
    grid.Columns(4)->SetKind(fkDate);
    // These pointers turn null on deletion. No events run between setColCount and the checks, so
    // the dropped column and its editor have to be deleted at once and not in a later turn of the
    // event loop.
    const QPointer<TFormatColumn> added = grid.Columns(4);
    const QPointer<QWidget> addedEditor = grid.Columns(4)->Editor();

    grid.setColCount(3);
    QCOMPARE(grid.ColCount(), 3);
    QVERIFY(added.isNull());
    QVERIFY(addedEditor.isNull());
    QVERIFY(grid.Columns(2)->Editor());
}

void tst_FormatGrid::rowCountKeepsOneValuePerRow()
{
    TTEZFormatStringGrid grid;
    grid.setRowCount(3);
    grid.Columns(1)->SetKind(fkInteger);
    grid.setCellValues(1, 1, 10);
    grid.setCellValues(1, 2, 20);

    // Values are indexed by grid row, so entry 0 belongs to the header and is empty here. The new
    // rows come at the end with empty values, and 10 and 20 keep their places.
    grid.setRowCount(6);
    QCOMPARE(grid.Columns(1)->Values(),
        QList<QVariant>({ QVariant(), 10, 20, QVariant(), QVariant(), QVariant() }));
    QCOMPARE(grid.Columns(2)->Values().size(), 6);
    // Rows added later have to be out of reach in the fixed column too: without flags a cell can
    // be neither selected nor edited.
    QCOMPARE(grid.model()->flags(grid.model()->index(4, 0)), Qt::NoItemFlags); // row 5 of the fixed column

    grid.setRowCount(2);
    // Two rows are the header and row 1, so the 20 of row 2 is gone and the body has a single row.
    QCOMPARE(grid.Columns(1)->Values(), QList<QVariant>({ QVariant(), 10 }));
    QCOMPARE(grid.RowCount(), 2);
    QCOMPARE(grid.bodyRowCount(), 1);
}

void tst_FormatGrid::modelAndScreenReaderSeeTheCells()
{
    TTEZFormatStringGrid grid;
    grid.setColCount(3);
    grid.setRowCount(3);
    grid.Columns(2)->SetKind(fkCurrency);
    grid.SetCellText(0, 0, u"№"_s);
    grid.SetCellText(1, 0, u"Вопрос"_s);
    grid.SetCellText(2, 0, u"Баллы"_s);
    grid.SetCellText(0, 1, u"1"_s);
    grid.SetCellText(1, 1, u"Сколько будет 2 + 2?"_s);
    grid.setCellValues(2, 1, 2.5);
    grid.SetCellText(0, 2, u"2"_s);
    grid.SetCellText(1, 2, u"Столица Франции?"_s);
    grid.setCellValues(2, 2, CellValue::null());
    grid.show();

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(accessible);
    QAccessibleTableInterface *table = accessible->tableInterface();
    QVERIFY(table);
    // Three grid rows give two table rows, since the header is told as column descriptions. That
    // is why cellAt and index take row - 1 while the grid's own calls take row.
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->columnCount(), 3);
    const QAbstractItemModel *model = grid.model();
    for (int column = 0; column < 3; ++column) {
        QCOMPARE(table->columnDescription(column), grid.cellText(column, 0));
        for (int row = 1; row < 3; ++row) {
            QAccessibleInterface *cell = table->cellAt(row - 1, column);
            QVERIFY(cell);
            // The accessible name is the shown text and EditRole gives the stored value: for the
            // 2.5 in the currency column they are 2.50р. and 2.5.
            QCOMPARE(cell->text(QAccessible::Name), grid.cellText(column, row));
            QCOMPARE(model->data(model->index(row - 1, column), Qt::EditRole), grid.CellValues(column, row));
        }
    }
    QCOMPARE(grid.cellText(2, 1), u"2.50р."_s);

    // What the grid draws after a change is what the model gives.
    grid.SetCellText(1, 2, u"Столица Италии?"_s);
    QCOMPARE(table->cellAt(1, 1)->text(QAccessible::Name), u"Столица Италии?"_s);
}

void tst_FormatGrid::screenReaderFindsTheCellTheKeysGoTo()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(2)->SetKind(fkInteger);
    grid.selectCell(2, 3);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);

    QAccessibleInterface *cell = table->focusChild();
    QVERIFY(cell && cell->tableCellInterface());
    // Grid row 3 is table row 2. Its child number counts 3 header cells, then 2 rows of 3, then 2
    // cells within the row: 3 + 6 + 2 = 11.
    QCOMPARE(cell->tableCellInterface()->rowIndex(), 2);
    QCOMPARE(cell->tableCellInterface()->columnIndex(), 2);
    QVERIFY(cell->state().focused);
    // Focus events name the cell by its child number: the header row first, then row by row.
    QCOMPARE(table->indexOfChild(cell), 3 * grid.ColCount() + 2);
    QCOMPARE(table->child(table->indexOfChild(cell)), cell);
    QCOMPARE(table->child(2)->text(QAccessible::Name), grid.cellText(2, 0));

    // With its editor open the keys go to the editor, not to the cell.
    QWidget *editor = fixture.openEditor(2, 3);
    QCOMPARE(table->focusChild(), QAccessible::queryAccessibleInterface(editor));
    QVERIFY(!cell->state().focused);
}

void tst_FormatGrid::openEditorIsTheTablesLastChild()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(2)->SetKind(fkInteger);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    // Taken while no editor is open. Children are numbered from 0, so this count is also the
    // number the editor gets when it is appended, and no cell has to change its number when an
    // edit opens or ends.
    const int cells = table->childCount();

    QWidget *editor = fixture.openEditor(2, 3);
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(editor);
    QCOMPARE(table->childCount(), cells + 1);
    QCOMPARE(table->indexOfChild(heard), cells);
    QCOMPARE(table->child(cells), heard);
    grid.EndCellEdit();
    QCOMPARE(table->childCount(), cells);
}

void tst_FormatGrid::readOnlyCellsDoNotSayEditable()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    // The editable state follows setEditingEnabled, so a screen reader announces the same cell
    // differently once the switch changes.
    grid.setEditingEnabled(false);
    QVERIFY(!table->tableInterface()->cellAt(1, 1)->state().editable);
    grid.setEditingEnabled(true);
    QVERIFY(table->tableInterface()->cellAt(1, 1)->state().editable);
}

void tst_FormatGrid::fixedColumnIsOutOfReach()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    // Column 0 has an editor of its own here, and still neither the keys nor a double click may
    // reach it.
    grid.Columns(0)->SetKind(fkInteger);
    grid.setTabKeyNavigation(true);
    grid.selectCell(1, 3);

    // Column 1 is the leftmost that Left and Home can reach. QPoint serves as a pair of column and
    // grid row, so one comparison covers both.
    QTest::keyClick(&grid, Qt::Key_Left);
    QCOMPARE(QPoint(grid.currentColumn(), grid.currentGridRow()), QPoint(1, 3));
    QTest::keyClick(&grid, Qt::Key_Home);
    QCOMPARE(grid.currentColumn(), 1);
    // One step back from (1, 3) is the last column of the row above, (2, 2). A step that took in
    // the fixed column would stop at (0, 3).
    QTest::keyClick(&grid, Qt::Key_Backtab);
    QCOMPARE(QPoint(grid.currentColumn(), grid.currentGridRow()), QPoint(2, 2));
    const QPoint fixedCell = grid.cellRect(0, 5).center();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, fixedCell);
    QCOMPARE(QPoint(grid.currentColumn(), grid.currentGridRow()), QPoint(2, 2));
    QVERIFY(!grid.InEdit());
}

void tst_FormatGrid::textColumnKeepsTheLineEditor()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    // Text and value part ways in this test: the line editor writes the text alone, so the value
    // is still было when the cell shows new.
    grid.setCellValues(1, 1, u"было"_s);
    QSignalSpy edited(&grid, &TTEZFormatStringGrid::cellTextEdited);
    grid.selectCell(1, 1);

    QTest::keyClick(&grid, Qt::Key_N);
    // The first key opened the line editor and went into it. The rest go to whatever widget has
    // the focus now, because that is no longer the grid.
    QTest::keyClicks(QApplication::focusWidget(), u"ew"_s);
    QLineEdit *line = lineEditor(grid);
    QVERIFY(line && line->hasFocus());
    // InEdit() speaks of column editors; it stays false while the grid's own line editor is open.
    QVERIFY(!grid.InEdit());
    QTest::keyClick(line, Qt::Key_Return);

    // The text may arrive after Return has been handled, so the check lets events run until it
    // does.
    QTRY_COMPARE(grid.cellText(1, 1), u"new"_s);
    QCOMPARE(grid.CellValues(1, 1), QVariant(u"было"_s));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited.constFirst(), QVariantList({ 1, 1, u"new"_s }));
}

void tst_FormatGrid::editKeysOpenTheColumnEditor_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("F2") << int(Qt::Key_F2);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("digit") << int(Qt::Key_7);
}

void tst_FormatGrid::editKeysOpenTheColumnEditor()
{
    QFETCH(int, key);
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(2)->SetKind(fkInteger);
    grid.setCellValues(2, 3, 41);
    grid.selectCell(2, 3);

    // The key that opens the editor is not typed into it: even after the digit 7 the text is the
    // stored 41, selected as a whole.
    QTest::keyClick(&grid, Qt::Key(key), Qt::NoModifier);

    auto *editor = qobject_cast<NumberEdit *>(grid.Columns(2)->Editor());
    QVERIFY(grid.InEdit());
    QVERIFY(editor->isVisible());
    QVERIFY(editor->hasFocus());
    QCOMPARE(editor->text(), u"41"_s);
    QCOMPARE(editor->selectedText(), u"41"_s); // typing replaces it
    QVERIFY(!lineEditor(grid));
    QCOMPARE(grid.EditCol(), 2);
    QCOMPARE(grid.EditRow(), 3);
}

// The columns start at x = 0, 30 and 430, and body row r starts at y = 24 * (r - 1). An editor
// opens at its cell's top left corner if it fits there. Otherwise it shifts until its right or
// bottom edge meets that of the cell, and one larger than the viewport is cut to it.
void tst_FormatGrid::editorPlacement_data()
{
    QTest::addColumn<TFormatColumnKind>("kind");
    QTest::addColumn<QSize>("editorSize");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QSize>("earlierClient"); // of an edit before, when valid
    // Cells are 23 pixels high and one pixel narrower than their column: the grid line.
    QTest::newRow("larger than the grid")
        << fkMemo << QSize(1000, 500) << QPoint(1, 1) << QRect(0, 0, 600, 300) << QSize();
    // From the cell's left edge 200 pixels would reach 630, past the 600 of the viewport. So the
    // editor ends where the cell ends: 430 + 149 - 200 = 379.
    QTest::newRow("flush with a cell at the right edge")
        << fkMemo << QSize(200, 100) << QPoint(2, 1) << QRect(379, 0, 200, 100) << QSize();
    // Row 11 starts at y = 240, and 240 + 100 passes 300. The cell ends at 240 + 23 = 263, which
    // puts the editor's top at 263 - 100 = 163.
    QTest::newRow("flush with a cell at the bottom")
        << fkMemo << QSize(200, 100) << QPoint(1, 11) << QRect(30, 163, 200, 100) << QSize();
    // From (30, 24) an editor of 120 by 90 ends at (150, 114), well inside the viewport, so it is
    // not shifted.
    QTest::newRow("fits from the cell's corner")
        << fkCheckList << QSize(120, 90) << QPoint(1, 2) << QRect(30, 24, 120, 90) << QSize();
    // An invalid size means that the test sets none on the column, and the editor takes the 149 by
    // 23 of its cell.
    QTest::newRow("cell sized") << fkInteger << QSize() << QPoint(2, 2) << QRect(430, 24, 149, 23) << QSize();
    // In the viewport of 300 by 150 this editor has to be cut down. The next edit must start from
    // the size set on the column again, not from the reduced one.
    QTest::newRow("full size again after an edit in a smaller grid")
        << fkMemo << QSize(400, 200) << QPoint(1, 1) << QRect(30, 0, 400, 200) << QSize(300, 150);
}

void tst_FormatGrid::editorPlacement()
{
    QFETCH(TFormatColumnKind, kind);
    QFETCH(QSize, editorSize);
    QFETCH(QPoint, cell);
    QFETCH(QRect, expected);
    QFETCH(QSize, earlierClient);
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    TFormatColumn *column = grid.Columns(cell.x());
    column->SetKind(kind);
    if (editorSize.isValid()) {
        column->setEditorWidth(editorSize.width());
        column->setEditorHeight(editorSize.height());
    }
    if (earlierClient.isValid()) {
        fixture.resizeClient(earlierClient);
        // An editor is placed in the viewport as it is when the edit begins, so both size changes
        // have to arrive before BeginCellEdit is called.
        QTRY_COMPARE(grid.viewport()->size(), earlierClient);
        grid.BeginCellEdit(cell.x(), cell.y());
        grid.CancelCellEdit();
        fixture.resizeClient(QSize(600, 300));
        QTRY_COMPARE(grid.viewport()->size(), QSize(600, 300));
    }

    // The geometry is checked without letting events run, so the editor must be in its place when
    // this call returns.
    grid.BeginCellEdit(cell.x(), cell.y());

    QCOMPARE(column->Editor()->geometry(), expected);
}

void tst_FormatGrid::numberEditorStoresWhatItShows_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<TFormatColumnKind>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // In a currency column a comma or a full stop becomes the decimal sign of the grid's locale,
    // so either key works on any keyboard: 12,75 gives 12.75 here and 12.75 gives 12,75 in German.
    QTest::newRow("C, comma") << c << fkCurrency << u"12,75"_s << u"12.75"_s << 12.75;
    QTest::newRow("C, comma first") << c << fkCurrency << u"1,5"_s << u"1.5"_s << 1.5;
    QTest::newRow("C, comma last") << c << fkCurrency << u"12,"_s << u"12."_s << 12.0;
    QTest::newRow("C, third decimal") << c << fkCurrency << u"1.234"_s << u"1.23"_s << 1.23;
    QTest::newRow("C, negative") << c << fkCurrency << u"-0.5"_s << u"-0.5"_s << -0.5;
    // An integer column has no use for a decimal sign and drops it like any other unfit character,
    // so the digits close up: 12.75 becomes 1275.
    QTest::newRow("C, integer with a point") << c << fkInteger << u"12.75"_s << u"1275"_s << 1275.0;
    QTest::newRow("German, full stop") << german << fkCurrency << u"12.75"_s << u"12,75"_s << 12.75;
    QTest::newRow("German, comma") << german << fkCurrency << u"12,75"_s << u"12,75"_s << 12.75;
    QTest::newRow("German, integer with a comma") << german << fkInteger << u"1,5"_s << u"15"_s << 15.0;
    QTest::newRow("Russian, full stop") << russian << fkCurrency << u"12.75"_s << u"12,75"_s << 12.75;
    // A typed blank is dropped, although Russian numbers are grouped with a form of space.
    QTest::newRow("Russian, a blank") << russian << fkCurrency << u"1 5"_s << u"15"_s << 15.0;
    QTest::newRow("Russian, integer with a blank") << russian << fkInteger << u"1 5"_s << u"15"_s << 15.0;
    QTest::newRow("Russian, letters") << russian << fkInteger << u"2e3x"_s << u"23"_s << 23.0;
    // The sixteenth digit is refused. Whole numbers of 15 digits are exact in a double, so what is
    // stored equals what is shown.
    QTest::newRow("sixteen digits") << c << fkInteger << u"1234567890123456"_s << u"123456789012345"_s
                                    << 123456789012345.0;
}

void tst_FormatGrid::numberEditorStoresWhatItShows()
{
    QFETCH(QLocale, locale);
    QFETCH(TFormatColumnKind, kind);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    grid.setLocale(locale);
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(1)->SetKind(kind);

    auto *editor = qobject_cast<NumberEdit *>(fixture.openEditor(1, 1));
    QTest::keyClicks(editor, typed);
    QCOMPARE(editor->text(), shown);
    QTest::keyClick(editor, Qt::Key_Tab);

    // The editor stores a double for integer columns as well, hence 1275.0 and not an int in the
    // expected value.
    QCOMPARE(grid.CellValues(1, 1), QVariant(stored));
}

void tst_FormatGrid::numberEditorSaysWhatItRefuses()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(1)->SetKind(fkInteger);
    auto *points = qobject_cast<NumberEdit *>(grid.Columns(1)->Editor());
    // The range is set after SetKind, since a change of kind replaces the editor and its settings
    // would go with it.
    points->setRange(0, 65535);

    fixture.openEditor(1, 1);
    // No number from 0 up can begin with a minus, so the key is refused and the tool tip names the
    // number type and both bounds.
    QTest::keyClick(points, Qt::Key_Minus);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), u"Целое число от 0 до 65535"_s);
    // The tip has to be gone before more is typed; otherwise the later check could be met by this
    // old one.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    // 7000 is still within the range, but the last 0 makes 70000. The editor then puts in the
    // upper bound and shows its tip again, and Tab stores 65535.
    QTest::keyClicks(points, u"70000"_s);
    QCOMPARE(points->text(), u"65535"_s); // never a shortened 7000
    QTRY_VERIFY(QToolTip::isVisible());
    QTest::keyClick(points, Qt::Key_Tab);
    QCOMPARE(grid.CellValues(1, 1), QVariant(65535.0));
}

// For most of these values the editor shows a rounded, cut or clamped form. Tab must not store
// that form when nothing was typed, or 2.5 would become 2 just because the user passed through the
// cell.
void tst_FormatGrid::passingThroughAnEditorKeepsTheValue_data()
{
    QTest::addColumn<TFormatColumnKind>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("editorText");
    const double newYear1700 = CellValue::numberFromDate(QDate(1700, 1, 1));
    QTest::newRow("integer half") << fkInteger << QVariant(2.5) << u"2"_s;
    QTest::newRow("currency past its decimals") << fkCurrency << QVariant(1234.565) << u"1234.57"_s;
    QTest::newRow("integer from text") << fkInteger << QVariant(u"3.5"_s) << u"4"_s;
    // An empty cell opens as an empty editor and has to stay empty, not turn into 0.
    QTest::newRow("empty integer") << fkInteger << QVariant() << QString();
    // By default QDateEdit goes back no further than 14 September 1752, so showing 1700 needs a
    // lower minimum.
    QTest::newRow("date before 1752") << fkDate << QVariant(newYear1700) << u"01.01.1700"_s;
    // The editor shows the day alone. The .75, which is 18:00, is not visible in it and must still
    // be there afterwards.
    QTest::newRow("date with a time") << fkDate << QVariant(45352.75) << u"01.03.2024"_s;
    // Day -680000 falls near the year 38. The editor shows 1 January 100 in its place, while the
    // stored number has to survive.
    QTest::newRow("date before the year 100") << fkDate << QVariant(-680000.0) << u"01.01.0100"_s;
}

void tst_FormatGrid::passingThroughAnEditorKeepsTheValue()
{
    QFETCH(TFormatColumnKind, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, editorText);
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(1)->SetKind(kind);
    grid.setCellValues(1, 2, value);
    const QString shown = grid.cellText(1, 2);

    QWidget *editor = fixture.openEditor(1, 2);
    // In this table the kinds other than fkDate are integer and currency, whose editors are line
    // edits; the second cast relies on that.
    const QString text = kind == fkDate ? static_cast<QDateEdit *>(editor)->text()
                                        : static_cast<QLineEdit *>(editor)->text();
    QTest::keyClick(editor, Qt::Key_Tab);

    QCOMPARE(text, editorText);
    QVERIFY(!grid.InEdit());
    QCOMPARE(grid.CellValues(1, 2), value);
    QCOMPARE(grid.cellText(1, 2), shown);
}

void tst_FormatGrid::leavingTheEditorMovesOnAsTab_data()
{
    QTest::addColumn<QPoint>("edited");
    QTest::addColumn<QPoint>("next");
    QTest::addColumn<bool>("tabBetweenCells");
    QTest::newRow("next column") << QPoint(1, 4) << QPoint(2, 4) << false;
    // From the last column Tab goes to column 1 of the next row, past the fixed column. From the
    // last cell, (2, 19), it starts over at (1, 1).
    QTest::newRow("last column") << QPoint(2, 4) << QPoint(1, 5) << false;
    QTest::newRow("last row") << QPoint(2, 19) << QPoint(1, 1) << false;
    // With this setting the table moves on Tab by itself as well. A single step must result; two
    // would end at (1, 5).
    QTest::newRow("Tab between cells") << QPoint(1, 4) << QPoint(2, 4) << true;
}

void tst_FormatGrid::leavingTheEditorMovesOnAsTab()
{
    QFETCH(QPoint, edited);
    QFETCH(QPoint, next);
    QFETCH(bool, tabBetweenCells);
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.setTabKeyNavigation(tabBetweenCells);
    grid.Columns(1)->SetKind(fkInteger);
    grid.Columns(2)->SetKind(fkInteger);
    QSignalSpy exited(&grid, &TTEZFormatStringGrid::OnExitCell);

    QWidget *editor = fixture.openEditor(edited.x(), edited.y());
    QTest::keyClicks(editor, u"42"_s);
    QTest::keyClick(editor, Qt::Key_Tab);

    // The next cell is selected but not opened, although its column may have an editor too, and
    // the keys belong to the grid again.
    QVERIFY(!grid.InEdit());
    QVERIFY(editor->isHidden());
    QVERIFY(grid.hasFocus());
    QCOMPARE(grid.CellValues(edited.x(), edited.y()), QVariant(42.0));
    QCOMPARE(grid.cellText(edited.x(), edited.y()), u"42"_s);
    QCOMPARE(QPoint(grid.currentColumn(), grid.currentGridRow()), next);
    QCOMPARE(exited.size(), 1);
    QCOMPARE(exited.constFirst(), QVariantList({ edited.x(), edited.y() }));
}

void tst_FormatGrid::alwaysShowEditorIsOffDuringTheEdit()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(2)->SetKind(fkInteger);
    // The edit starts from a cell of the text column, so the column editor opens with the later
    // move to (2, 1), when the spy is already in place.
    grid.selectCell(1, 1);
    grid.setAlwaysShowEditor(true);
    QSignalSpy exited(&grid, &TTEZFormatStringGrid::OnExitCell);

    grid.selectCell(2, 1);
    QWidget *editor = grid.Columns(2)->Editor();
    QVERIFY(grid.InEdit());
    QVERIFY(editor->hasFocus());
    // Code that asks for alwaysShowEditor() during a column edit gets false, not the setting made
    // before; it comes back when the edit ends.
    QVERIFY(!grid.alwaysShowEditor());

    // Tab goes on to the text column of the next row, whose line editor opens at once.
    QTest::keyClick(editor, Qt::Key_Tab);
    QVERIFY(grid.alwaysShowEditor());
    QCOMPARE(QPoint(grid.currentColumn(), grid.currentGridRow()), QPoint(1, 2));
    QVERIFY(lineEditor(grid));
    QCOMPARE(exited.constFirst(), QVariantList({ 2, 1 }));
}

void tst_FormatGrid::clickWithAnEditorOpenEditsTheClickedCell()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(1)->SetKind(fkInteger);
    grid.Columns(2)->SetKind(fkInteger);
    grid.selectCell(2, 1);
    grid.setAlwaysShowEditor(true);
    grid.selectCell(2, 2);
    // A column has one editor widget for all its rows, so this pointer serves (2, 2) now and (2,
    // 6) after the click.
    QWidget *editor = grid.Columns(2)->Editor();
    QVERIFY(editor->hasFocus());
    QTest::keyClicks(editor, u"42"_s);
    QSignalSpy exited(&grid, &TTEZFormatStringGrid::OnExitCell);

    // The click has to store 42 in (2, 2), report that cell once and then open the editor at (2,
    // 6). If the selection moved before the value was stored, 42 could end up in the wrong row.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.cellRect(2, 6).center());

    QCOMPARE(exited.size(), 1);
    QCOMPARE(exited.constFirst(), QVariantList({ 2, 2 }));
    QCOMPARE(grid.CellValues(2, 2), QVariant(42.0));
    QCOMPARE(QPoint(grid.currentColumn(), grid.currentGridRow()), QPoint(2, 6));
    QVERIFY(grid.InEdit());
    QCOMPARE(QPoint(grid.EditCol(), grid.EditRow()), QPoint(2, 6));
    QVERIFY(editor->hasFocus());
    QTest::keyClicks(editor, u"7"_s);
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(grid.CellValues(2, 6), QVariant(7.0));
    // Tab from (2, 2) would have gone on to (1, 3). If the click took that step as well, the edit
    // would continue there and the 7 would land in that cell.
    QVERIFY(CellValue::isEmpty(grid.CellValues(1, 3)));
    QCOMPARE(grid.CellValues(2, 2), QVariant(42.0));
}

void tst_FormatGrid::openEditorKeepsTheCursorKeys_data()
{
    QTest::addColumn<TFormatColumnKind>("kind");
    QTest::addColumn<int>("key");
    const QList<std::pair<const char *, Qt::Key>> keys = { { "Up", Qt::Key_Up }, { "Down", Qt::Key_Down },
        { "Page Up", Qt::Key_PageUp }, { "Page Down", Qt::Key_PageDown } };
    for (const auto &[name, key] : keys) {
        QTest::addRow("integer, %s", name) << fkInteger << int(key);
        QTest::addRow("mask, %s", name) << fkMask << int(key);
        QTest::addRow("check list, %s", name) << fkCheckList << int(key);
    }
}

void tst_FormatGrid::openEditorKeepsTheCursorKeys()
{
    QFETCH(TFormatColumnKind, kind);
    QFETCH(int, key);
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(1)->SetKind(kind);
    grid.Columns(2)->SetKind(fkInteger);
    if (auto *list = qobject_cast<CheckListBox *>(grid.Columns(1)->Editor()))
        list->addItems({ u"один"_s, u"два"_s }); // one press of any of the keys reaches an end
    QSignalSpy exited(&grid, &TTEZFormatStringGrid::OnExitCell);

    // Row 10 has rows above and below it, so a stray move would show for upward and downward keys
    // alike.
    QWidget *editor = fixture.openEditor(1, 10);
    QTest::keyClick(editor, Qt::Key(key));
    // The second press finds the list at its end. A key that a widget leaves unhandled goes on to
    // its parent, and the grid would then move the selection away from the cell being edited.
    QTest::keyClick(editor, Qt::Key(key));

    QVERIFY(grid.InEdit());
    QVERIFY(editor->hasFocus());
    QCOMPARE(QPoint(grid.currentColumn(), grid.currentGridRow()), QPoint(1, 10));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(exited.constFirst(), QVariantList({ 1, 10 }));
    QCOMPARE(QPoint(grid.currentColumn(), grid.currentGridRow()), QPoint(2, 10));
}

void tst_FormatGrid::escapeInAMemoKeepsTheStoredValue()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(1)->SetKind(fkMemo);
    // The stored value breaks its lines with CR LF, while the memo holds a plain line feed. After
    // Escape the value must be the stored one, not a text converted there and back.
    const QString stored = u"Сколько будет 2 + 2?\r\nВыберите ответ."_s;
    grid.setCellValues(1, 2, stored);
    QSignalSpy exited(&grid, &TTEZFormatStringGrid::OnExitCell);

    auto *memo = qobject_cast<QPlainTextEdit *>(fixture.openEditor(1, 2));
    QCOMPARE(memo->toPlainText(), u"Сколько будет 2 + 2?\nВыберите ответ."_s);
    QTest::keyClicks(memo, u"extra"_s);
    QTest::keyClick(memo, Qt::Key_Escape);

    QVERIFY(memo->isHidden());
    QVERIFY(!grid.InEdit());
    QVERIFY(grid.hasFocus());
    QCOMPARE(grid.cellText(1, 2), u"Сколько будет 2 + 2?"_s);
    QCOMPARE(grid.CellValues(1, 2), QVariant(stored));
    QCOMPARE(QPoint(grid.currentColumn(), grid.currentGridRow()), QPoint(1, 2));
    // A cancelled edit does not emit OnExitCell, and the selection stays on the cell instead of
    // moving on.
    QCOMPARE(exited.size(), 0);
}

void tst_FormatGrid::memoStoresAllItsLines()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(1)->SetKind(fkMemo);

    auto *memo = qobject_cast<QPlainTextEdit *>(fixture.openEditor(1, 1));
    // The text is replaced from code, without any typing, and Tab has to store it all the same.
    // Its line feed goes into the value as CR LF, and the cell shows the first line.
    memo->setPlainText(u"Вопрос\nпродолжение"_s);
    QTest::keyClick(memo, Qt::Key_Tab);

    QCOMPARE(grid.CellValues(1, 1), QVariant(u"Вопрос\r\nпродолжение"_s));
    QCOMPARE(grid.cellText(1, 1), u"Вопрос"_s);
}

void tst_FormatGrid::checkListStoresStateCodes()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    TFormatColumn *column = grid.Columns(1);
    column->SetKind(fkCheckList);
    auto *list = qobject_cast<CheckListBox *>(column->Editor());
    list->addItems({ u"первый"_s, u"второй"_s, u"третий"_s });
    // The value holds one digit per item in list order, the number of its Qt::CheckState: 2
    // checked, 1 partially checked, 0 unchecked. These three give 210, and the shown count takes
    // in the one fully checked item.
    const QList<Qt::CheckState> edited = { Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked };
    auto states = [list] {
        QList<Qt::CheckState> result;
        for (int i = 0; i < list->count(); ++i)
            result.append(list->item(i)->checkState());
        return result;
    };

    grid.BeginCellEdit(1, 1);
    QCOMPARE(states(), QList<Qt::CheckState>(3, Qt::Unchecked));
    for (int i = 0; i < 3; ++i)
        list->item(i)->setCheckState(edited[i]);
    grid.EndCellEdit();
    QCOMPARE(grid.CellValues(1, 1), QVariant(u"210"_s));
    QCOMPARE(grid.cellText(1, 1), u"1 Checked"_s);

    // The items are cleared between the two edits, so the states found next can come from nowhere
    // but the stored codes.
    for (int i = 0; i < 3; ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    grid.BeginCellEdit(1, 1);
    QCOMPARE(states(), edited);
    grid.CancelCellEdit();
    QCOMPARE(grid.cellText(1, 1), u"210"_s); // the stored codes, shown unformatted

    // Codes shorter than the list leave the other items alone; longer ones stop at its end.
    grid.setCellValues(1, 2, u"0"_s);
    grid.BeginCellEdit(1, 2);
    // The last edit left the list at checked, partially checked, unchecked. The single code 0
    // clears the first item, and the second still shows its state from before, since all cells of
    // the column use the same list.
    QCOMPARE(states(), QList<Qt::CheckState>({ Qt::Unchecked, Qt::PartiallyChecked, Qt::Unchecked }));
    grid.CancelCellEdit();
    // Four codes meet three items. The third item was unchecked and ends up checked although the
    // third code is x, and nothing is added to the list for the surplus character.
    grid.setCellValues(1, 2, u"12x2"_s);
    grid.BeginCellEdit(1, 2);
    QCOMPARE(states(), QList<Qt::CheckState>({ Qt::PartiallyChecked, Qt::Checked, Qt::Checked }));
}

void tst_FormatGrid::removingTheEditedEditorEndsTheEdit()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    grid.Columns(1)->SetKind(fkMemo);
    grid.Columns(2)->SetKind(fkMemo);

    fixture.openEditor(1, 1);
    // The change of kind takes away the very editor that is open, so the edit has to end with it
    // and the focus has to return to the grid.
    grid.Columns(1)->SetKind(fkInteger);
    QVERIFY(!grid.InEdit());
    QVERIFY(grid.hasFocus());

    // The grid edits again afterwards, also when the edited column or row goes away.
    fixture.openEditor(2, 1);
    QVERIFY(grid.InEdit());
    grid.setColCount(2);
    QVERIFY(!grid.InEdit());
    // Row 19 is the last of 20, and 19 rows end at row 18. Here the edited cell goes while its
    // column and its editor stay.
    fixture.openEditor(1, 19);
    grid.setRowCount(19);
    QVERIFY(!grid.InEdit());
    QVERIFY(grid.hasFocus());
    // A last edit shows that none of the interrupted ones left the grid believing it is still
    // editing.
    fixture.openEditor(1, 1);
    QVERIFY(grid.Columns(1)->Editor()->hasFocus());
}

void tst_FormatGrid::gridGoesWithAnEditorOpen_data()
{
    QTest::addColumn<TFormatColumnKind>("kind");
    QTest::newRow("integer") << fkInteger;
    QTest::newRow("date") << fkDate;
    QTest::newRow("combo box") << fkComboBox;
    QTest::newRow("memo") << fkMemo;
}

// The columns take their editors with them before the grid's viewport goes, and nothing is
// deleted twice.
void tst_FormatGrid::gridGoesWithAnEditorOpen()
{
    QFETCH(TFormatColumnKind, kind);
    // Declared outside the block that holds the fixture, so that it can be read after the grid's
    // destructor has run. It is null by then if the editor went with the grid.
    QPointer<QWidget> editor;
    {
        GridFixture fixture;
        QVERIFY(fixture.activate());
        fixture.grid.setEditingEnabled(true);
        fixture.grid.Columns(1)->SetKind(kind);
        editor = fixture.openEditor(1, 1);
        QVERIFY(fixture.grid.InEdit());
    }
    QVERIFY(editor.isNull());
}

void tst_FormatGrid::comboBoxDropsDownAtEightCellHeights()
{
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    TFormatColumn *column = grid.Columns(1);
    column->SetKind(fkComboBox);
    auto *combo = qobject_cast<DropDownComboBox *>(column->Editor());
    combo->addItems({ u"да"_s, u"нет"_s });
    grid.setCellValues(1, 1, u"может быть"_s);

    grid.BeginCellEdit(1, 1);

    // The text is not among the two items; the combo box is editable and shows it all the same.
    QCOMPARE(combo->currentText(), u"может быть"_s);
    // The list sits in a popup window of its own, so the view's window() is the widget to measure.
    QWidget *popup = combo->view()->window();
    QTRY_VERIFY(popup->isVisible());
    // With cells 23 pixels high, combo box and popup together take 8 * 23 = 184. A combo box of 23
    // would leave 161 for the popup.
    QCOMPARE(combo->height() + popup->height(), 8 * grid.cellRect(1, 1).height());
    combo->hidePopup();

    // Enter on a typed text leaves the list as the column's owner filled it.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    // By default an editable QComboBox adds a text confirmed with Enter to its items. The count of
    // 2 shows that this one does not.
    QCOMPARE(combo->count(), 2);
}

void tst_FormatGrid::comboBoxListOpensOnTheCellsText_data()
{
    QTest::addColumn<QString>("cellText");
    QTest::addColumn<int>("currentItem");
    // Index 1 is the second item, нет. A row of -1 means that the view has no current item,
    // because the cell's text is not in the list.
    QTest::newRow("an item of the list") << u"нет"_s << 1;
    QTest::newRow("a text of its own") << u"может быть"_s << -1;
}

void tst_FormatGrid::comboBoxListOpensOnTheCellsText()
{
    QFETCH(QString, cellText);
    QFETCH(int, currentItem);
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    TFormatColumn *column = grid.Columns(1);
    column->SetKind(fkComboBox);
    auto *combo = qobject_cast<DropDownComboBox *>(column->Editor());
    combo->addItems({ u"да"_s, u"нет"_s });
    grid.setCellValues(1, 1, cellText);

    fixture.openEditor(1, 1);
    QTRY_VERIFY(combo->view()->isVisible());
    QCOMPARE(combo->view()->currentIndex().row(), currentItem);
    // Enter in the open list picks its current item. With none current the cell's text has to
    // remain; a list that opened on its first item would turn может быть into да.
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QCOMPARE(combo->currentText(), cellText);
    // Closing the list hands the focus on, so the key goes to whatever widget has it now.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

    QVERIFY(!grid.InEdit());
    QCOMPARE(grid.CellValues(1, 1), QVariant(cellText));
}

void tst_FormatGrid::tabLeavesEveryEditorAtOnce_data()
{
    QTest::addColumn<TFormatColumnKind>("kind");
    QTest::addColumn<QVariant>("stored"); // after one press of Down
    // The date expected after Down and Tab is the one the cell held before.
    QTest::newRow("date") << fkDate << QVariant(CellValue::numberFromDate(QDate(2024, 3, 1)));
    // Down moves the choice from да to нет, so this is the row in which the key changes the stored
    // value.
    QTest::newRow("combo box with its list open") << fkComboBox << QVariant(u"нет"_s);
    // The value stays the text 5 and does not become the number 5.0, because an editor left
    // unchanged must not rewrite what is stored.
    QTest::newRow("integer") << fkInteger << QVariant(u"5"_s);
    QTest::newRow("mask") << fkMask << QVariant(u"5"_s);
    QTest::newRow("memo") << fkMemo << QVariant(u"5"_s);
    QTest::newRow("check list") << fkCheckList << QVariant(u"5"_s);
}

void tst_FormatGrid::tabLeavesEveryEditorAtOnce()
{
    QFETCH(TFormatColumnKind, kind);
    QFETCH(QVariant, stored);
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    QVERIFY(fixture.activate());
    grid.setEditingEnabled(true);
    TFormatColumn *column = grid.Columns(1);
    column->SetKind(kind);
    if (auto *combo = qobject_cast<DropDownComboBox *>(column->Editor()))
        combo->addItems({ u"да"_s, u"нет"_s });
    if (auto *list = qobject_cast<CheckListBox *>(column->Editor()))
        list->addItem(u"один"_s);
    // The text 5 serves integer, mask, memo and check list alike; a date column needs a day
    // number, and the combo box gets one of its items just below.
    grid.setCellValues(
        1, 3, kind == fkDate ? QVariant(CellValue::numberFromDate(QDate(2024, 3, 1))) : QVariant(u"5"_s));
    if (kind == fkComboBox)
        grid.setCellValues(1, 3, u"да"_s);
    QSignalSpy exited(&grid, &TTEZFormatStringGrid::OnExitCell);

    QWidget *editor = fixture.openEditor(1, 3);
    // The key goes to the focus widget and not to the editor, since part of the editor or its open
    // list may be what receives the keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    if (kind == fkComboBox)
        QTRY_VERIFY(static_cast<DropDownComboBox *>(editor)->view()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

    QVERIFY(!grid.InEdit());
    QVERIFY(editor->isHidden());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // One press of Tab has to close an open list and the edit together, and it must report the
    // cell once, not a second time for the popup.
    QCOMPARE(exited.size(), 1);
    QCOMPARE(QPoint(grid.currentColumn(), grid.currentGridRow()), QPoint(2, 3));
    QCOMPARE(grid.CellValues(1, 3), stored);
}

void tst_FormatGrid::controlTabLeavesAGridThatTabsBetweenCells_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("forward");
    QTest::newRow("from a cell, forward") << false << true;
    QTest::newRow("from a cell, back") << false << false;
    QTest::newRow("from an open editor, forward") << true << true;
    QTest::newRow("from an open editor, back") << true << false;
}

void tst_FormatGrid::controlTabLeavesAGridThatTabsBetweenCells()
{
    QFETCH(bool, editing);
    QFETCH(bool, forward);
    QWidget window;
    // The three controls are made without a parent. The window's layout adopts them in addWidget,
    // so they go with the window on the stack, and the order of adding is the order in which the
    // focus travels.
    auto *before = new QLineEdit;
    auto *grid = new TTEZFormatStringGrid;
    auto *after = new QLineEdit;
    auto *layout = new QVBoxLayout(&window);
    for (QWidget *control :
        { static_cast<QWidget *>(before), static_cast<QWidget *>(grid), static_cast<QWidget *>(after) })
        layout->addWidget(control);
    grid->setColCount(3);
    grid->setRowCount(4);
    grid->setEditingEnabled(true);
    grid->setTabKeyNavigation(true);
    // An empty mask puts no limit on the characters, so the mask editor takes the word typed
    // below.
    grid->Columns(1)->setEditMask(QString());
    grid->Columns(1)->SetKind(fkMask);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    grid->selectCell(1, 2);
    if (editing) {
        QTest::keyClick(grid, Qt::Key_F2);
        QVERIFY(grid->InEdit());
        QTest::keyClicks(QApplication::focusWidget(), u"typed"_s);
    }

    // Tab alone walks the cells and never leaves the table; Ctrl+Tab is the way out.
    const Qt::KeyboardModifiers modifiers
        = forward ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier;
    // Going back uses Key_Backtab with Shift as well as Ctrl, which is the key event Qt makes of
    // Shift and Tab.
    QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab, modifiers);

    // The focus lands outside the grid and the selection stays at (1, 2). An open edit is stored
    // on the way out, but without the step to the next cell that Tab alone would take.
    QTRY_VERIFY((forward ? after : before)->hasFocus());
    QVERIFY(!grid->InEdit());
    QCOMPARE(QPoint(grid->currentColumn(), grid->currentGridRow()), QPoint(1, 2));
    if (editing)
        QCOMPARE(grid->CellValues(1, 2), QVariant(u"typed"_s));
}

void tst_FormatGrid::glyphOnlyOnTheSelectedCell_data()
{
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<bool>("stretched");
    // The grid line takes one pixel, so a row of 21 leaves 20 for a glyph 21 high, which is
    // squeezed to 16 by 20. In a row of 40 the glyph keeps its size.
    QTest::newRow("row lower than the glyph") << 21 << true;
    QTest::newRow("row higher than the glyph") << 40 << false;
}

void tst_FormatGrid::glyphOnlyOnTheSelectedCell()
{
    QFETCH(int, rowHeight);
    QFETCH(bool, stretched);
    GridFixture fixture; // not focused: no focus frame over the glyph
    TTEZFormatStringGrid &grid = fixture.grid;
    grid.setDefaultRowHeight(rowHeight);
    TFormatColumn *column = grid.Columns(2);
    column->SetKind(fkDate);
    QCOMPARE(column->Glyph().size(), QSize(16, 21));
    grid.selectCell(2, 2);

    const QImage shot = grid.grab().toImage();
    // The picture shows the whole widget with frame and header, while cellRect counts from the
    // viewport, so the cell's corner is shifted by the viewport's place in the grid.
    auto cellOnShot = [&](int row) {
        const QRect cell = grid.cellRect(2, row);
        return QRect(grid.viewport()->mapTo(&grid, cell.topLeft()), cell.size());
    };
    const QRect selected = cellOnShot(2);
    const QImage glyph
        = stretched ? column->Glyph().toImage().scaled(16, selected.height()) : column->Glyph().toImage();
    // The glyph is 16 wide and sits flush with the cell's right and top edges; in a higher row the
    // space below it stays free.
    const QPoint corner(selected.x() + selected.width() - 16, selected.y());
    int opaque = 0;
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            // Partly transparent pixels blend with what lies below them, so an exact comparison
            // makes sense for opaque ones alone.
            if (qAlpha(glyph.pixel(x, y)) == 255) {
                ++opaque;
                QCOMPARE(shot.pixel(corner + QPoint(x, y)), glyph.pixel(x, y));
            }
        }
    }
    // Without this check a glyph with hardly an opaque pixel would pass unnoticed. The full 16 by
    // 21 has 336 pixels.
    QVERIFY(opaque > 100);

    // The same corner of a cell that is not selected shows the plain background.
    const QRect other = cellOnShot(3);
    const QRgb background = grid.palette().color(QPalette::Base).rgb();
    // Row 3 of this column has no value, so no text can colour the 16 columns looked at here.
    for (int y = 0; y < other.height(); ++y) {
        for (int x = other.width() - 16; x < other.width(); ++x)
            QCOMPARE(shot.pixel(other.topLeft() + QPoint(x, y)), background);
    }
}

void tst_FormatGrid::alignedTextIsDrawnAgain_data()
{
    QTest::addColumn<int>("alignment");
    // Holds a sign, not a position: -1 for left, 0 for the middle, 1 for right. The test works out
    // the pixel from it.
    QTest::addColumn<int>("expectedCentre"); // of the text, within the cell
    // The cell is 149 pixels wide; a right-aligned text ends 2 pixels before its right edge.
    QTest::newRow("left") << int(TFormatColumn::AlignLeft) << -1;
    QTest::newRow("right") << int(TFormatColumn::AlignRight) << 1;
    QTest::newRow("centre") << int(TFormatColumn::AlignCenter) << 0;
}

void tst_FormatGrid::alignedTextIsDrawnAgain()
{
    QFETCH(int, alignment);
    QFETCH(int, expectedCentre);
    GridFixture fixture;
    TTEZFormatStringGrid &grid = fixture.grid;
    TFormatColumn *column = grid.Columns(2);
    column->SetKind(fkInteger);
    column->setAlignment(quint8(alignment));
    column->SetValue(3, 8888);

    const QImage shot = grid.grab().toImage();
    const QRect cell = grid.cellRect(2, 3);
    const QPoint origin = grid.viewport()->mapTo(&grid, cell.topLeft());
    const QRgb background = grid.palette().color(QPalette::Base).rgb();
    // The start values lie outside the cell on opposite sides, so the first inked pixel replaces
    // both. In a cell without ink last stays at -1, which the check after the loops catches.
    int first = cell.width();
    int last = -1;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            if (shot.pixel(origin + QPoint(x, y)) != background) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    QVERIFY(last >= 0);
    const int textWidth = grid.fontMetrics().horizontalAdvance(u"8888"_s);
    // With a text 28 pixels wide in the cell of 149, left starts at 2, right at 149 - 28 - 2 = 119
    // and the middle at 121 / 2 = 60.
    const int expectedLeft = expectedCentre < 0 ? 2
        : expectedCentre > 0                    ? cell.width() - textWidth - 2
                                                : (cell.width() - textWidth) / 2;
    // Glyph bearings put the first inked pixel within a couple of pixels of the text's origin.
    QVERIFY2(qAbs(first - expectedLeft) <= 2,
        qPrintable(u"ink starts at %1, text at %2"_s.arg(first).arg(expectedLeft)));
    // Also limits the ink on the right. A text drawn both at the left and at its aligned place
    // would pass the check above for left alignment but not this one.
    QVERIFY(last < expectedLeft + textWidth + 2);
}

// Unlike the other two tests this one needs a QApplication, since it creates widgets; QTEST_MAIN
// provides it.
QTEST_MAIN(tst_FormatGrid)
#include "tst_formatgrid.moc"
