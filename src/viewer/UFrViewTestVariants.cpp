#include "UFrViewTest.h"

#include "CommandGuard.h"
#include "Cp1251.h"
#include "UFrViewTestShared.h"
#include "ViewerLayout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace ViewerFrame;

namespace {

constexpr int labelRightMargin = 4;
// Room kept clear around a variant so that the focus mark and the scrolled-to variant show whole.
constexpr int focusMarkMargin = 3;
const QString rightVariantMark = u"верный ответ"_s;
const QString chosenVariantMark = u"выбран"_s;

// A variant's text wraps at word boundaries, and inside a word only where the word alone is wider
// than the label.
QTextOption variantTextOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// A variant's label, which chooses the variant when clicked like its radio button.
class VariantLabel final : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

    int heightForWidth(int width) const override
    {
        QTextLayout layout(text(), font());
        layout.setTextOption(variantTextOption());
        const qreal leading = QFontMetricsF(font()).leading();
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            height += (line.lineNumber() > 0 ? leading : 0) + line.height();
        }
        layout.endLayout();
        return int(std::ceil(height));
    }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(QRectF(contentsRect()), text(), variantTextOption());
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
    }
};

// Where an arrow key moves among the variants: -1 up, 1 down, 0 for any other key.
int arrowStep(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        return -1;
    case Qt::Key_Down:
    case Qt::Key_Right:
        return 1;
    default:
        return 0;
    }
}

} // namespace

void TFrViewTest::focusVariants(const QString &lead)
{
    if (VariantRadios.isEmpty())
        return;
    m_questionLead = lead;
    if (!lead.isEmpty())
        m_questionHeard = false;
    focusVariant();
}

void TFrViewTest::ClearVariants()
{
    m_focusedVariant = -1;
    qDeleteAll(VariantRadios);
    qDeleteAll(VariantLabels);
    VariantRadios.clear();
    VariantLabels.clear();
}

void TFrViewTest::createVariants(const TQuest &quest)
{
    for (int j = 0; j < quest.AnswerCount(); ++j) {
        auto *radio = new QRadioButton(m_variantArea);
        radio->setObjectName(u"pn%1"_s.arg(j));
        auto *label = new VariantLabel(fromCp1251(quest.GetAnswer(j)), m_variantArea);
        label->setObjectName(u"pl%1"_s.arg(j));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        radio->setAccessibleName(label->text());
        radio->installEventFilter(this);
        if (Mode == vmTesting) {
            connectGuarded(radio, &QRadioButton::clicked, this, [this, j](bool) { AnswerClick(j); });
            connectGuarded(label, &VariantLabel::clicked, this, [this, j] { AnswerClick(j); });
            // A screen reader's toggle action checks the radio without a click.
            connectGuarded(radio, &QRadioButton::toggled, this, [this, j](bool checked) {
                if (checked && Test.GetQuest(CurrentIndex()).Chosen() != j)
                    AnswerClick(j);
            });
        } else {
            connectGuarded(radio, &QRadioButton::clicked, this, [this](bool) { ReadOnlyClick(); });
            connectGuarded(label, &VariantLabel::clicked, this, [this] { ReadOnlyClick(); });
        }
        VariantRadios.append(radio);
        VariantLabels.append(label);
    }
}

void TFrViewTest::showVariants()
{
    // Shown only once placed, which spares every control its moves; Tab reaches them right after
    // the question text.
    QWidget *previous = Memo1;
    for (qsizetype j = 0; j < VariantRadios.size(); ++j) {
        VariantRadios.at(j)->show();
        VariantLabels.at(j)->show();
        setTabOrder(previous, VariantRadios.at(j));
        previous = VariantRadios.at(j);
    }
}

void TFrViewTest::focusVariant()
{
    const auto checked = std::find_if(VariantRadios.cbegin(), VariantRadios.cend(),
        [](const QRadioButton *radio) { return radio->isChecked(); });
    (checked != VariantRadios.cend() ? *checked : VariantRadios.constFirst())->setFocus();
}

