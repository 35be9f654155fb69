// Filling 65,535 rows of the formatted grid with values and texts, and repainting one screen of
// it, against a plain QTableWidget given the same texts. Prints each figure as a ratio to the
// plain table's.

#include "CellValue.h"
#include "FormatGrid.h"

#include "RunFigures.h"

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int dataRows = 65535;
constexpr int columns = 4; // the fixed number column and three typed ones
// Used for both the widget's size and the image it is rendered into, so the image holds exactly
// one full view.
const QSize screen(800, 600);

struct RowData
{
    int number;
    QString answer;
    double amount;
    double date;
};

// The static list is built on the first call and shared afterwards, so filling a grid does not pay
// again for formatting the source texts.
const QList<RowData> &rowData()
{
    static const QList<RowData> data = [] {
        QList<RowData> rows;
        rows.reserve(dataRows);
        const double firstDate = CellValue::numberFromDate(QDate(2024, 1, 1));
        // The amounts begin negative: row 1 gives 12.5 - 1000.25 = -987.75, row 80 gives -0.25 and
        // row 81 the first positive one, 12.25. The dates go round 3,000 values, row 3000 falling
        // back to the first date itself.
        for (int i = 1; i <= dataRows; ++i)
            rows.append({ i, u"Вариант ответа %1"_s.arg(i), i * 12.5 - 1000.25, firstDate + i % 3000 });
        return rows;
    }();
    return data;
}

void fillGrid(TTEZFormatStringGrid &grid)
{
    grid.setColCount(columns);
    grid.Columns(0)->SetKind(fkInteger);
    grid.Columns(1)->SetKind(fkMask);
    grid.Columns(2)->SetKind(fkCurrency);
    grid.Columns(3)->SetKind(fkDate);
    // One row more than the data: row 0 is not filled here, and grid row r takes data[r - 1].
    grid.setRowCount(dataRows + 1);
    const QList<RowData> &data = rowData();
    for (int row = 1; row <= dataRows; ++row) {
        const RowData &values = data[row - 1];
        grid.setCellValues(0, row, values.number);
        grid.SetCellText(1, row, values.answer);
        grid.setCellValues(2, row, values.amount);
        grid.setCellValues(3, row, values.date);
    }
}

// The texts the grid shows, taken once from a filled grid.
const QList<QStringList> &gridTexts()
{
    // Reading the texts back from a filled grid gives both tables the same strings to show. That
    // grid is gone once the lambda returns; the strings stay for the whole run.
    static const QList<QStringList> texts = [] {
        TTEZFormatStringGrid grid;
        fillGrid(grid);
        QList<QStringList> rows;
        rows.reserve(dataRows);
        for (int row = 1; row <= dataRows; ++row) {
            QStringList line;
            for (int column = 0; column < columns; ++column)
                line.append(grid.cellText(column, row));
            rows.append(line);
        }
        return rows;
    }();
    return texts;
}

void fillPlainTable(QTableWidget &table)
{
    // A QTableWidget keeps its headers outside its rows, so row 0 here holds the texts of the
    // grid's row 1. The table owns the items given to it and deletes them.
    table.setColumnCount(columns);
    table.setRowCount(dataRows);
    const QList<QStringList> &texts = gridTexts();
    for (int row = 0; row < dataRows; ++row) {
        for (int column = 0; column < columns; ++column)
            table.setItem(row, column, new QTableWidgetItem(texts[row][column]));
    }
}

template<typename Table, typename Fill> void measureFill(benchmark::State &state, Fill fill)
{
    // Called for its side effect: it builds the texts, and through them the row data, before the
    // timing. Otherwise the first timed fill of the plain table would include filling a whole
    // grid.
    gridTexts();
    for (auto _ : state) {
        auto table = std::make_unique<Table>();
        fill(*table);
        // Constructing and filling the table are timed; destroying it, with all its cells, is not.
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}

// The table is filled and shown once, outside the loop, so only the rendering is timed.
template<typename Table, typename Fill> void measureRepaint(benchmark::State &state, Fill fill)
{
    Table table;
    fill(table);
    table.resize(screen);
    table.show();
    // Halfway down, so the rows painted come from the middle of the data.
    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum() / 2);
    QImage image(screen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        table.render(&painter);
    }
}

void BM_FillPlainTable(benchmark::State &state)
{
    measureFill<QTableWidget>(state, fillPlainTable);
}

void BM_FillFormatGrid(benchmark::State &state)
{
    measureFill<TTEZFormatStringGrid>(state, fillGrid);
}

void BM_RepaintPlainTable(benchmark::State &state)
{
    measureRepaint<QTableWidget>(state, fillPlainTable);
}

void BM_RepaintFormatGrid(benchmark::State &state)
{
    measureRepaint<TTEZFormatStringGrid>(state, fillGrid);
}

// Repeated, and compared by their medians, because the machine may be busy with other work.
BENCHMARK(BM_FillPlainTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_FillFormatGrid)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_RepaintPlainTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_RepaintFormatGrid)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when QApplication is constructed, so this has to come first. A
    // platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RunFigures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The figures are looked up by the registered benchmark names, so renaming a function means
    // changing these strings too.
    reporter.printRatio("Fill / plain QTableWidget", "BM_FillFormatGrid", "BM_FillPlainTable", 2.0);
    reporter.printRatio(
        "Repaint one screen / plain QTableWidget", "BM_RepaintFormatGrid", "BM_RepaintPlainTable", 2.0);
    benchmark::Shutdown();
    return 0;
}
