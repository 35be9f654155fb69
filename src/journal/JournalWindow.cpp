#include "JournalWindow.h"

#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "JournalCsv.h"
#include "JournalModel.h"
#include "JournalReport.h"
#include "JournalStatisticsView.h"
#include "ReportOutput.h"
#include "ResultReport.h"
#include "ResultsReader.h"
#include "ScreenFit.h"
#include "SummaryPrintCommands.h"
#include "UGenOzmel.h"
#include "UViewTest.h"
#include "WholeFileCommit.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QSaveFile>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// Statistics are recomputed at most this often, and less often while a folder is being read.
constexpr int StatisticsDelayMs = 250;
constexpr int StatisticsWhileReadingMs = 1000;
constexpr int FailuresDelayMs = 200;
constexpr int ProgressEveryMs = 200;
// Column widths are taken from this many rows: measuring thousands would hold the window up.
constexpr int RowsMeasuredForWidths = 100;
// Watching a file costs the system a call: thousands of them go a batch per pass of the event loop.
constexpr qsizetype WatchedPerPass = 400;
// Column widths on screen: a longer text is elided, whole in its tool tip.
constexpr int MostColumnWidth = 240;
constexpr int MostDifferencesWidth = 480;

} // namespace

JournalWindow::JournalWindow(const QStringList &resultFolders, const QString &testsDir, QWidget *parent)
    : QMainWindow(parent),
      m_folders(resultFolders),
      m_testsDir(testsDir),
      m_model(new JournalModel(this)),
      m_filter(new JournalFilter(this)),
      m_loader(new ResultsLoader(resultFolders, this)),
      m_watcher(new QFileSystemWatcher(this)),
      m_statisticsTimer(new QTimer(this)),
      m_failuresTimer(new QTimer(this)),
      m_statisticsWatcher(new QFutureWatcher<TestStatistics>(this))
{
    setObjectName(u"FJournal"_s);
    setWindowTitle(u"Журнал результатов"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(760, 480);
    fitToScreen(*this, QSize(1200, 820));
    m_filter->setSourceModel(m_model);
    createCommands();
    createWidgets();
    connectLoader();

    m_failuresTimer->setSingleShot(true);
    m_failuresTimer->setInterval(FailuresDelayMs);
    connect(m_failuresTimer, &QTimer::timeout, this, [this] {
        guarded(this, [this] {
            showFailures();
            watchFailures();
        });
    });
    m_statisticsTimer->setSingleShot(true);
    m_statisticsTimer->setInterval(StatisticsDelayMs);
    connect(m_statisticsTimer, &QTimer::timeout, this,
        [this] { guarded(this, [this] { refreshStatistics(); }); });
    connectGuarded(m_statisticsWatcher, &QFutureWatcher<TestStatistics>::finished, this, [this] {
        showComputedStatistics(m_computingTest, m_statisticsWatcher->result());
        if (std::exchange(m_statisticsAgain, false))
            refreshStatistics();
    });

    watchFolders();
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        guarded(this, [this] {
            watchFolders();
            m_loader->requestScan();
            updateStatus();
        });
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this,
        [this] { guarded(this, [this] { m_loader->requestScan(); }); });
    m_loader->requestScan();
    updateStatus();
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::watchFolders()
{
    // A folder that does not exist yet (the recovery folder, until a result needs it) is waited
    // for in the nearest folder above it that does.
    QStringList wanted;
    for (const QString &folder : std::as_const(m_folders)) {
        QDir dir(folder);
        while (!dir.exists() && dir.cdUp()) { }
        if (dir.exists())
            wanted.append(dir.absolutePath());
    }
    const QStringList watched = m_watcher->directories();
    for (const QString &path : watched) {
        if (!wanted.contains(path))
            m_watcher->removePath(path);
    }
    for (const QString &path : std::as_const(wanted)) {
        if (!watched.contains(path))
            m_watcher->addPath(path);
    }
}

void JournalWindow::watchFailures()
{
    // A file copied into the folder appears before its bytes are written, and the folder does not
    // change again when they arrive: a file that did not load is watched until it does.
    QSet<QString> failed;
    for (const JournalModel::Failure &failure : m_model->failures())
        failed.insert(failure.filePath);
    const QStringList watchedList = m_watcher->files();
    const QSet<QString> watched(watchedList.cbegin(), watchedList.cend());
    QStringList gone;
    for (const QString &path : watched) {
        if (!failed.contains(path))
            gone.append(path);
    }
    QStringList added;
    for (const QString &path : std::as_const(failed)) {
        if (!watched.contains(path))
            added.append(path);
    }
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    if (added.size() > WatchedPerPass) {
        added.resize(WatchedPerPass);
        QTimer::singleShot(0, this, [this] { guarded(this, [this] { watchFailures(); }); });
    }
    if (!added.isEmpty())
        m_watcher->addPaths(added);
}

QAction *JournalWindow::addCommand(const QString &name, const QString &caption, const QKeySequence &shortcut)
{
    auto *command = new QAction(caption, this);
    command->setObjectName(name);
    command->setShortcut(shortcut);
    return command;
}

void JournalWindow::createCommands()
{
    m_regrade = addCommand(u"regradeAction"_s, u"&Сверить с тестом..."_s, QKeySequence(Qt::CTRL | Qt::Key_R));
    m_regrade->setStatusTip(u"Пересчитать результаты по баллам файла теста и отметить отличия от него"_s);
    connectGuarded(m_regrade, &QAction::triggered, this, [this](bool) { regradeExecute(); });
    m_exportTable = addCommand(u"exportTableAction"_s, u"Сохранить &таблицу в CSV..."_s, QKeySequence::Save);
    m_exportTable->setStatusTip(u"Записать строки таблицы, как они показаны, в файл CSV"_s);
    connectGuarded(m_exportTable, &QAction::triggered, this, [this](bool) { exportTableExecute(); });
    m_exportStatistics = addCommand(u"exportStatisticsAction"_s, u"Сохранить стат&истику в CSV..."_s, {});
    m_exportStatistics->setStatusTip(u"Записать статистику показанного теста в файл CSV"_s);
    connectGuarded(
        m_exportStatistics, &QAction::triggered, this, [this](bool) { exportStatisticsExecute(); });
    m_savePdf = addCommand(u"savePdfAction"_s, u"Сохранить &отчёт в PDF..."_s, {});
    m_savePdf->setStatusTip(u"Записать таблицу и статистику в документ PDF"_s);
    connectGuarded(m_savePdf, &QAction::triggered, this, [this](bool) { savePdfExecute(); });
    m_print = addCommand(u"printAction"_s, u"&Печать..."_s, QKeySequence::Print);
    m_print->setStatusTip(u"Напечатать таблицу и статистику"_s);
    connectGuarded(m_print, &QAction::triggered, this, [this](bool) { printExecute(); });
    m_saveResultPdf = addCommand(u"saveResultPdfAction"_s, u"Сохранить &результат в PDF..."_s, {});
    m_saveResultPdf->setStatusTip(u"Записать выбранный результат по вопросам в документ PDF"_s);
    connectGuarded(m_saveResultPdf, &QAction::triggered, this, [this](bool) { saveResultPdfExecute(); });
    m_printResult = addCommand(u"printResultAction"_s, u"Напечатать р&езультат..."_s,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    m_printResult->setStatusTip(u"Напечатать выбранный результат: итоги и ответы на все вопросы"_s);
    connectGuarded(m_printResult, &QAction::triggered, this, [this](bool) { printResultExecute(); });
    auto *sortCommand = addCommand(
        u"sortAction"_s, u"&Упорядочить по столбцу"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    sortCommand->setStatusTip(
        u"Упорядочить строки по столбцу текущей ячейки; ещё раз — в обратном порядке"_s);
    connectGuarded(sortCommand, &QAction::triggered, this, [this](bool) { sortByCurrentColumn(); });
    auto *closeCommand = addCommand(u"Ac_Close"_s, u"&Закрыть"_s, QKeySequence(Qt::Key_Escape));
    closeCommand->setStatusTip(u"Закрыть журнал; Esc сначала очищает поле «Найти»"_s);
    connectGuarded(closeCommand, &QAction::triggered, this, [this](bool) { clearSearchOrClose(); });

    QMenu *journalMenu = menuBar()->addMenu(u"&Журнал"_s);
    journalMenu->addAction(m_regrade);
    journalMenu->addSeparator();
    journalMenu->addAction(m_exportTable);
    journalMenu->addAction(m_exportStatistics);
    journalMenu->addAction(m_savePdf);
    journalMenu->addAction(m_print);
    journalMenu->addSeparator();
    journalMenu->addAction(m_saveResultPdf);
    journalMenu->addAction(m_printResult);
    journalMenu->addSeparator();
    journalMenu->addAction(sortCommand);
    journalMenu->addSeparator();
    journalMenu->addAction(closeCommand);
}

void JournalWindow::createWidgets()
{
    auto *central = new QWidget(this);
    auto *testLabel = new QLabel(u"&Тест:"_s, central);
    m_testFilter = new QComboBox(central);
    m_testFilter->setObjectName(u"testFilter"_s);
    m_testFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_testFilter->setMinimumContentsLength(20);
    testLabel->setBuddy(m_testFilter);
    auto *searchLabel = new QLabel(u"&Найти:"_s, central);
    m_search = new QLineEdit(central);
    m_search->setObjectName(u"search"_s);
    m_search->setPlaceholderText(u"тестируемый, тест или файл"_s);
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(testLabel);
    filterRow->addWidget(m_testFilter);
    filterRow->addSpacing(12);
    filterRow->addWidget(searchLabel);
    filterRow->addWidget(m_search, 1);

    m_table = new QTableView(central);
    m_table->setObjectName(u"journalTable"_s);
    m_table->setAccessibleName(u"Результаты"_s);
    m_table->setModel(m_filter);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(JournalModel::StudentColumn, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setResizeContentsPrecision(RowsMeasuredForWidths);
    for (int column = JournalModel::MatchColumn; column <= JournalModel::DifferencesColumn; ++column)
        m_table->setColumnHidden(column, true);

    m_failuresLabel = new QLabel(u"Не &удалось прочитать:"_s, central);
    m_failures = new QListWidget(central);
    m_failures->setObjectName(u"failures"_s);
    m_failures->setAccessibleName(u"Файлы, которые не удалось прочитать"_s);
    m_failures->setMaximumHeight(m_failures->fontMetrics().height() * 4);
    // Each line is one line of text: thousands of them are laid out without measuring each.
    m_failures->setUniformItemSizes(true);
    m_failuresLabel->setBuddy(m_failures);
    m_failuresLabel->hide();
    m_failures->hide();

    auto *tablePane = new QWidget(central);
    auto *tableLayout = new QVBoxLayout(tablePane);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->addWidget(m_table, 1);
    tableLayout->addWidget(m_failuresLabel);
    tableLayout->addWidget(m_failures);

    m_statistics = new JournalStatisticsView(central);
    m_statistics->setObjectName(u"statistics"_s);
    auto *splitter = new QSplitter(Qt::Vertical, central);
    splitter->addWidget(tablePane);
    splitter->addWidget(m_statistics);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({ 420, 300 });
    splitter->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(central);
    layout->addLayout(filterRow);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"progress"_s);
    m_progress->setMaximumWidth(220);
    m_progress->setFormat(u"%v из %m"_s);
    m_status = new QLabel(this);
    m_status->setObjectName(u"status"_s);
    m_status->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_status, 1);
    statusBar()->addPermanentWidget(m_progress);

    setTabOrder(m_testFilter, m_search);
    setTabOrder(m_search, m_table);
    setTabOrder(m_table, m_failures);
    setTabOrder(m_failures, m_statistics);

    refillTestFilter();
    connectGuarded(m_testFilter, &QComboBox::currentIndexChanged, this, [this](int) {
        const QVariant test = m_testFilter->currentData();
        m_filter->setTestName(test.isValid() ? std::optional(test.toByteArray()) : std::nullopt);
        ensureCurrentRow();
        scheduleStatistics();
        updateStatus();
    });
    connectGuarded(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setText(text);
        ensureCurrentRow();
        updateStatus();
    });
    // Scattered removals come as a reset of the table: the current row stays.
    connect(m_filter, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = m_filter->mapToSource(m_table->currentIndex());
        m_currentBeforeReset = current.isValid() ? m_model->record(current.row()).filePath : QString();
    });
    connect(m_filter, &QAbstractItemModel::modelReset, this, [this] {
        const int row = m_model->rowOf(m_currentBeforeReset);
        if (row >= 0)
            m_table->setCurrentIndex(m_filter->mapFromSource(m_model->index(row, 0)));
        ensureCurrentRow();
    });
    connectGuarded(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &, const QModelIndex &) { scheduleStatistics(); });
    connectGuarded(m_table, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        const QModelIndex source = m_filter->mapToSource(index);
        if (source.isValid())
            openResult(m_model->record(source.row()).filePath);
    });
}

