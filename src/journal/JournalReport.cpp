#include "JournalReport.h"

#include "ReportPages.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// The columns of the table that hold any text.
QList<int> shownColumns(const TableText &table)
{
    QList<int> columns;
    for (int column = 0; column < table.header.size(); ++column) {
        if (std::any_of(table.rows.cbegin(), table.rows.cend(),
                [column](const QStringList &row) { return !row.value(column).isEmpty(); }))
            columns.append(column);
    }
    return columns;
}

constexpr int CellFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QFont cellFont(const QPainter &painter, bool header)
{
    QFont font = painter.font();
    font.setBold(header);
    return font;
}

// The width of the whole text and of its longest word.
std::pair<qreal, qreal> textWidths(const QFontMetricsF &metrics, const QString &text)
{
    qreal longestWord = 0;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    return { metrics.horizontalAdvance(text), longestWord };
}

// Column widths from their texts. When the texts do not fit on one line each, the widest columns
// are narrowed to one common width, never below their longest word, so a cell wraps between
// words and short texts keep a line of their own.
QList<qreal> columnWidths(const TableText &table, const QList<int> &columns, QPainter &painter, qreal total)
{
    // Room for the padding on both sides of a cell, bold headers included.
    const qreal padding = QFontMetricsF(painter.font()).averageCharWidth() * 3;
    const QFontMetricsF headerMetrics(cellFont(painter, true));
    const QFontMetricsF metrics(cellFont(painter, false));
    QList<qreal> natural;
    QList<qreal> least;
    for (int column : columns) {
        auto [widest, longestWord] = textWidths(headerMetrics, table.header.at(column));
        for (const QStringList &row : table.rows) {
            const auto [width, word] = textWidths(metrics, row.value(column));
            widest = std::max(widest, width);
            longestWord = std::max(longestWord, word);
        }
        natural.append(widest + padding);
        least.append(longestWord + padding);
    }
    const auto widthsUpTo = [&](qreal cap) {
        QList<qreal> widths;
        for (qsizetype index = 0; index < natural.size(); ++index)
            widths.append(std::max(least.at(index), std::min(natural.at(index), cap)));
        return widths;
    };
    const auto sum
        = [](const QList<qreal> &widths) { return std::accumulate(widths.cbegin(), widths.cend(), 0.0); };
    if (sum(natural) <= total)
        return natural;
    QList<qreal> widths = widthsUpTo(0);
    if (const qreal leastSum = sum(widths); leastSum >= total) {
        for (qreal &width : widths)
            width *= total / leastSum;
        return widths;
    }
    // The common width that fills the line, found by halving.
    qreal low = 0;
    qreal high = *std::max_element(natural.cbegin(), natural.cend());
    for (int step = 0; step < 40; ++step) {
        const qreal cap = (low + high) / 2;
        (sum(widthsUpTo(cap)) > total ? high : low) = cap;
    }
    return widthsUpTo(low);
}

QRectF cellRect(qreal x, qreal y, qreal width, qreal padding)
{
    return QRectF(x + padding, y, width - 2 * padding, 0);
}

// The height of a row: its tallest cell, each wrapped to its column.
qreal rowHeight(ReportPages &writer, const QStringList &cells, const QList<int> &columns,
    const QList<qreal> &widths, bool header)
{
    QPainter &painter = writer.painter();
    writer.setFont(ReportPages::BodyPoints, header);
    const QFontMetricsF metrics(painter.font());
    const qreal padding = metrics.averageCharWidth();
    qreal tallest = metrics.height();
    for (int index = 0; index < columns.size(); ++index) {
        const QRectF room = cellRect(0, 0, widths.at(index), padding);
        tallest = std::max(
            tallest, metrics.boundingRect(room, CellFlags, cells.value(columns.at(index))).height());
    }
    const qreal height = tallest + writer.lineHeight() - metrics.height();
    writer.setFont(ReportPages::BodyPoints, false);
    return height;
}

