/*
 * Shows the statistics of one test as a short summary beside three tabs: grades, questions and the
 * share of right answers. The constructor builds the widgets once, and showStatistics then refills
 * them all from one TestStatistics. Tables keep their models, which are cleared and filled again,
 * while each chart is replaced by a new one in showSeries. Anything set on a chart itself
 * therefore has to be set after that call.
 */
#include "JournalStatisticsView.h"

#include "JournalTables.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QValueAxis>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Makes an empty chart view that showSeries fills later. The legend hidden here belongs to the
// view's first chart; showSeries hides it again on each new one.
QChartView *makeChartView(QWidget *parent, const QString &name)
{
    auto *view = new QChartView(parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(220);
    view->chart()->legend()->hide();
    return view;
}

// A read-only table of rows over `model`, found by `name` and announced by `accessibleName`.
QTableView *makeTableView(
    QWidget *parent, QStandardItemModel *model, const QString &name, const QString &accessibleName)
{
    // The view does not own the model, so the caller gives the model a parent of its own.
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setAccessibleName(accessibleName);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(false);
    return view;
}

// Puts the series into a fresh chart with a category axis and a value axis from 0 to `top`.
void showSeries(QChartView *view, QAbstractBarSeries *series, const QStringList &categories, qreal top,
    const QString &valueTitle)
{
    // The chart takes over the series and both axes as they are added, so they need no parent
    // here.
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->addSeries(series);
    auto *categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(categories);
    auto *valueAxis = new QValueAxis;
    // A tick count includes both ends: a top of 5 gives 6 ticks, 0 to 5, so the "%d" labels fall
    // on whole numbers.
    valueAxis->setRange(0, top);
    valueAxis->setLabelFormat(u"%d"_s);
    // Whole numbers only: a tick per unit while there are few, otherwise round steps.
    if (top <= 10)
        valueAxis->setTickCount(int(top) + 1);
    else
        valueAxis->applyNiceNumbers();
    valueAxis->setTitleText(valueTitle);
    chart->addAxis(categoryAxis, Qt::AlignBottom);
    chart->addAxis(valueAxis, Qt::AlignLeft);
    // A series can be attached only to axes already in its chart, so this follows addSeries and
    // addAxis.
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
    // The view gives the chart it showed back to its caller.
    const std::unique_ptr<QChart> previous(view->chart());
    // The old chart is held until the function ends, so it is deleted after the view has let go of
    // it.
    view->setChart(chart);
}

} // namespace

JournalStatisticsView::JournalStatisticsView(QWidget *parent) : QWidget(parent)
{
    m_title = new QLabel(this);
    m_title->setObjectName(u"statisticsTitle"_s);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"statisticsSummary"_s);
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"statisticsTabs"_s);
    // The grade chart and its table share one tab; the chart takes the width that the table
    // leaves.
    auto *gradePane = new QWidget(m_tabs);
    m_gradeChart = makeChartView(gradePane, u"gradeChart"_s);
    m_gradeChart->setAccessibleName(u"Гистограмма оценок"_s);
    m_grades = new QStandardItemModel(this);
    m_gradeTable = makeTableView(gradePane, m_grades, u"gradeTable"_s, u"Результатов по оценкам"_s);
    auto *gradeLayout = new QHBoxLayout(gradePane);
    gradeLayout->setContentsMargins(0, 0, 0, 0);
    gradeLayout->addWidget(m_gradeChart, 1);
    gradeLayout->addWidget(m_gradeTable);
    m_questions = new QStandardItemModel(this);
    m_questionTable = makeTableView(m_tabs, m_questions, u"questionTable"_s, u"Статистика по вопросам"_s);
    m_questionTable->setWordWrap(false);
    // One line of text plus 8 pixels per row, which matches the word wrap turned off above.
    m_questionTable->verticalHeader()->setDefaultSectionSize(m_questionTable->fontMetrics().height() + 8);
    m_shareChart = makeChartView(m_tabs, u"shareChart"_s);
    m_shareChart->setAccessibleName(u"Доля верных ответов по вопросам"_s);
    m_tabs->addTab(gradePane, u"&Оценки"_s);
    m_tabs->addTab(m_questionTable, u"&Вопросы"_s);
    m_tabs->addTab(m_shareChart, u"&Доля верных"_s);

    auto *summaryColumn = new QVBoxLayout;
    summaryColumn->addWidget(m_title);
    summaryColumn->addWidget(m_summary);
    summaryColumn->addStretch(1);
    m_title->setMinimumWidth(260);
    m_title->setMaximumWidth(300);
    m_summary->setMaximumWidth(300);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(summaryColumn);
    layout->addWidget(m_tabs, 1);
    // Comes last because it fills the labels, charts and tables made above. The empty title brings
    // up the prompt to choose a test.
    showStatistics({}, {});
}

