#pragma once

#include "Dialogs.h"
#include "JournalStatistics.h"
#include "SchoolSource.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class JournalFilter;
class JournalModel;
class JournalSource;
class JournalStatisticsView;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTableView;
class QTimer;
class TozmTest;
struct JournalReport;

// "Журнал результатов": every result of the results folders, or those of the school server that
// its filters select, in one table, read in the background and kept up to date while the window is open, with
// the statistics of one test, re-grading against a test file, CSV export, the PDF report and printing. Its
// parts: the table and its filters here, the statistics in JournalWindowStatistics.cpp, the commands that
// re-grade, open, save and print in JournalWindowCommands.cpp, the school server's results and their filters
// in JournalWindowSchool.cpp; the records come from a JournalSource.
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

    // Shows the results of the school server that the filters select, or again those of the folders.
    void openSchoolServer(const SchoolServerSettings &settings);
    void openFolders();
    bool showsSchoolServer() const { return !m_schoolFilters->isHidden(); }

Q_SIGNALS:
    // The results have been graded again against `test` by the teacher's command.
    void regraded(const ResultRecord &test);

private:
    QAction *addCommand(const QString &name, const QString &caption, const QKeySequence &shortcut);
    void createCommands();
    void createWidgets();
    void connectSource();
    // Takes the records from `source` from now on, in place of the ones shown.
    void useSource(JournalSource *source);
    QWidget *createSchoolFilters(QWidget *parent);
    SchoolJournalQuery schoolQuery() const;
    // Reads the server again with the filters as they are now.
    void applySchoolFilters();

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
    // Gives `use` the file of a record's result once the source has it; a failure is told to the
    // user. A newer request replaces one still waiting.
    void withResultFile(const QString &recordPath, std::function<void(const QString &)> use);
    // The same for the current row's result, loaded for print; nothing when there is no current row
    // or it does not load (the user has been told).
    void withCurrentResult(const std::function<void(const TozmTest &)> &use);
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

    SchoolServerSettings m_schoolServer;
    // Why the source stopped reading, until it reads again.
    QString m_sourceFailure;

    QComboBox *m_testFilter;
    QLineEdit *m_search;
    QTableView *m_table;
    QListWidget *m_failures;
    QLabel *m_failuresLabel;
    JournalStatisticsView *m_statistics;
    QProgressBar *m_progress;
    QLabel *m_status;
    QWidget *m_schoolFilters;
    QLineEdit *m_schoolTest;
    QLineEdit *m_schoolStudent;
    QLineEdit *m_schoolComputer;
    QDateEdit *m_schoolFrom;
    QDateEdit *m_schoolUntil;

    QAction *m_regrade;
    QAction *m_exportTable;
    QAction *m_exportStatistics;
    QAction *m_savePdf;
    QAction *m_print;
    QAction *m_saveResultPdf;
    QAction *m_printResult;
    QAction *m_openSchool;
    QAction *m_openFolders;

    std::optional<QByteArray> m_statisticsTest;
    TestStatistics m_shownStatistics;
    QString m_resultRecord;
    std::function<void(const QString &)> m_resultUse;
    // The file of the current row, kept over a reset of the table.
    QString m_currentBeforeReset;
    QElapsedTimer m_sinceProgress;
};
