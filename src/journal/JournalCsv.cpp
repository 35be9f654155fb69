/*
 * Writes journal tables and test statistics as CSV bytes. Rows gather in one QString, with
 * csvField preparing each cell and appendRow ending each row, and the text is turned into UTF-8
 * once, at the end, so that the byte order mark stands only at the start.
 */
#include "JournalCsv.h"

#include "CsvField.h"

using namespace Qt::StringLiterals;

namespace {

void appendRow(QString &csv, const QStringList &cells)
{
    QStringList fields;
    fields.reserve(cells.size());
    for (const QString &cell : cells)
        fields.append(csvField(cell, u';'));
    csv += fields.join(u';') + u"\r\n"_s;
}

QByteArray withByteOrderMark(const QString &csv)
{
    return "\xEF\xBB\xBF" + csv.toUtf8();
}

} // namespace

QByteArray csvOf(const TableText &table)
{
    QString csv;
    appendRow(csv, table.header);
    for (const QStringList &row : table.rows)
        appendRow(csv, row);
    return withByteOrderMark(csv);
}

QByteArray statisticsCsvOf(const QString &testName, const TestStatistics &statistics, const QLocale &locale)
{
    QString csv;
    appendRow(csv, { u"Тест"_s, testName });
    for (const auto &[caption, value] : statisticsSummaryOf(statistics, locale))
        appendRow(csv, { caption, value });
    // An empty row parts the summary from the question table.
    csv += u"\r\n"_s;
    const TableText questions = questionTableOf(statistics, locale);
    appendRow(csv, questions.header);
    for (const QStringList &row : questions.rows)
        appendRow(csv, row);
    return withByteOrderMark(csv);
}
