#include "BankImportPreview.h"

#include "Cp1251.h"
#include "Limits.h"
#include "UGenOzmel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QTableWidget *makeTable(const QStringList &headers, const QString &name, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setTabKeyNavigation(false);
    return table;
}

// Texts of the bank are shown as they are, never as markup: table items are plain text.
void setRow(QTableWidget *table, int row, const QStringList &texts)
{
    for (int column = 0; column < texts.size(); ++column) {
        auto *item = new QTableWidgetItem(texts.at(column));
        item->setToolTip(texts.at(column));
        table->setItem(row, column, item);
    }
}

QString oneLine(QString text)
{
    return text.replace(u"\r\n"_s, u" / "_s);
}

} // namespace

BankImportPreview::BankImportPreview(const QByteArray &source, BankFormat format, const QString &path,
    bool openTestHasQuestions, QWidget *parent)
    : QDialog(parent),
      formatBox(new QComboBox(this)),
      pointsBox(new QSpinBox(this)),
      summary(new QLabel(this)),
      takenTable(makeTable(
          { u"№"_s, u"Вопрос"_s, u"Вариантов"_s, u"Баллы"_s, u"Варианты"_s }, u"takenTable"_s, this)),
      reportTable(makeTable({ u"Что"_s, u"Где"_s, u"Почему"_s }, u"reportTable"_s, this)),
      toOpenTest(new QRadioButton(u"&Добавить к открытому тесту"_s, this)),
      toNewTest(new QRadioButton(u"&Создать новый тест"_s, this)),
      importButton(new QPushButton(u"&Импортировать"_s, this)),
      m_source(source)
{
    setObjectName(u"BankImportPreview"_s);
    setWindowTitle(u"Импорт вопросов"_s);
    resize(820, 560);

    auto *fileLabel = new QLabel(QDir::toNativeSeparators(path), this);
    fileLabel->setTextFormat(Qt::PlainText);
    fileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (const BankFormatInfo &info : bankFormats())
        formatBox->addItem(info.title, int(info.format));
    formatBox->setObjectName(u"formatBox"_s);
    formatBox->setCurrentIndex(formatBox->findData(int(format)));
    pointsBox->setObjectName(u"pointsBox"_s);
    pointsBox->setRange(0, MaxVariantPoints);
    pointsBox->setSpecialValueText(u"как в файле, иначе 1"_s);
    pointsBox->setValue(0);
    pointsBox->setMinimumWidth(
        pointsBox->fontMetrics().horizontalAdvance(pointsBox->specialValueText()) + 48);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(u"Файл:"_s, fileLabel);
    form->addRow(u"Ф&ормат:"_s, formatBox);
    form->addRow(u"&Баллы за правильный ответ:"_s, pointsBox);

    summary->setObjectName(u"summary"_s);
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
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(summary);
    layout->addWidget(takenLabel);
    layout->addWidget(takenTable, 3);
    layout->addWidget(reportLabel);
    layout->addWidget(reportTable, 2);
    layout->addWidget(targetBox);
    layout->addWidget(buttons);

    connect(formatBox, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(pointsBox, &QSpinBox::valueChanged, this, [this] { refresh(); });
    refresh();
    takenTable->setFocus();
}

BankFormat BankImportPreview::format() const
{
    return BankFormat(formatBox->currentData().toInt());
}

ImportOptions BankImportPreview::options() const
{
    ImportOptions options;
    if (pointsBox->value() > 0)
        options.points = pointsBox->value();
    return options;
}

BankImportPreview::Target BankImportPreview::target() const
{
    return toNewTest->isChecked() ? Target::NewTest : Target::OpenTest;
}

void BankImportPreview::refresh()
{
    TozmTest test;
    const BankReport report = importBank(format(), m_source, options(), test);

    takenTable->setRowCount(test.QuestCount());
    for (int i = 0; i < test.QuestCount(); ++i) {
        const TQuest &quest = test.GetQuest(i);
        QStringList variants;
        for (int v = 0; v < quest.AnswerCount(); ++v)
            variants.append(
                u"%1 (%2)"_s.arg(oneLine(fromCp1251(quest.GetAnswer(v)))).arg(quest.GetPoints(v)));
        setRow(takenTable, i,
            { QString::number(i + 1), oneLine(fromCp1251(quest.Text())), QString::number(quest.AnswerCount()),
                QString::number(quest.MaxPoints()), variants.join(u"; "_s) });
    }

    reportTable->setRowCount(int(report.skipped.size() + report.notes.size()) + (report.refused() ? 1 : 0));
    int row = 0;
    if (report.refused())
        setRow(reportTable, row++, { u"Импорт невозможен"_s, QString(), report.refusal });
    for (const BankEntry &entry : report.skipped)
        setRow(reportTable, row++, { u"Пропущен"_s, entry.place, entry.text });
    for (const BankEntry &entry : report.notes)
        setRow(reportTable, row++, { u"Замечание"_s, entry.place, entry.text });

    summary->setText(report.refused()
            ? u"Импорт невозможен: "_s + report.refusal
            : u"Будет взято вопросов: %1, пропущено: %2, замечаний: %3"_s.arg(test.QuestCount())
                  .arg(report.skipped.size())
                  .arg(report.notes.size()));
    summary->setTextFormat(Qt::PlainText);
    // Long texts are read in their tool tips; a column never grows wider than this.
    constexpr int widestColumn = 360;
    for (QTableWidget *table : { takenTable, reportTable }) {
        table->resizeColumnsToContents();
        for (int column = 0; column < table->columnCount(); ++column)
            table->setColumnWidth(column, std::min(table->columnWidth(column), widestColumn));
    }
    importButton->setEnabled(test.QuestCount() > 0 && !report.refused());
}
