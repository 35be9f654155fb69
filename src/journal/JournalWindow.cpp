/*
 * Shows result records in a filtered and sorted table, with the unreadable files, the statistics
 * of a test and a status line around it. Records come in batches from a source, go into the model
 * and reach the table through the filter; a batch also schedules the statistics and rewrites the
 * status. Bursts are held back by single-shot timers, and the statistics come back through a
 * future watcher. The current row matters beyond the selection, since a change of it schedules the
 * statistics anew. Widgets and connections must exist before the source starts.
 */
#include "JournalWindow.h"

#include "CommandGuard.h"
#include "Cp1251.h"
#include "FolderSource.h"
#include "JournalModel.h"
#include "JournalStatisticsView.h"
#include "ScreenFit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int FailuresDelayMs = 200;
constexpr int ProgressEveryMs = 200;
// Column widths are taken from this many rows: measuring thousands would hold the window up.
constexpr int RowsMeasuredForWidths = 100;
// Column widths on screen: a longer text is elided, whole in its tool tip.
constexpr int MostColumnWidth = 240;
constexpr int MostDifferencesWidth = 480;

} // namespace

// The order of the calls matters: the filter gets its model before the table is built on it, the
// handlers of connectSource() use widgets made by createWidgets(), and the source starts last,
// when all its signals have a receiver.
JournalWindow::JournalWindow(const QStringList &resultFolders, const QString &testsDir, QWidget *parent)
    : QMainWindow(parent),
      m_folders(resultFolders),
      m_testsDir(testsDir),
      m_model(new JournalModel(this)),
      m_filter(new JournalFilter(this)),
      m_source(new FolderSource(resultFolders, this)),
      m_statisticsTimer(new QTimer(this)),
      m_failuresTimer(new QTimer(this)),
      m_statisticsWatcher(new QFutureWatcher<TestStatistics>(this))
{
    setObjectName(u"FJournal"_s);
    setWindowTitle(u"Журнал результатов"_s);
    // The window deletes itself when closed, so it must be created with new, and a pointer to it
    // kept elsewhere is no longer valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(760, 480);
    fitToScreen(*this, QSize(1200, 820));
    m_filter->setSourceModel(m_model);
    createCommands();
    createWidgets();
    connectSource();

    connectGuarded(m_model, &JournalModel::failuresChanged, this, [this] {
        // A running timer is left alone, not restarted: failures at 0, 50 and 150 ms are shown
        // together at about 200 ms, and a steady stream of them cannot put the list off for ever.
        if (!m_failuresTimer->isActive())
            m_failuresTimer->start();
    });
    connectGuarded(m_model, &JournalModel::testNamesChanged, this, [this] { refillTestFilter(); });
    m_failuresTimer->setSingleShot(true);
    m_failuresTimer->setInterval(FailuresDelayMs);
    connect(m_failuresTimer, &QTimer::timeout, this, [this] { guarded(this, [this] { showFailures(); }); });
    m_statisticsTimer->setSingleShot(true);
    connect(m_statisticsTimer, &QTimer::timeout, this,
        [this] { guarded(this, [this] { refreshStatistics(); }); });
    // The result belongs to the test named in m_computingTest, which therefore has to stay
    // unchanged while the computation runs. The flag is cleared before refreshStatistics() is
    // called, so that a request made during the next run can set it again.
    connectGuarded(m_statisticsWatcher, &QFutureWatcher<TestStatistics>::finished, this, [this] {
        showComputedStatistics(m_computingTest, m_statisticsWatcher->result());
        if (std::exchange(m_statisticsAgain, false))
            refreshStatistics();
    });

    m_source->start();
    updateStatus();
}

JournalWindow::~JournalWindow() = default;

