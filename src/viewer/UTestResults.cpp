/*
 * Builds and fills a fixed-size modal dialog that sums up one test result. The constructor lays
 * out caption and value pairs and records each pair in m_figures; showResult then writes the
 * texts, derives the accessible names from those pairs and sizes the window. When the dialog is
 * shown, the same names are joined into one message for a screen reader, so showResult has to run
 * before the dialog opens. ShowTestResults keeps that order.
 */
#include "UTestResults.h"

#include "Cp1251.h"
#include "DialogFrame.h"
#include "Grading.h"
#include "ScreenFit.h"
#include "ScreenReaderAlerts.h"
#include "UGenOzmel.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int valueLeft = 166;
constexpr int valueWidth = 404;

enum class Look { Normal, Blue, Red, BlueBold };

// The label is returned without a parent; the dialog takes ownership once the layout holding it is
// attached.
QLabel *valueLabel(const QString &name, Look look)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    // Test and student names come from the result, so markup-like characters in them must appear
    // literally.
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(valueWidth);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Tab reaches every figure, read with its caption; a frame shows which one has the focus.
    label->setFocusPolicy(Qt::TabFocus);
    // The transparent border takes the same room as the focus border, so the text does not shift
    // as Tab moves on.
    label->setStyleSheet(
        u"QLabel { border: 1px solid transparent; } QLabel:focus { border: 1px solid palette(highlight); }"_s);
    if (look == Look::Normal)
        return label;
    QPalette colours = label->palette();
    // Everything but Red becomes blue here, which is how BlueBold gets its colour before the bold
    // font is applied below.
    colours.setColor(QPalette::WindowText, look == Look::Red ? QColor(Qt::red) : QColor(Qt::blue));
    label->setPalette(colours);
    if (look == Look::BlueBold) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    return label;
}

QFrame *separator(const QString &name)
{
    auto *line = new QFrame;
    line->setObjectName(name);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return line;
}

} // namespace

TFTestResults::TFTestResults(QWidget *parent)
    : QDialog(parent, FixedDialogFrame),
      Label7(valueLabel(u"Label7"_s, Look::Normal)),
      Label8(valueLabel(u"Label8"_s, Look::Normal)),
      Label9(valueLabel(u"Label9"_s, Look::Normal)),
      Label10(valueLabel(u"Label10"_s, Look::Blue)),
      Label11(valueLabel(u"Label11"_s, Look::Red)),
      Label14(valueLabel(u"Label14"_s, Look::Blue)),
      Label16(valueLabel(u"Label16"_s, Look::Red)),
      Label18(valueLabel(u"Label18"_s, Look::BlueBold)),
      Label12(valueLabel(u"Label12"_s, Look::BlueBold)),
      Label19(new QLabel),
      BitBtn1(new QPushButton(u"OK"_s))
{
    setObjectName(u"FTestResults"_s);
    setWindowTitle(u"Результаты тестирования"_s);
    setFont(QFont(u"MS Sans Serif"_s, 8));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    // Takes the layout's left margin (12) and the column spacing (8) off valueLeft: 166 - 8 - 12 =
    // 146. Values then start at x = 12 + 146 + 8 = 166, unless a caption needs more width.
    // Changing the margin or the spacing means changing this sum.
    grid->setColumnMinimumWidth(0, valueLeft - 8 - 12);
    int row = 0;
    const auto addRow = [&](const QString &name, const QString &caption, QLabel *value) {
        auto *label = new QLabel(caption);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setBuddy(value);
        // Call order matters: showResult and spokenSummary walk this list, so figures are spoken
        // in the order the rows are added.
        m_figures.append(std::pair(label, value));
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    };
    // A separator uses up a grid row of its own across both columns but stays out of m_figures.
    // The first one lands in row 2, so the next caption goes to row 3.
    const auto addSeparator = [&](const QString &name) { grid->addWidget(separator(name), row++, 0, 1, 2); };
    addRow(u"Label1"_s, u"Тест:"_s, Label7);
    addRow(u"Label2"_s, u"Тестируемый:"_s, Label8);
    addSeparator(u"Bevel1"_s);
    addRow(u"Label3"_s, u"Всего вопросов:"_s, Label9);
    addRow(u"Label4"_s, u"Правильных ответов:"_s, Label10);
    addRow(u"Label5"_s, u"Неправильных ответов:"_s, Label11);
    addSeparator(u"Bevel2"_s);
    addRow(u"Label13"_s, u"Набрано баллов:"_s, Label14);
    addRow(u"Label15"_s, u"Максимум баллов:"_s, Label16);
    addSeparator(u"Bevel3"_s);
    addRow(u"Label17"_s, u"Коэффициент знаний:"_s, Label18);
    addRow(u"Label6"_s, u"Оценка по 5-и бальной шкале:"_s, Label12);

    // The file line is not added through addRow, so the spoken summary leaves it out.
    Label19->setObjectName(u"Label19"_s);
    Label19->setWordWrap(true);
    Label19->setTextFormat(Qt::PlainText);
    Label19->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont italic = Label19->font();
    italic.setItalic(true);
    Label19->setFont(italic);

    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label19, 1);
    bottom->addWidget(BitBtn1, 0, Qt::AlignRight | Qt::AlignBottom);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->addLayout(grid);
    // Height beyond what the contents need collects here, keeping the file line and OK at the
    // bottom edge.
    column->addStretch(1);
    column->addLayout(bottom);
}

void TFTestResults::showResult(const TozmTest &test)
{
    const qint32 questions = test.QuestCount();
    const qint32 correct = test.CorrectCount();
    const qint32 score = test.Score();
    const qint32 maxScore = test.MaxScore();
    Label7->setText(fromCp1251(test.TestName()));
    Label8->setText(fromCp1251(test.StudName()));
    Label9->setText(QString::number(questions));
    Label10->setText(QString::number(correct));
    // Whatever is not counted as correct is shown as wrong: 10 questions with 7 correct give 3.
    Label11->setText(QString::number(questions - correct));
    Label14->setText(QString::number(score));
    Label16->setText(QString::number(maxScore));
    Label18->setText(coefficientText(KnowledgeCoef(score, maxScore)));
    Label12->setText(QString::number(FivePointGrade(score, maxScore)));
    Label19->setText(u"Результаты тестирования записаны в файле\n\"%1\""_s.arg(test.FileName()));
    // Names are rebuilt from the current texts, so a second call replaces them instead of adding
    // to them.
    for (const auto &[caption, value] : std::as_const(m_figures))
        value->setAccessibleName(caption->text() + u' ' + value->text());
    // Sized only after the texts are set, because the size hint depends on them; long wrapped
    // names can push the window past the minimum.
    setFixedSize(sizeHint().expandedTo(QSize(571, 332)));
    fitToScreen(*this, size());
}

QString TFTestResults::spokenSummary() const
{
    QStringList figures;
    for (const auto &figure : m_figures)
        figures << figure.second->accessibleName();
    // Joins the names as sentences, for example "Всего вопросов: 10. Правильных ответов: 7."
    return figures.join(u". "_s) + u'.';
}

void TFTestResults::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // OK keeps the focus it had before the figures took Tab stops: Enter and Space close at once.
    BitBtn1->setFocus();
    // Told after the window itself, which a screen reader reads first.
    QMetaObject::invokeMethod(
        this, [this] { ScreenReaderAlerts::raise(this, spokenSummary()); }, Qt::QueuedConnection);
}

void ShowTestResults(const TozmTest &test, QWidget *parent)
{
    TFTestResults window(parent);
    // The labels must be filled first, since exec blocks until the dialog closes.
    window.showResult(test);
    window.exec();
}