void JournalWindow::connectLoader()
{
    connectGuarded(m_loader, &ResultsLoader::recordsRead, this, [this](const QList<ResultRecord> &records) {
        const bool first = m_model->rowCount() == 0;
        m_model->addRecords(records);
        if (first && m_model->rowCount() > 0) {
            for (int column = 0; column < JournalModel::ColumnCount; ++column)
                fitColumn(column);
            // Statistics at once for the test of the first row.
            ensureCurrentRow();
        }
        scheduleStatistics();
        updateStatus();
    });
    connectGuarded(m_loader, &ResultsLoader::filesRemoved, this, [this](const QStringList &paths) {
        m_model->removeFiles(paths);
        scheduleStatistics();
        updateStatus();
    });
    connectGuarded(m_loader, &ResultsLoader::progress, this, [this](int done, int total) {
        // A progress bar repaints at once on every change of its text: a few times a second is enough.
        if (done < total && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < ProgressEveryMs)
            return;
        m_sinceProgress.start();
        m_progress->setRange(0, std::max(total, 1));
        m_progress->setValue(total > 0 ? done : 1);
        updateStatus();
    });
    connectGuarded(m_loader, &ResultsLoader::scanFinished, this, [this] { updateStatus(); });
    connectGuarded(m_model, &JournalModel::failuresChanged, this, [this] {
        if (!m_failuresTimer->isActive())
            m_failuresTimer->start();
    });
    connectGuarded(m_model, &JournalModel::testNamesChanged, this, [this] { refillTestFilter(); });
}

