#pragma once

#include "JournalStatistics.h"

#include <QWidget>

class QChartView;
class QLabel;
class QStandardItemModel;
class QTabWidget;
class QTableView;

// The statistics of one test: the summary, the grade histogram, the per-question table and the
// share of right answers per question as a chart.
class JournalStatisticsView : public QWidget
{
    Q_OBJECT

public:
    explicit JournalStatisticsView(QWidget *parent = nullptr);

    // An empty title: no test to show.
    void showStatistics(const QString &title, const TestStatistics &statistics);

    QTableView *questionTable() const { return m_questionTable; }
    // The counts of the histogram as a table beside it, which a screen reader reads.
    QTableView *gradeTable() const { return m_gradeTable; }

private:
    void showGrades(const TestStatistics &statistics);
    void showQuestions(const TestStatistics &statistics);

    QLabel *m_title;
    QLabel *m_summary;
    QTabWidget *m_tabs;
    QChartView *m_gradeChart;
    QTableView *m_gradeTable;
    QStandardItemModel *m_grades;
    QTableView *m_questionTable;
    QStandardItemModel *m_questions;
    QChartView *m_shareChart;
};