void TFrViewTest::layoutVariants()
{
    if (VariantRadios.isEmpty())
        return;
    const QSize client = ScrollBox1->viewport()->size();
    int y = Label1->y() + Label1->height() + 10;
    const int gap = variantGap(client.height() - y, int(VariantRadios.size()));
    const int labelWidth = client.width() - labelLeft - labelRightMargin;
    for (qsizetype j = 0; j < VariantRadios.size(); ++j) {
        QRadioButton *radio = VariantRadios.at(j);
        QLabel *label = VariantLabels.at(j);
        const QFontMetrics metrics(label->font());
        const int lines = variantLineCount(metrics.horizontalAdvance(label->text()), labelWidth);
        // The estimate can fall short when long words wrap early; a variant is never cut off.
        const int labelHeight
            = qMax(metrics.lineSpacing() * (lines - 1) + metrics.height(), label->heightForWidth(labelWidth));
        radio->setGeometry(radioLeft, y, radioWidth, qMax(radio->sizeHint().height(), metrics.height()));
        label->setGeometry(labelLeft, y, labelWidth, labelHeight);
        y += gap + labelHeight;
    }
    // Scrolls only when the variants themselves do not fit, not for the gap after the last one.
    const int bottom = VariantLabels.constLast()->geometry().bottom() + 1 + labelRightMargin;
    m_variantArea->resize(client.width(), qMax(client.height(), bottom));
    // A smaller area or a larger font must not hide the variant with the focus.
    scrollToFocusedVariant();
}

void TFrViewTest::markVariants(const TQuest &quest)
{
    const qint32 best = quest.MaxPoints();
    const auto markBest = [&] {
        // Blue, and bold for whoever cannot tell the colours apart.
        QFont bold;
        bold.setBold(true);
        for (qsizetype j = 0; j < VariantLabels.size(); ++j)
            if (quest.GetPoints(int(j)) == best) {
                setTextColour(VariantLabels.at(j), QPalette::WindowText, Qt::blue);
                VariantLabels.at(j)->setFont(bold);
                VariantRadios.at(j)->setAccessibleDescription(rightVariantMark);
            }
    };
    const qint32 chosen = quest.Chosen();
    const bool chosenShown = chosen >= 0 && chosen < VariantRadios.size();
    Panel4->setText(m_status);
    switch (Mode) {
    case vmView:
        LStudName->hide();
        LStudName->clear();
        markBest();
        break;
    case vmTesting:
        LStudName->setText(fromCp1251(Test.StudName()));
        LStudName->show();
        if (chosenShown)
            VariantRadios.at(chosen)->setChecked(true);
        break;
    case vmResults:
        LStudName->setText(fromCp1251(Test.StudName()));
        LStudName->show();
        markBest();
        if (chosenShown) {
            QLabel *label = VariantLabels.at(chosen);
            label->setAutoFillBackground(true);
            setTextColour(label, QPalette::Window, palette().color(QPalette::ToolTipBase));
            QRadioButton *radio = VariantRadios.at(chosen);
            radio->setChecked(true);
            const QString right = radio->accessibleDescription();
            radio->setAccessibleDescription(
                right.isEmpty() ? chosenVariantMark : right + u", "_s + chosenVariantMark);
        }
        break;
    }
}

void TFrViewTest::AnswerClick(int variant)
{
    // Once the time is up the answers are final, even while the dialog stays open to store them.
    if (TotalSeconds != 0 && SecondsLeft == 0) {
        ReadOnlyClick();
        return;
    }
    QRadioButton *radio = VariantRadios.at(variant);
    // Checking one radio unchecks the others of the question: they share one parent.
    if (!radio->isChecked())
        radio->setChecked(true);
    const int question = CurrentIndex();
    TQuest &quest = Test.GetQuest(question);
    if (quest.Chosen() == variant)
        return;
    quest.SetChosen(variant);
    updateStatus();
    Panel4->setText(m_status);
    Q_EMIT chosenChanged(question, variant);
}

