/*
 * Turns the journal's table and one test's statistics into plain strings, so that other code can
 * write them out without knowing the models behind them. Each function builds a new value from its
 * arguments and keeps no state. Texts held as Windows-1251 bytes are decoded on the way and their
 * white space is folded, so that a question of several lines still makes one line in a cell.
 */
#include "JournalTables.h"

#include "Cp1251.h"
#include "Grading.h"

#include <QAbstractItemModel>

using namespace Qt::StringLiterals;

TableText tableTextOf(const QAbstractItemModel &model, const QList<int> &columns)
{
    QList<int> shown = columns;
    if (shown.isEmpty()) {
        for (int column = 0; column < model.columnCount(); ++column)
            shown.append(column);
    }
    TableText table;
    // The order of the list is the order of the output, in the header and in each row alike, so
    // columns given as [2, 0, 1] come out that way.
    for (int column : std::as_const(shown))
        table.header.append(model.headerData(column, Qt::Horizontal).toString());
    table.rows.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column : std::as_const(shown))
            cells.append(model.index(row, column).data().toString());
        table.rows.append(cells);
    }
    return table;
}

namespace {

// Gives an empty string when there are no wrong answers to name.
QString commonWrongText(const QuestionStatistics &question)
{
    QStringList answers;
    for (const QByteArray &answer : question.commonWrongAnswers)
        answers.append(fromCp1251(answer).simplified());
    return answers.join(u"; "_s);
}

} // namespace

TableText questionTableOf(const TestStatistics &statistics, const QLocale &locale)
{
    TableText table;
    table.header
        = { u"№"_s, u"Вопрос"_s, u"Ответили"_s, u"Верно, %"_s, u"Частый неверный ответ"_s, u"Выбрали его"_s };
    int number = 0;
    for (const QuestionStatistics &question : statistics.questions) {
        // The share is a fraction from the statistics: 0.667 becomes 66.7 and is written without
        // decimals as 67. The last cell stays blank for a count of 0.
        table.rows.append({ QString::number(++number), fromCp1251(question.text).simplified(),
            QString::number(question.answered) + u" из "_s + QString::number(question.asked),
            locale.toString(question.shareRight() * 100.0, 'f', 0), commonWrongText(question),
            question.commonWrongCount > 0 ? QString::number(question.commonWrongCount) : QString() });
    }
    return table;
}

QList<std::pair<QString, QString>> statisticsSummaryOf(
    const TestStatistics &statistics, const QLocale &locale)
{
    QList<std::pair<QString, QString>> lines {
        { u"Результатов"_s, QString::number(statistics.results) },
        { u"Средний коэффициент знаний"_s, coefficientText(statistics.meanCoefficient, locale) },
        { u"Медиана коэффициента знаний"_s, coefficientText(statistics.medianCoefficient, locale) },
    };
    // Walks the map from its end, so the highest grade comes first: keys 2, 4, 5 give lines for 5,
    // 4, 2. The end iterator points past the last entry, hence the step back before reading.
    for (auto grade = statistics.gradeCounts.cend(); grade != statistics.gradeCounts.cbegin();) {
        --grade;
        lines.append({ u"Оценка "_s + QString::number(grade.key()), QString::number(grade.value()) });
    }
    return lines;
}
