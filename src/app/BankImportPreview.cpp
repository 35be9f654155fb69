/*
 * Runs the import dialog as a loop between the form and a background reader. The constructor and
 * each change of format or points go through request(), which locks the import button and hands
 * the choice to m_loader; the loader's signals then come back to showProgress(), showPreview() or
 * showFailure(). The last two end the loading state, replace both lists and emit loaded().
 * m_preview is shared with the table model, so it is replaced only through replacePreview().
 * Nothing is imported here: the dialog only closes as accepted or rejected, and preview() and
 * target() hold the outcome.
 */
#include "BankImportPreview.h"

#include "BankImportPreviewModels.h"
#include "Limits.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QTableView *makeTable(const QString &name, QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->setObjectName(name);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are one line high, so wrapped text would be cut off.
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Rows of one height let a table of tens of thousands of rows lay itself out at once.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    // Columns are fitted to the first rows: measuring each of tens of thousands would stall.
    table->horizontalHeader()->setResizeContentsPrecision(200);
    // Tab moves on to the next control instead of walking through the cells.
    table->setTabKeyNavigation(false);
    return table;
}

// Long texts are read in their tool tips; a column never grows wider than this.
void fitColumns(QTableView *table)
{
    constexpr int widestColumn = 360;
    // The table must already have its model. A column measured at 900 pixels is cut to 360, one of
    // 120 stays at 120.
    table->resizeColumnsToContents();
    for (int column = 0; column < table->model()->columnCount(); ++column)
        table->setColumnWidth(column, std::min(table->columnWidth(column), widestColumn));
}

} // namespace