void paintRow(ReportPages &writer, const QStringList &cells, const QList<int> &columns,
    const QList<qreal> &widths, bool header, qreal height)
{
    QPainter &painter = writer.painter();
    writer.setFont(ReportPages::BodyPoints, header);
    const QFontMetricsF metrics(painter.font());
    const qreal padding = metrics.averageCharWidth();
    // The blank above the first line, as a single line has it.
    const qreal top = writer.y() + (writer.lineHeight() - metrics.height()) / 2;
    const qreal tableWidth = std::accumulate(widths.cbegin(), widths.cend(), 0.0);
    if (header)
        painter.fillRect(QRectF(0, writer.y(), tableWidth, height), QColor(0xe4, 0xe4, 0xe4));
    qreal x = 0;
    for (int index = 0; index < columns.size(); ++index) {
        QRectF cell = cellRect(x, top, widths.at(index), padding);
        cell.setHeight(height);
        painter.drawText(cell, CellFlags, cells.value(columns.at(index)));
        x += widths.at(index);
    }
    painter.setPen(QColor(0xb0, 0xb0, 0xb0));
    painter.drawLine(QPointF(0, writer.y() + height), QPointF(x, writer.y() + height));
    painter.setPen(Qt::black);
    writer.advance(height);
    writer.setFont(ReportPages::BodyPoints, false);
}

// The table, its header repeated on every page it reaches.
void paintTable(ReportPages &writer, const TableText &table)
{
    const QList<int> columns = shownColumns(table);
    writer.setFont(ReportPages::BodyPoints, false);
    const QList<qreal> widths = columnWidths(table, columns, writer.painter(), writer.width());
    const qreal headerHeight = rowHeight(writer, table.header, columns, widths, true);
    writer.reserve(2 * headerHeight);
    paintRow(writer, table.header, columns, widths, true, headerHeight);
    for (const QStringList &row : table.rows) {
        const qreal height = rowHeight(writer, row, columns, widths, false);
        if (writer.reserve(height))
            paintRow(writer, table.header, columns, widths, true, headerHeight);
        paintRow(writer, row, columns, widths, false, height);
    }
}

void paintHistogram(ReportPages &writer, const TestStatistics &statistics)
{
    QPainter &painter = writer.painter();
    writer.setFont(ReportPages::BodyPoints, false);
    const qreal label = writer.lineHeight();
    const qreal chartHeight = writer.width() * 0.22;
    writer.reserve(chartHeight + 2 * label);
    int most = 1;
    for (int count : statistics.gradeCounts)
        most = std::max(most, count);
    const qreal top = writer.y() + label;
    const qreal slot = std::min(writer.width() / qreal(statistics.gradeCounts.size()), label * 6);
    qreal x = 0;
    for (auto grade = statistics.gradeCounts.cbegin(); grade != statistics.gradeCounts.cend(); ++grade) {
        const qreal barHeight = chartHeight * grade.value() / most;
        const QRectF bar(x + slot * 0.15, top + chartHeight - barHeight, slot * 0.7, barHeight);
        painter.fillRect(bar, QColor(0x3a, 0x6e, 0xa5));
        painter.drawText(
            QRectF(x, bar.top() - label, slot, label), Qt::AlignCenter, QString::number(grade.value()));
        painter.drawText(QRectF(x, top + chartHeight, slot, label), Qt::AlignCenter,
            u"Оценка "_s + QString::number(grade.key()));
        x += slot;
    }
    painter.drawLine(QPointF(0, top + chartHeight), QPointF(x, top + chartHeight));
    writer.advance(chartHeight + 2 * label);
}

} // namespace

int PaintJournalReport(QPagedPaintDevice &device, const JournalReport &report)
{
    ReportPages writer(device);
    writer.line(report.title, ReportPages::TitlePoints, true);
    writer.line(QLocale(QLocale::Russian).toString(report.date, u"d MMMM yyyy, HH:mm"_s),
        ReportPages::BodyPoints, false);
    writer.advance(writer.lineHeight());
    paintTable(writer, report.table);

    if (report.statistics) {
        writer.newPage();
        writer.line(report.statisticsTitle, ReportPages::HeadingPoints, true);
        for (const auto &[caption, value] : StatisticsSummaryOf(*report.statistics))
            writer.line(caption + u": "_s + value, ReportPages::BodyPoints, false);
        writer.advance(writer.lineHeight());
        paintHistogram(writer, *report.statistics);
        writer.advance(writer.lineHeight());
        paintTable(writer, QuestionTableOf(*report.statistics));
    }
    return writer.pages();
}
