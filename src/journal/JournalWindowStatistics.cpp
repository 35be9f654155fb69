/*
 * Chooses the test whose statistics are shown and computes them, on a worker thread for ordinary
 * refreshes and directly in updateStatistics when a command needs them at once. Both ways publish
 * through showComputedStatistics, which keeps the test and its figures together for the exports
 * and reports.
 */
#include "JournalWindow.h"

#include "Cp1251.h"
#include "JournalModel.h"
#include "JournalSource.h"
#include "JournalStatisticsView.h"

#include <QTableView>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// Statistics are recomputed at most this often, and less often while records are being read.
constexpr int StatisticsDelayMs = 250;
constexpr int StatisticsWhileReadingMs = 1000;

} // namespace

void JournalWindow::scheduleStatistics()
{
    // A running timer is not restarted, so a steady stream of records cannot keep putting the
    // refresh off.
    if (!m_statisticsTimer->isActive())
        m_statisticsTimer->start(m_source->isReading() ? StatisticsWhileReadingMs : StatisticsDelayMs);
}

void JournalWindow::refreshStatistics()
{
    if (m_statisticsWatcher->isRunning()) {
        // The running computation took its records when it started and cannot reflect this
        // request, so the request is noted for another pass.
        m_statisticsAgain = true;
        return;
    }
    m_computingTest = statisticsTest();
    if (!m_computingTest) {
        showComputedStatistics(std::nullopt, {});
        return;
    }
    // The task captures its records and test by value and not `this`, as it runs outside the
    // window's thread.
    m_statisticsWatcher->setFuture(QtConcurrent::run(
        [records = m_model->recordsOfTest(*m_computingTest), test = regradeTestOf(*m_computingTest)] {
            return computeStatistics(records, test);
        }));
}

void JournalWindow::showComputedStatistics(
    const std::optional<QByteArray> &test, const TestStatistics &statistics)
{
    m_statisticsTest = test;
    m_shownStatistics = statistics;
    m_statistics->showStatistics(
        test ? u"Статистика теста «%1»"_s.arg(fromCp1251(*test)) : QString(), m_shownStatistics);
}

// The test filter wins over the current row, and a journal holding a single test needs neither.
// With several tests and no choice there is nothing to show.
std::optional<QByteArray> JournalWindow::statisticsTest() const
{
    if (m_filter->testName())
        return m_filter->testName();
    const QModelIndex current = m_filter->mapToSource(m_table->currentIndex());
    if (current.isValid())
        return m_model->record(current.row()).testName;
    const QList<QByteArray> names = m_model->testNames();
    if (names.size() == 1)
        return names.first();
    return std::nullopt;
}

std::optional<ResultRecord> JournalWindow::regradeTestOf(const QByteArray &testName) const
{
    const std::optional<ResultRecord> &test = m_model->regradeTest();
    return test && test->testName == testName ? test : std::nullopt;
}

void JournalWindow::updateStatistics()
{
    const std::optional<QByteArray> test = statisticsTest();
    showComputedStatistics(test,
        test ? computeStatistics(m_model->recordsOfTest(*test), regradeTestOf(*test)) : TestStatistics());
}
