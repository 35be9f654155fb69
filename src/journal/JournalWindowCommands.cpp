/*
 * Carries out the journal window's commands: opening a result, regrading against a test file,
 * exporting tables, and saving or printing reports. Whatever needs a result's file goes through
 * withResultFile, which keeps a callback and asks the source to fetch the file; the callback then
 * works on a local path. Commands that output statistics call updateStatistics first, so they use
 * figures computed from the current records and selection, not those of a refresh still waiting on
 * its timer. Cancelling a file dialog ends a command without touching anything.
 */
#include "JournalWindow.h"

#include "Cp1251.h"
#include "Dialogs.h"
#include "JournalCsv.h"
#include "JournalModel.h"
#include "JournalReport.h"
#include "ReportOutput.h"
#include "ResultReport.h"
#include "SummaryPrintCommands.h"
#include "UGenOzmel.h"
#include "UViewTest.h"
#include "WholeFileCommit.h"

#include <QComboBox>
#include <QSaveFile>
#include <QTableView>

using namespace Qt::StringLiterals;

void JournalWindow::openResult(const QString &filePath)
{
    withResultFile(filePath,
        [this](const QString &localPath) { viewResultFile(localPath, this, showPrintableTestResults); });
}

void JournalWindow::withResultFile(const QString &recordPath, std::function<void(const QString &)> use)
{
    // One request is remembered at a time: a second call replaces the path and callback of the
    // first. Both are stored before the fetch starts, so a source that answers within the call
    // already finds them.
    m_resultRecord = recordPath;
    m_resultUse = std::move(use);
    m_source->fetchResultFile(recordPath);
}

void JournalWindow::regradeExecute()
{
    const QString path = Dialogs::provider().openFileName(
        this, { u"Сверить с тестом"_s, m_testsDir, u"Тесты (*.ozt)"_s, u"ozt"_s });
    if (path.isEmpty())
        return;
    TozmTest test;
    const TResultCode code = test.LoadFromFile(path);
    if (code != rcOk) {
        Dialogs::error(this, ResultMessages[code].toString());
        return;
    }
    const ResultRecord record = recordOf(test);
    // Names are compared as the raw bytes the records keep; fromCp1251 serves only for display.
    // The test is refused here, before regradeAgainst changes the model.
    if (!m_model->testNames().contains(record.testName)) {
        Dialogs::warning(this, u"В журнале нет результатов теста «%1»."_s.arg(fromCp1251(record.testName)));
        return;
    }
    regradeAgainst(record);
    const int index = m_testFilter->findData(record.testName);
    // findData gives -1 when the filter does not list the test; the current choice then stays.
    if (index >= 0)
        m_testFilter->setCurrentIndex(index);
    // Emitted last, so that receivers find the model regraded and the filter already switched.
    Q_EMIT regraded(record);
}

void JournalWindow::regradeAgainst(const ResultRecord &test)
{
    m_model->regradeAgainst(test);
    m_filter->setRegradingShown(true);
    // The loop includes both ends and relies on the columns between them in JournalModel being
    // exactly those that regrading fills.
    for (int column = JournalModel::MatchColumn; column <= JournalModel::DifferencesColumn; ++column)
        fitColumn(column);
    updateStatus();
    // The statistics of that test now follow its questions and points.
    scheduleStatistics();
}

Dialogs::FileRequest JournalWindow::saveRequest(
    const QString &caption, const QString &filter, const QString &suffix) const
{
    // value(0) gives an empty string when no folder is open, where at(0) would need one to exist.
    return { caption, m_folders.value(0), filter, suffix };
}

void JournalWindow::writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves an earlier file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        showWriteFailure(this, path, file.errorString());
        return;
    }
    // A write that fails now (a full disk) leaves its reason to the commit, which flushes first.
    file.write(bytes);
    if (QString reason; !commitWholeFile(file, &reason))
        showWriteFailure(this, path, reason);
}

void JournalWindow::exportTableExecute()
{
    const QString path = Dialogs::provider().saveFileName(
        this, saveRequest(u"Сохранить таблицу"_s, u"Таблицы CSV (*.csv)"_s, u"csv"_s));
    if (!path.isEmpty())
        writeFile(path, csvOf(tableTextOf(*m_filter, shownColumns())));
}

void JournalWindow::exportStatisticsExecute()
{
    updateStatistics();
    if (!m_statisticsTest) {
        Dialogs::warning(this, u"Выберите тест, статистику которого нужно сохранить."_s);
        return;
    }
    const QString path = Dialogs::provider().saveFileName(
        this, saveRequest(u"Сохранить статистику"_s, u"Таблицы CSV (*.csv)"_s, u"csv"_s));
    if (!path.isEmpty())
        writeFile(path, statisticsCsvOf(fromCp1251(*m_statisticsTest), m_shownStatistics));
}

// Reads m_statisticsTest and m_shownStatistics as they stand, so callers run updateStatistics
// beforehand. The two titles may differ: with no test filter the heading names no test, while the
// statistics can still belong to the test of the current row.
JournalReport JournalWindow::report() const
{
    JournalReport report { u"Журнал результатов"_s, QDateTime::currentDateTime(),
        tableTextOf(*m_filter, shownColumns()), {}, {} };
    if (m_filter->testName())
        report.title += u": тест «%1»"_s.arg(fromCp1251(*m_filter->testName()));
    if (m_statisticsTest) {
        report.statisticsTitle = u"Статистика теста «%1»"_s.arg(fromCp1251(*m_statisticsTest));
        report.statistics = m_shownStatistics;
    }
    return report;
}

void JournalWindow::savePdfExecute()
{
    updateStatistics();
    // The report is built while the arguments are evaluated, before saveReportAsPdf runs, so
    // records that arrive later do not get into the document.
    saveReportAsPdf(this, saveRequest(u"Сохранить отчёт"_s, u"Документы PDF (*.pdf)"_s, u"pdf"_s),
        u"Журнал результатов"_s,
        [report = report()](QPagedPaintDevice &device) { paintJournalReport(device, report); });
}

void JournalWindow::printExecute()
{
    updateStatistics();
    printReport(this, [report = report()](QPagedPaintDevice &device) { paintJournalReport(device, report); });
}

void JournalWindow::withCurrentResult(const std::function<void(const TozmTest &)> &use)
{
    // The table's index belongs to the filter model, whose rows differ from those of m_model once
    // rows are hidden or sorted; it must be mapped before record() is asked for a row.
    const QModelIndex current = m_filter->mapToSource(m_table->currentIndex());
    if (!current.isValid()) {
        Dialogs::warning(this, u"Выберите результат в таблице."_s);
        return;
    }
    // The callback may run after this method has returned, so it holds its own copy of `use`. The
    // loaded result lives only as long as the callback, so `use` must not keep a reference to it.
    withResultFile(m_model->record(current.row()).filePath, [this, use](const QString &localPath) {
        TozmTest result;
        if (loadForViewing(result, localPath, this))
            use(result);
    });
}

void JournalWindow::saveResultPdfExecute()
{
    withCurrentResult([this](const TozmTest &result) {
        saveReportAsPdf(this, saveRequest(u"Сохранить результат"_s, u"Документы PDF (*.pdf)"_s, u"pdf"_s),
            u"Результаты тестирования"_s,
            [&result](QPagedPaintDevice &device) { paintResultReport(device, result); });
    });
}

void JournalWindow::printResultExecute()
{
    withCurrentResult([this](const TozmTest &result) {
        printReport(this, [&result](QPagedPaintDevice &device) { paintResultReport(device, result); });
    });
}