// The window owns the command but does not yet carry it: a shortcut works only once the action has
// been added to a widget, which the menu part of createCommands() does. An empty key sequence
// means no shortcut.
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
    m_openSchool = addCommand(
        u"schoolServerAction"_s, u"&Школьный сервер"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    m_openSchool->setStatusTip(u"Показать результаты школьного сервера, выбранные фильтрами"_s);
    // The settings are read when the command is triggered, not when the window opens, so the
    // values of that moment count.
    connectGuarded(m_openSchool, &QAction::triggered, this,
        [this](bool) { openSchoolServer(SchoolServerSettings::read()); });
    m_openFolders = addCommand(
        u"foldersAction"_s, u"Пап&ка результатов"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    m_openFolders->setStatusTip(u"Показать результаты из папки результатов этого компьютера"_s);
    // The constructor starts with a FolderSource, so at first there is nothing to go back to.
    m_openFolders->setEnabled(false);
    connectGuarded(m_openFolders, &QAction::triggered, this, [this](bool) { openFolders(); });
    auto *closeCommand = addCommand(u"Ac_Close"_s, u"&Закрыть"_s, QKeySequence(Qt::Key_Escape));
    closeCommand->setStatusTip(u"Закрыть журнал; Esc сначала очищает поле «Найти»"_s);
    connectGuarded(closeCommand, &QAction::triggered, this, [this](bool) { clearSearchOrClose(); });

    QMenu *journalMenu = menuBar()->addMenu(u"&Журнал"_s);
    journalMenu->addAction(m_openSchool);
    journalMenu->addAction(m_openFolders);
    journalMenu->addSeparator();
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

// Builds all the widgets first and connects their signals at the end. The handlers reach for the
// status label, the progress bar and the statistics, so a connection made earlier could run one
// while those pointers are still unset, for example during the first sorting.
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
    // Turning sorting on sorts at once by whatever the header indicates, so the starting order is
    // set after it.
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(JournalModel::StudentColumn, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->verticalHeader()->hide();
    // Every row is one line of text high plus 8 pixels. That is enough because wrapping is off and
    // long texts are elided.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setResizeContentsPrecision(RowsMeasuredForWidths);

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

    m_schoolFilters = createSchoolFilters(central);
    // More than looks: showsSchoolServer() reads this very flag, so hiding the filters says that
    // the folders are shown. It asks isHidden(), which is right even before the window itself is
    // on screen.
    m_schoolFilters->hide();
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(m_schoolFilters);
    layout->addLayout(filterRow);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"progress"_s);
    m_progress->setMaximumWidth(220);
    m_progress->setFormat(u"%v из %m"_s);
    m_status = new QLabel(this);
    m_status->setObjectName(u"status"_s);
    // The text contains test names and messages of the source. Left to detect the format itself,
    // the label could take a piece of them for markup.
    m_status->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_status, 1);
    statusBar()->addPermanentWidget(m_progress);

    // Each call begins with the widget the last one ended with; together they form one chain, so a
    // widget put in between needs both of its neighbours' calls changed.
    setTabOrder(m_testFilter, m_search);
    setTabOrder(m_search, m_table);
    setTabOrder(m_table, m_failures);
    setTabOrder(m_failures, m_statistics);

    refillTestFilter();
    connectGuarded(m_testFilter, &QComboBox::currentIndexChanged, this, [this](int) {
        const QVariant test = m_testFilter->currentData();
        // The entry for all tests carries no data, so its variant is invalid and the filter is
        // lifted. A test with an empty name is different: its variant is valid and the filter
        // looks for that name.
        m_filter->setTestName(test.isValid() ? std::optional(test.toByteArray()) : std::nullopt);
        ensureCurrentRow();
        scheduleStatistics();
        updateStatus();
    });
    connectGuarded(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Unlike the choice of a test, a search does not schedule the statistics here; they follow
        // through currentRowChanged if the current row changes.
        m_filter->setText(text);
        ensureCurrentRow();
        updateStatus();
    });
    // Scattered removals come as a reset of the table: the current row stays.
    connect(m_filter, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // The file path is kept, not the index, because a reset makes indexes invalid while the
        // path still finds the record.
        const QModelIndex current = m_filter->mapToSource(m_table->currentIndex());
        m_currentBeforeReset = current.isValid() ? m_model->record(current.row()).filePath : QString();
    });
    // Connected after setModel(), so the view has already dropped its current row when this runs,
    // slots being called in the order of their connection. If the record is gone or filtered out,
    // ensureCurrentRow() takes the first row instead.
    connect(m_filter, &QAbstractItemModel::modelReset, this, [this] {
        const int row = m_model->rowOf(m_currentBeforeReset);
        if (row >= 0)
            m_table->setCurrentIndex(m_filter->mapFromSource(m_model->index(row, 0)));
        ensureCurrentRow();
    });
    // This selection model was made by setModel() above. Setting another model on the table would
    // replace it, and this connection would have to be made again.
    connectGuarded(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &, const QModelIndex &) { scheduleStatistics(); });
    connectGuarded(m_table, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        // The index counts the rows as filtered and sorted, whereas record() wants a row of the
        // journal's own model.
        const QModelIndex source = m_filter->mapToSource(index);
        if (source.isValid())
            openResult(m_model->record(source.row()).filePath);
    });
}