void JournalWindow::refillTestFilter()
{
    const QVariant current = m_testFilter->currentData();
    const QSignalBlocker blocker(m_testFilter);
    m_testFilter->clear();
    m_testFilter->addItem(u"Все тесты"_s);
    for (const QByteArray &name : m_model->testNames())
        m_testFilter->addItem(fromCp1251(name), name);
    const int index = current.isValid() ? m_testFilter->findData(current) : 0;
    m_testFilter->setCurrentIndex(std::max(index, 0));
    if (index < 0)
        m_filter->setTestName(std::nullopt);
}

void JournalWindow::showFailures()
{
    QStringList texts;
    texts.reserve(m_model->failures().size());
    for (const JournalModel::Failure &failure : m_model->failures())
        texts.append(QDir::toNativeSeparators(failure.filePath) + u": "_s + failure.message);
    m_failures->clear();
    // All at once: item by item, thousands of files would hold the window up.
    m_failures->insertItems(0, texts);
    {
        // The items are new and not yet drawn: their tool tips need not be announced one by one.
        const QSignalBlocker blocker(m_failures->model());
        for (int row = 0; row < m_failures->count(); ++row)
            m_failures->item(row)->setToolTip(Qt::convertFromPlainText(texts.at(row)));
    }
    const bool any = m_failures->count() > 0;
    m_failuresLabel->setText(u"Не &удалось прочитать файлов: %1"_s.arg(m_failures->count()));
    m_failuresLabel->setVisible(any);
    m_failures->setVisible(any);
}