BankImportPreview::BankImportPreview(
    const QString &path, std::optional<BankFormat> format, bool openTestHasQuestions, QWidget *parent)
    : QDialog(parent),
      formatBox(new QComboBox(this)),
      pointsBox(new QSpinBox(this)),
      summary(new QLabel(this)),
      progress(new QProgressBar(this)),
      takenTable(makeTable(u"takenTable"_s, this)),
      reportTable(makeTable(u"reportTable"_s, this)),
      toOpenTest(new QRadioButton(u"&Добавить к открытому тесту"_s, this)),
      toNewTest(new QRadioButton(u"&Создать новый тест"_s, this)),
      importButton(new QPushButton(u"&Импортировать"_s, this)),
      m_loader(path),
      m_taken(new TakenQuestionsModel(this)),
      m_report(new BankReportModel(this))
{
    setObjectName(u"BankImportPreview"_s);
    setWindowTitle(u"Импорт вопросов"_s);
    resize(820, 560);

    auto *fileLabel = new QLabel(QDir::toNativeSeparators(path), this);
    // A path may hold characters that a label would otherwise take for markup.
    fileLabel->setTextFormat(Qt::PlainText);
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Each item carries its format's number as data, so findData() finds it whatever the order of
    // the list. With no format given, the box stays on the first item until showPreview() sets the
    // one found.
    for (const BankFormatInfo &info : bankFormats())
        formatBox->addItem(info.title, int(info.format));
    formatBox->setObjectName(u"formatBox"_s);
    if (format)
        formatBox->setCurrentIndex(formatBox->findData(int(*format)));
    pointsBox->setObjectName(u"pointsBox"_s);
    // The special text replaces the lowest value, so 0 must stay the minimum: options() reads it
    // as no points chosen.
    pointsBox->setRange(0, MaxVariantPoints);
    pointsBox->setSpecialValueText(u"как в файле, иначе 1"_s);
    pointsBox->setValue(0);
    // The form leaves fields at their size hint, so the room for the special text is reserved
    // here.
    pointsBox->setMinimumWidth(
        pointsBox->fontMetrics().horizontalAdvance(pointsBox->specialValueText()) + 48);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(u"Файл:"_s, fileLabel);
    form->addRow(u"Ф&ормат:"_s, formatBox);
    form->addRow(u"&Баллы за правильный ответ:"_s, pointsBox);

    summary->setObjectName(u"summary"_s);
    // Refusals and failure messages are shown literally, whatever characters they hold.
    summary->setTextFormat(Qt::PlainText);
    // A long refusal wraps instead of widening the window.
    summary->setWordWrap(true);
    progress->setObjectName(u"progress"_s);
    progress->setAccessibleName(u"Чтение файла"_s);
    takenTable->setModel(m_taken);
    reportTable->setModel(m_report);
    auto *takenLabel = new QLabel(u"Будут &взяты:"_s, this);
    takenLabel->setBuddy(takenTable);
    takenTable->setAccessibleName(u"Будут взяты"_s);
    auto *reportLabel = new QLabel(u"&Пропущено и замечания:"_s, this);
    reportLabel->setBuddy(reportTable);
    reportTable->setAccessibleName(u"Пропущено и замечания"_s);

    auto *targetBox = new QGroupBox(u"Куда"_s, this);
    auto *targetLayout = new QHBoxLayout(targetBox);
    targetLayout->addWidget(toOpenTest);
    targetLayout->addWidget(toNewTest);
    targetLayout->addStretch();
    toOpenTest->setObjectName(u"toOpenTest"_s);
    toNewTest->setObjectName(u"toNewTest"_s);
    (openTestHasQuestions ? toOpenTest : toNewTest)->setChecked(true);

    auto *buttons = new QDialogButtonBox(this);
    importButton->setObjectName(u"importButton"_s);
    importButton->setDefault(true);
    buttons->addButton(importButton, QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(u"Отмена"_s);
    cancel->setObjectName(u"cancelButton"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *statusLayout = new QHBoxLayout;
    statusLayout->addWidget(summary, 1);
    statusLayout->addWidget(progress);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(statusLayout);
    layout->addWidget(takenLabel);
    // Spare height is split 3 to 2 between the questions and the report.
    layout->addWidget(takenTable, 3);
    layout->addWidget(reportLabel);
    layout->addWidget(reportTable, 2);
    layout->addWidget(targetBox);
    layout->addWidget(buttons);

    // The boxes already have their first values, so filling them above started no reading.
    // Connecting earlier would send a request for each of those changes.
    connect(&m_loader, &BankLoader::progressed, this, &BankImportPreview::showProgress);
    connect(&m_loader, &BankLoader::finished, this, &BankImportPreview::showPreview);
    connect(&m_loader, &BankLoader::failed, this, &BankImportPreview::showFailure);
    connect(formatBox, &QComboBox::currentIndexChanged, this,
        [this] { request(BankFormat(formatBox->currentData().toInt())); });
    connect(pointsBox, &QSpinBox::valueChanged, this,
        [this] { request(BankFormat(formatBox->currentData().toInt())); });
    // The argument is passed on as it came, not read back from the box: an empty one leaves the
    // choice to the content. This comes last because the answer needs the connections and the
    // finished widgets.
    request(format);
    takenTable->setFocus();
}

BankImportPreview::Target BankImportPreview::target() const
{
    return toNewTest->isChecked() ? Target::NewTest : Target::OpenTest;
}

ImportOptions BankImportPreview::options() const
{
    // With 0 in the box, points stays unset; with 5 it is 5 for the whole bank.
    ImportOptions options;
    if (pointsBox->value() > 0)
        options.points = pointsBox->value();
    return options;
}

// Asks for the lists anew with the points as they stand now. Until showPreview() or showFailure()
// runs, preview() returns nothing, although m_preview still holds the old questions for the table.
void BankImportPreview::request(std::optional<BankFormat> format)
{
    // What is shown stays until the new lists replace it; it cannot be imported meanwhile.
    m_loading = true;
    importButton->setEnabled(false);
    summary->setText(u"Файл читается…"_s);
    // An empty range makes the bar show activity without a percentage.
    progress->setRange(0, 0);
    progress->show();
    m_loader.request(format, options());
}

// Progress has two stages. While done is below total the bar shows the share read; once they are
// equal it turns to a busy bar and the summary counts questions. With both at 0 the first branch
// is skipped, so nothing is divided by zero.
void BankImportPreview::showProgress(qint64 done, qint64 total, int questions)
{
    if (done < total) {
        // Thousandths keep large 64-bit sizes within the bar's int range: 300 of 1200 gives 250.
        progress->setRange(0, 1000);
        progress->setValue(int(done * 1000 / total));
        return;
    }
    // The questions are counted as they are read; how many there will be is not known.
    progress->setRange(0, 0);
    summary->setText(questions == 0
            ? u"Вопросы читаются…"_s
            : u"Прочитано вопросов: %1…"_s.arg(QLocale(QLocale::Russian).toString(questions)));
}

// Puts the new preview, or null for none, into the model and into m_preview. The model has to let
// go of the old one first: were its share the last, the questions would be freed on this thread
// after all.
void BankImportPreview::replacePreview(std::shared_ptr<const BankPreview> preview)
{
    m_taken->setPreview(preview);
    // The questions shown before are freed on a worker: tens of thousands of them would stall
    // the window.
    QThreadPool::globalInstance()->start([shown = std::exchange(m_preview, std::move(preview))] {});
}

void BankImportPreview::showPreview(std::shared_ptr<const BankPreview> preview)
{
    // Cleared before loaded() is emitted, so that a slot calling preview() gets the new result.
    m_loading = false;
    // The argument is moved away here; the code below has to read m_preview instead.
    replacePreview(std::move(preview));
    progress->hide();
    // The format the content was taken for, shown without asking for it again.
    {
        const QSignalBlocker blocker(formatBox);
        formatBox->setCurrentIndex(formatBox->findData(int(m_preview->format)));
    }
    const BankReport &report = m_preview->report;
    m_report->setReport(report);
    // The last number counts groups of notes, which is also how many note rows the report table
    // gets.
    summary->setText(report.refused()
            ? u"Импорт невозможен: "_s + report.refusal
            : u"Будет взято вопросов: %1, пропущено: %2, замечаний: %3"_s.arg(m_preview->test.QuestCount())
                  .arg(report.skipped.size())
                  .arg(report.noteGroups().size()));
    // Widths are measured from the cells, so both models must be filled by now.
    fitColumns(takenTable);
    fitColumns(reportTable);
    // A bank that was read but gave no questions, or was refused, leaves the button disabled.
    importButton->setEnabled(m_preview->test.QuestCount() > 0 && !report.refused());
    Q_EMIT loaded();
}

// Leaves both lists empty and the import button disabled, as request() set it; another format or
// points value starts a new attempt. loaded() is emitted here too, so whoever waits for the end of
// reading also learns of a failure.
void BankImportPreview::showFailure(const QString &message)
{
    m_loading = false;
    progress->hide();
    replacePreview(nullptr);
    m_report->setReport({});
    summary->setText(message);
    Q_EMIT loaded();
}