// The connections belong to the object m_source points to at this moment, so a source put in its
// place needs this call again before it starts.
void JournalWindow::connectSource()
{
    connectGuarded(m_source, &JournalSource::recordsRead, this, [this](const QList<ResultRecord> &records) {
        // Asked before the batch goes in. Widths are fitted only when an empty journal gets its
        // first rows, so columns the user has resized keep their width as later batches arrive.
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
    connectGuarded(m_source, &JournalSource::filesRemoved, this, [this](const QStringList &paths) {
        m_model->removeFiles(paths);
        scheduleStatistics();
        updateStatus();
    });
    connectGuarded(m_source, &JournalSource::progress, this, [this](int done, int total) {
        // A progress bar repaints at once on every change of its text: a few times a second is enough.
        if (done < total && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < ProgressEveryMs)
            return;
        // A report with done equal to total gets here whatever the time, so the bar cannot stop
        // short of its end. Of unfinished reports at 0, 90 and 210 ms, the first and the third are
        // shown.
        m_sinceProgress.start();
        // A range from 0 to 0 would turn the bar into a busy indicator. A total of 0 is therefore
        // shown as 1 of 1, a full bar.
        m_progress->setRange(0, std::max(total, 1));
        m_progress->setValue(total > 0 ? done : 1);
        updateStatus();
    });
    connectGuarded(m_source, &JournalSource::readingFinished, this, [this] { updateStatus(); });
    connectGuarded(m_source, &JournalSource::resultFileReady, this,
        [this](const QString &recordPath, const QString &localPath) {
            // A file of a record that is no longer the one asked for is ignored. The request is
            // emptied before it is called, so it runs once, and a new request made from inside it
            // is not wiped out afterwards.
            if (recordPath == m_resultRecord && m_resultUse)
                std::exchange(m_resultUse, {})(localPath);
        });
    connectGuarded(m_source, &JournalSource::resultFileFailed, this, [this](const QString &message) {
        // The waiting request is dropped before the user is told, so a file arriving later does
        // not set it off.
        m_resultUse = {};
        Dialogs::error(this, message);
    });
    connectGuarded(m_source, &JournalSource::failed, this, [this](const QString &message) {
        m_sourceFailure = message;
        updateStatus();
    });
}

// Rebuilds the list from the model's test names and restores the choice by name, because its
// position shifts when other names are added before it.
void JournalWindow::refillTestFilter()
{
    const QVariant current = m_testFilter->currentData();
    // Without this, clear() and the first addItem() would change the current index and run the
    // handler, which would lift the test filter and move the statistics on every refill.
    const QSignalBlocker blocker(m_testFilter);
    m_testFilter->clear();
    m_testFilter->addItem(u"Все тесты"_s);
    for (const QByteArray &name : m_model->testNames())
        m_testFilter->addItem(fromCp1251(name), name);
    // The entry for all tests gives 0, a test found as the fourth entry gives 3, and a test that
    // is gone gives -1, which the next line turns into 0.
    const int index = current.isValid() ? m_testFilter->findData(current) : 0;
    m_testFilter->setCurrentIndex(std::max(index, 0));
    // The handler did not hear of the fall back to all tests, its signal being blocked, so the
    // filter is told directly.
    if (index < 0)
        m_filter->setTestName(std::nullopt);
}

// Rebuilds the whole list from the model instead of adding to it, so failures the model no longer
// holds disappear too. With none left, the list and its label are hidden.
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
        // Row and text share the same number because the list is not sorted. The conversion
        // escapes characters such as "<", which a tool tip might otherwise read as markup, and
        // lets a long path wrap.
        for (int row = 0; row < m_failures->count(); ++row)
            m_failures->item(row)->setToolTip(Qt::convertFromPlainText(texts.at(row)));
    }
    const bool any = m_failures->count() > 0;
    m_failuresLabel->setText(u"Не &удалось прочитать файлов: %1"_s.arg(m_failures->count()));
    m_failuresLabel->setVisible(any);
    m_failures->setVisible(any);
}