void JournalWindow::clearSearchOrClose()
{
    if (m_search->text().isEmpty())
        close();
    else
        m_search->clear();
}

void JournalWindow::sortByCurrentColumn()
{
    const int column
        = m_table->currentIndex().isValid() ? m_table->currentIndex().column() : JournalModel::StudentColumn;
    const QHeaderView *header = m_table->horizontalHeader();
    const bool reverse
        = header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder;
    m_table->sortByColumn(column, reverse ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_table->scrollTo(m_table->currentIndex());
}

void JournalWindow::ensureCurrentRow()
{
    if (!m_table->currentIndex().isValid() && m_filter->rowCount() > 0)
        m_table->setCurrentIndex(m_filter->index(0, JournalModel::StudentColumn));
}

void JournalWindow::fitColumn(int column)
{
    m_table->resizeColumnToContents(column);
    const int most = column == JournalModel::DifferencesColumn ? MostDifferencesWidth : MostColumnWidth;
    m_table->setColumnWidth(column, std::min(m_table->columnWidth(column), most));
}

QList<int> JournalWindow::shownColumns() const
{
    QList<int> columns;
    const QHeaderView *header = m_table->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            columns.append(column);
    }
    return columns;
}

void JournalWindow::scheduleStatistics()
{
    if (!m_statisticsTimer->isActive())
        m_statisticsTimer->start(m_loader->isScanning() ? StatisticsWhileReadingMs : StatisticsDelayMs);
}

