/*
 * Draws one loaded result as a printed report: a title, the summary rows, the file name when there
 * is one, then the questions with their answers. paintResultReport sends everything to a single
 * ReportPages from top to bottom, so the order of its calls is the order on paper. Texts are
 * decoded from code page 1251 on the way, and those of the questions go through paragraphWithin,
 * which prepares overlong words for wrapping.
 */
#include "ResultReport.h"

#include "Cp1251.h"
#include "Grading.h"
#include "ReportPages.h"
#include "UGenOzmel.h"

#include <QDir>
#include <QFontMetricsF>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// Line breaks and runs of spaces inside the answer become single spaces, so it reads as one phrase
// between the quotation marks.
QString variantText(const TQuest &quest, int variant)
{
    return fromCp1251(quest.GetAnswer(variant)).simplified();
}

// Every variant that carries the question's best points is right.
QString rightVariants(const TQuest &quest)
{
    // With points 0, 5, 5 and MaxPoints() of 5, the second and third variants are listed, joined
    // by "или". The list stays empty for a question without variants.
    QStringList right;
    for (int variant = 0; variant < quest.AnswerCount(); ++variant) {
        if (quest.GetPoints(variant) == quest.MaxPoints())
            right.append(u'«' + variantText(quest, variant) + u'»');
    }
    return right.isEmpty() ? u"нет вариантов"_s : right.join(u" или "_s);
}

// The text with a break opportunity (a zero-width space) after each character of every word that
// is wider than `width` on its own: such a word wraps where the line ends instead of running past
// the page edge, and every other word still wraps whole.
QString breakableWhereTooWide(const QString &text, const QFontMetricsF &metrics, qreal width)
{
    // Empty parts are kept by split(), so joining with the same space gives back the spacing of
    // the text unchanged.
    QStringList words = text.split(u' ');
    for (QString &word : words) {
        if (metrics.horizontalAdvance(word) <= width)
            continue;
        QString broken;
        for (const QChar character : std::as_const(word)) {
            broken += character;
            // A character outside the basic plane takes two QChars; a break after the first would
            // tear the pair apart, so it waits for the second.
            if (!character.isHighSurrogate())
                broken += QChar(0x200B);
        }
        word = broken;
    }
    return words.join(u' ');
}

// A paragraph of the report whose words never run past the page edge.
void paragraphWithin(ReportPages &pages, const QString &text, qreal indent = 0, bool bold = false)
{
    // The font is set before the metrics are taken from the painter; otherwise the words would be
    // measured in whatever font the previous line left, such as regular instead of bold.
    pages.setFont(ReportPages::BodyPoints, bold);
    const QFontMetricsF metrics(pages.painter().font(), pages.painter().device());
    // An indented paragraph has less room: at a width of 1000 and an indent of 30, words wider
    // than 970 get break points.
    pages.paragraph(breakableWhereTooWide(text, metrics, pages.width() - indent), indent, bold);
}

} // namespace

int paintResultReport(QPagedPaintDevice &device, const TozmTest &result, const QLocale &locale)
{
    ReportPages pages(device);
    pages.line(u"Результаты тестирования"_s, ReportPages::TitlePoints, true);
    const qint32 questions = result.QuestCount();
    const qint32 correct = result.CorrectCount();
    const qint32 score = result.Score();
    const qint32 maxScore = result.MaxScore();
    const std::pair<QString, QString> rows[] = {
        { u"Тест:"_s, fromCp1251(result.TestName()) },
        { u"Тестируемый:"_s, fromCp1251(result.StudName()) },
        { u"Всего вопросов:"_s, QString::number(questions) },
        { u"Правильных ответов:"_s, QString::number(correct) },
        { u"Неправильных ответов:"_s, QString::number(questions - correct) },
        { u"Набрано баллов:"_s, QString::number(score) },
        { u"Максимум баллов:"_s, QString::number(maxScore) },
        { u"Коэффициент знаний:"_s, coefficientText(KnowledgeCoef(score, maxScore), locale) },
        { u"Оценка по 5-и бальной шкале:"_s, QString::number(FivePointGrade(score, maxScore)) },
    };
    for (const auto &[caption, value] : rows)
        pages.line(caption + u' ' + value, ReportPages::BodyPoints + 2, false);
    if (!result.FileName().isEmpty())
        pages.paragraph(u"Результаты тестирования записаны в файле \"%1\""_s.arg(
            QDir::toNativeSeparators(result.FileName())));
    pages.advance(pages.lineHeight());

    // A share of the page width, not a fixed number of units, so the indent looks alike at any
    // device resolution.
    const qreal indent = pages.width() * 0.03;
    for (int index = 0; index < questions; ++index) {
        const TQuest &quest = result.GetQuest(index);
        // Without a value the question prints as unanswered, and quest.Chosen() is not used as an
        // index.
        const std::optional<qint32> points = quest.chosenPoints();
        const bool right = isRightAnswer(quest.MaxPoints(), points);
        paragraphWithin(
            pages, QString::number(index + 1) + u". "_s + fromCp1251(quest.Text()).simplified(), 0, true);
        paragraphWithin(pages,
            u"Ответ: "_s
                + (points ? u'«' + variantText(quest, quest.Chosen()) + u"» — "_s
                            + (right ? u"верно"_s : u"неверно"_s)
                          : u"нет ответа"_s),
            indent);
        if (!right)
            paragraphWithin(pages, u"Правильный ответ: "_s + rightVariants(quest), indent);
        pages.advance(pages.lineHeight() * 0.4);
    }
    return pages.pages();
}