// An empty title stands for no chosen test. The charts and tables are refilled in that case too,
// so the caller passes empty statistics with it to clear the earlier figures.
void JournalStatisticsView::showStatistics(const QString &title, const TestStatistics &statistics)
{
    if (title.isEmpty()) {
        m_title->setText(u"Статистика"_s);
        m_summary->setText(u"Выберите тест в поле «Тест» или строку таблицы."_s);
    } else {
        m_title->setText(title);
        QStringList lines;
        // The narrow column takes just the first three summary entries, so their order in
        // statisticsSummaryOf decides what appears here.
        for (const auto &[caption, value] : statisticsSummaryOf(statistics).mid(0, 3))
            lines.append(caption + u": "_s + value);
        m_summary->setText(lines.join(u'\n'));
    }
    showGrades(statistics);
    showQuestions(statistics);
}

void JournalStatisticsView::showGrades(const TestStatistics &statistics)
{
    auto *counts = new QBarSet(u"Результатов"_s);
    QStringList grades;
    // Starts at 1 so that the axis has some height when there are no results. The head room added
    // below makes a tallest bar of 4 end at 5, and one of 30 at 35.
    int most = 1;
    for (auto grade = statistics.gradeCounts.cbegin(); grade != statistics.gradeCounts.cend(); ++grade) {
        grades.append(QString::number(grade.key()));
        counts->append(grade.value());
        most = std::max(most, grade.value());
    }
    counts->setColor(QColor(0x3a, 0x6e, 0xa5));
    // Above the bar, in the text colour: inside a short bar a count would be cut or lost.
    counts->setLabelColor(palette().color(QPalette::WindowText));
    auto *series = new QBarSeries;
    series->append(counts);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    // Head room above the tallest bar for its count.
    showSeries(m_gradeChart, series, grades, most + std::max(1, most / 6), u"Результатов"_s);
    // Set after showSeries, since a title given earlier would go away with the replaced chart.
    m_gradeChart->chart()->setTitle(u"Оценки"_s);

    // Clearing the model drops its header labels as well, so they are set again each time.
    m_grades->clear();
    m_grades->setHorizontalHeaderLabels({ u"Оценка"_s, u"Результатов"_s });
    for (auto grade = statistics.gradeCounts.cbegin(); grade != statistics.gradeCounts.cend(); ++grade) {
        auto *count = new QStandardItem(QString::number(grade.value()));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grades->appendRow({ new QStandardItem(QString::number(grade.key())), count });
    }
    m_gradeTable->resizeColumnsToContents();
    // Read after the columns are resized: their total length, the frame on both sides and two
    // characters of slack. The width is fixed, so it is worked out anew whenever the counts
    // change.
    m_gradeTable->setFixedWidth(m_gradeTable->horizontalHeader()->length() + 2 * m_gradeTable->frameWidth()
        + m_gradeTable->fontMetrics().averageCharWidth() * 2);
}

void JournalStatisticsView::showQuestions(const TestStatistics &statistics)
{
    const TableText table = questionTableOf(statistics);
    m_questions->clear();
    m_questions->setHorizontalHeaderLabels(table.header);
    for (const QStringList &row : table.rows) {
        QList<QStandardItem *> items;
        for (const QString &text : row) {
            auto *item = new QStandardItem(text);
            // A tool tip treats text that looks like markup as rich text. Converting it first
            // shows a question containing tags as it was written.
            item->setToolTip(Qt::convertFromPlainText(text));
            items.append(item);
        }
        m_questions->appendRow(items);
    }
    m_questionTable->resizeColumnsToContents();
    // Column 1 takes the width the others leave, so the table needs at least two columns. The mode
    // is set on each call because the columns were cleared and rebuilt above.
    m_questionTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    auto *shares = new QBarSet(u"Верно, %"_s);
    QStringList numbers;
    for (qsizetype index = 0; index < statistics.questions.size(); ++index) {
        // Numbers from 1 are used as categories because they are short and differ from each other;
        // a category axis does not take the same label twice, and question texts might repeat.
        numbers.append(QString::number(index + 1));
        // The share becomes a percentage: 3 right of 4 asked gives 75. A question nobody was asked
        // gives 0.
        shares->append(statistics.questions.at(index).shareRight() * 100.0);
    }
    shares->setColor(QColor(0x4c, 0x9a, 0x52));
    auto *series = new QBarSeries;
    series->append(shares);
    // The top is fixed at 100 rather than at the tallest bar, so charts of different tests can be
    // compared by eye.
    showSeries(m_shareChart, series, numbers, 100, u"Верно, %"_s);
    m_shareChart->chart()->setTitle(u"Доля верных ответов по номеру вопроса"_s);
}