void JournalWindow::refreshStatistics()
{
    if (m_statisticsWatcher->isRunning()) {
        m_statisticsAgain = true;
        return;
    }
    m_computingTest = statisticsTest();
    if (!m_computingTest) {
        showComputedStatistics(std::nullopt, {});
        return;
    }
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

void JournalWindow::updateStatus()
{
    QString text = u"Показано результатов: %1 из %2"_s.arg(m_filter->rowCount()).arg(m_model->rowCount());
    if (m_loader->isScanning())
        text += u". Идёт чтение папки результатов..."_s;
    if (const std::optional<ResultRecord> &test = m_model->regradeTest()) {
        const JournalModel::RegradeTally tally = m_model->regradeTally();
        text += u". Сверено с тестом «%1»: %2, не совпадают с тестом: %3"_s.arg(fromCp1251(test->testName))
                    .arg(tally.graded)
                    .arg(tally.differing);
    }
    m_status->setText(text);
    m_progress->setVisible(m_loader->isScanning());
}

void JournalWindow::openResult(const QString &filePath)
{
    viewResultFile(filePath, this, showPrintableTestResults);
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
    if (!m_model->testNames().contains(record.testName)) {
        Dialogs::warning(this, u"В журнале нет результатов теста «%1»."_s.arg(fromCp1251(record.testName)));
        return;
    }
    regradeAgainst(record);
    const int index = m_testFilter->findData(record.testName);
    if (index >= 0)
        m_testFilter->setCurrentIndex(index);
    Q_EMIT regraded(record);
}

void JournalWindow::regradeAgainst(const ResultRecord &test)
{
    m_model->regradeAgainst(test);
    for (int column = JournalModel::MatchColumn; column <= JournalModel::DifferencesColumn; ++column) {
        m_table->setColumnHidden(column, false);
        fitColumn(column);
    }
    updateStatus();
    // The statistics of that test now follow its questions and points.
    scheduleStatistics();
}

Dialogs::FileRequest JournalWindow::saveRequest(
    const QString &caption, const QString &filter, const QString &suffix) const
{
    return { caption, m_folders.value(0), filter, suffix };
}

void JournalWindow::writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !commitWholeFile(file))
        showWriteFailure(this, path);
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
    saveReportAsPdf(this, saveRequest(u"Сохранить отчёт"_s, u"Документы PDF (*.pdf)"_s, u"pdf"_s),
        u"Журнал результатов"_s,
        [report = report()](QPagedPaintDevice &device) { paintJournalReport(device, report); });
}

void JournalWindow::printExecute()
{
    updateStatistics();
    printReport(this, [report = report()](QPagedPaintDevice &device) { paintJournalReport(device, report); });
}

std::unique_ptr<TozmTest> JournalWindow::currentResult()
{
    const QModelIndex current = m_filter->mapToSource(m_table->currentIndex());
    if (!current.isValid()) {
        Dialogs::warning(this, u"Выберите результат в таблице."_s);
        return nullptr;
    }
    auto result = std::make_unique<TozmTest>();
    if (!loadForViewing(*result, m_model->record(current.row()).filePath, this))
        return nullptr;
    return result;
}

void JournalWindow::saveResultPdfExecute()
{
    if (const std::unique_ptr<TozmTest> result = currentResult()) {
        saveReportAsPdf(this, saveRequest(u"Сохранить результат"_s, u"Документы PDF (*.pdf)"_s, u"pdf"_s),
            u"Результаты тестирования"_s,
            [&result](QPagedPaintDevice &device) { paintResultReport(device, *result); });
    }
}

void JournalWindow::printResultExecute()
{
    if (const std::unique_ptr<TozmTest> result = currentResult())
        printReport(this, [&result](QPagedPaintDevice &device) { paintResultReport(device, *result); });
}
