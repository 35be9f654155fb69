#pragma once

#include "Dialogs.h"
#include "JournalStatistics.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <optional>

class JournalFilter;
class JournalModel;
class JournalSource;
class JournalStatisticsView;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTableView;
class QTimer;
class TozmTest;
struct JournalReport;

// "Журнал результатов": every result of the results folders in one table, read in the background
// and kept up to date while the window is open, with the statistics of one test, re-grading
// against a test file, CSV export, the PDF report and printing. Its parts: the table and its
// filters here, the statistics in JournalWindowStatistics.cpp, the commands that re-grade, open,
// save and print in JournalWindowCommands.cpp; the records come from a JournalSource.
class JournalWindow : public QMainWindow
{
    Q_OBJECT

public:
    JournalWindow(const QStringList &resultFolders, const QString &testsDir, QWidget *parent = nullptr);
    ~JournalWindow() override;

    JournalModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    const QStringList &resultFolders() const { return m_folders; }
    const QString &testsDir() const { return m_testsDir; }

    // Grades every result of the test's name against it, shows the re-grading columns and says
    // how many differ; the marks stay on the rows that arrive later.
    void regradeAgainst(const ResultRecord &test);

Q_SIGNALS:
    // The results have been graded again against `test` by the teacher's command.
    void regraded(const ResultRecord &test);

private:
    QAction *addCommand(const QString &name, const QString &caption, const QKeySequence &shortcut);
    void createCommands();
    void createWidgets();
    void connectSource();

    void refillTestFilter();
    void showFailures();
    // Esc empties the search field first, and only then closes the window.
    void clearSearchOrClose();
    // Sorts by the column of the current cell; again on the same column, the other way round.
    void sortByCurrentColumn();
    // A table that has rows has a current one, so that Tab into it and Enter reach a result.
    void ensureCurrentRow();
    // Fits the journal's column to its texts, no wider than a column can sensibly be; nothing while
    // the table leaves it out.
    void fitColumn(int sourceColumn);
    // The columns the table shows, in their order.
    QList<int> shownColumns() const;
    void scheduleStatistics();
    // Computes the statistics on a pool thread and shows them when done.
    void refreshStatistics();
    void showComputedStatistics(const std::optional<QByteArray> &test, const TestStatistics &statistics);
    // Computes them at once, for the commands that write them.
    void updateStatistics();
    void updateStatus();
    std::optional<QByteArray> statisticsTest() const;
    // The test the journal was last checked against, when it is the named one.
    std::optional<ResultRecord> regradeTestOf(const QByteArray &testName) const;

    // The result in the result view, then its summary, as the results command shows them.
    void openResult(const QString &filePath);
    void regradeExecute();
    void exportTableExecute();
    void exportStatisticsExecute();
    void savePdfExecute();
    void printExecute();

    JournalReport report() const;
    // The result of the current row, loaded again for print; nothing when there is none or it
    // does not load (the user has been told).
    std::unique_ptr<TozmTest> currentResult();
    void saveResultPdfExecute();
    void printResultExecute();
    Dialogs::FileRequest saveRequest(
        const QString &caption, const QString &filter, const QString &suffix) const;
    void writeFile(const QString &path, const QByteArray &bytes);

    QStringList m_folders;
    QString m_testsDir;
    JournalModel *m_model;
    JournalFilter *m_filter;
    JournalSource *m_source;
    QTimer *m_statisticsTimer;
    // Thousands of damaged files can arrive in a few seconds: their list is shown at most this often.
    QTimer *m_failuresTimer;
    QFutureWatcher<TestStatistics> *m_statisticsWatcher;
    std::optional<QByteArray> m_computingTest;
    bool m_statisticsAgain = false;

    QComboBox *m_testFilter;
    QLineEdit *m_search;
    QTableView *m_table;
    QListWidget *m_failures;
    QLabel *m_failuresLabel;
    JournalStatisticsView *m_statistics;
    QProgressBar *m_progress;
    QLabel *m_status;

    QAction *m_regrade;
    QAction *m_exportTable;
    QAction *m_exportStatistics;
    QAction *m_savePdf;
    QAction *m_print;
    QAction *m_saveResultPdf;
    QAction *m_printResult;

    std::optional<QByteArray> m_statisticsTest;
    TestStatistics m_shownStatistics;
    // The file of the current row, kept over a reset of the table.
    QString m_currentBeforeReset;
    QElapsedTimer m_sinceProgress;
};