// Emptying the field sends textChanged, so the filter, the current row and the status follow by
// themselves.
void JournalWindow::clearSearchOrClose()
{
    if (m_search->text().isEmpty())
        close();
    else
        m_search->clear();
}

// With the header on column 2 ascending, a call from column 2 gives descending and the next one
// ascending again; a call from any other column starts ascending. Without a current cell the
// student column is used.
void JournalWindow::sortByCurrentColumn()
{
    const int column
        = m_table->currentIndex().isValid() ? m_table->currentIndex().column() : JournalModel::StudentColumn;
    const QHeaderView *header = m_table->horizontalHeader();
    const bool reverse
        = header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder;
    m_table->sortByColumn(column, reverse ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Sorting moves the current row elsewhere, possibly out of sight.
    m_table->scrollTo(m_table->currentIndex());
}

// Leaves a valid current row alone and does nothing in an empty table. Setting the row sends
// currentRowChanged, which schedules the statistics.
void JournalWindow::ensureCurrentRow()
{
    if (!m_table->currentIndex().isValid() && m_filter->rowCount() > 0)
        m_table->setCurrentIndex(m_filter->index(0, JournalModel::StudentColumn));
}

// Takes a column number of the journal's model, which differs from the table's when the filter
// leaves columns out; a negative answer means the column is not shown.
void JournalWindow::fitColumn(int sourceColumn)
{
    const int column = m_filter->columnOf(sourceColumn);
    if (column < 0)
        return;
    m_table->resizeColumnToContents(column);
    const int most = sourceColumn == JournalModel::DifferencesColumn ? MostDifferencesWidth : MostColumnWidth;
    // Texts 500 pixels wide get 240, or 480 in the differences column, while a column that needs
    // 90 keeps 90.
    m_table->setColumnWidth(column, std::min(m_table->columnWidth(column), most));
}

// Goes by position on screen and collects the model's numbers: with column 2 dragged to the front
// of three, the result is 2, 0, 1. Hidden columns are skipped.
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

// Writes the whole line anew from the present state, so a caller only has to change that state
// first and then call this. The parts about reading, failure and re-grading appear only when they
// apply.
void JournalWindow::updateStatus()
{
    QString text = u"Показано результатов: %1 из %2"_s.arg(m_filter->rowCount()).arg(m_model->rowCount());
    if (m_source->isReading())
        text += showsSchoolServer() ? u". Идёт чтение со школьного сервера..."_s
                                    : u". Идёт чтение папки результатов..."_s;
    if (!m_sourceFailure.isEmpty())
        text += u". "_s + m_sourceFailure;
    if (const std::optional<ResultRecord> &test = m_model->regradeTest()) {
        const JournalModel::RegradeTally tally = m_model->regradeTally();
        text += u". Сверено с тестом «%1»: %2, не совпадают с тестом: %3"_s.arg(fromCp1251(test->testName))
                    .arg(tally.graded)
                    .arg(tally.differing);
    }
    m_status->setText(text);
    // The source has to answer false here by the time it sends readingFinished, since that call is
    // what hides the bar at the end.
    m_progress->setVisible(m_source->isReading());
}