void TFrViewTest::ReadOnlyClick()
{
    // Put the radios back as the question was shown: the student's variant checked in a result or
    // a run whose time is up, none in a clean test.
    const qint32 chosen = Mode == vmView ? -1 : Test.GetQuest(CurrentIndex()).Chosen();
    for (qsizetype j = 0; j < VariantRadios.size(); ++j) {
        QRadioButton *radio = VariantRadios.at(j);
        radio->setAutoExclusive(false);
        radio->setChecked(j == chosen);
        radio->setAutoExclusive(true);
    }
}

void TFrViewTest::variantFocusChanged(int variant, bool focused)
{
    QRadioButton *radio = VariantRadios.at(variant);
    if (!focused) {
        if (m_focusedVariant == variant)
            m_focusedVariant = -1;
        radio->setAccessibleDescription(m_plainDescription);
        m_variantArea->update();
        return;
    }
    // Back to the window, on the variant it left: the description is as it was.
    if (m_focusedVariant == variant)
        return;
    m_focusedVariant = variant;
    m_plainDescription = radio->accessibleDescription();
    if (!m_questionHeard) {
        m_questionHeard = true;
        QString question = Panel5->text() + u". "_s + Memo1->toPlainText();
        if (!m_questionLead.isEmpty())
            question = std::exchange(m_questionLead, QString()) + u". "_s + question;
        radio->setAccessibleDescription(
            m_plainDescription.isEmpty() ? question : question + u". "_s + m_plainDescription);
    }
    scrollToFocusedVariant();
    m_variantArea->update();
}

void TFrViewTest::moveVariantFocus(int from, int step)
{
    // Only the focus moves: a student going over the variants again keeps the answer, which Space
    // or a click gives. Qt's radio buttons would check each one the arrows land on.
    const int to = from + step;
    if (to >= 0 && to < VariantRadios.size())
        VariantRadios.at(to)->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TFrViewTest::scrollToFocusedVariant()
{
    if (m_focusedVariant < 0)
        return;
    const QRect marked = variantRect(m_focusedVariant);
    QScrollBar *bar = ScrollBox1->verticalScrollBar();
    const int shown = ScrollBox1->viewport()->height();
    if (marked.top() < bar->value() || marked.height() > shown)
        bar->setValue(marked.top());
    else if (marked.bottom() + 1 > bar->value() + shown)
        bar->setValue(marked.bottom() + 1 - shown);
}

QRect TFrViewTest::variantRect(int variant) const
{
    const QRect both = VariantRadios.at(variant)->geometry().united(VariantLabels.at(variant)->geometry());
    return both.adjusted(-focusMarkMargin, -focusMarkMargin, focusMarkMargin, focusMarkMargin);
}

void TFrViewTest::paintFocusMark()
{
    if (m_focusedVariant < 0)
        return;
    // A frame as thick as a line of the text, which shows without colour as well as with it.
    QPainter painter(m_variantArea);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(variantRect(m_focusedVariant)).adjusted(1, 1, -1, -1));
}

bool TFrViewTest::eventFilter(QObject *watched, QEvent *event)
{
    if (const qsizetype variant = VariantRadios.indexOf(watched); variant >= 0) {
        switch (event->type()) {
        case QEvent::FocusIn:
            variantFocusChanged(int(variant), true);
            break;
        case QEvent::FocusOut:
            // The window going inactive (full screen, a message box) keeps the variant's focus: a
            // reader coming back hears it as it was, the question included when not yet heard.
            if (const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
                reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                variantFocusChanged(int(variant), false);
            break;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A key held down since before the variants took the focus repeats into them; only a
            // key pressed afresh answers.
            if (key->isAutoRepeat() && !m_freshKeyPressed)
                return true;
            m_freshKeyPressed = true;
            if (const int step = arrowStep(key->key()); step != 0) {
                moveVariantFocus(int(variant), step);
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_variantArea && event->type() == QEvent::Paint) {
        paintFocusMark();
        return false;
    }
    if (event->type() == QEvent::Resize) {
        if (watched == Panel3)
            FitPicture();
        else if (watched == ScrollBox1->viewport())
            layoutVariants();
    }
    return QWidget::eventFilter(watched, event);
}

#include "UFrViewTestVariants.moc"
