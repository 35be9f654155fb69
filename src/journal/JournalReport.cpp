#include "JournalReport.h"

#include "ReportPages.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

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

// Column widths from their texts, the longest capped, shrunk together when they do not fit.
QList<qreal> columnWidths(const TableText &table, const QList<int> &columns, QPainter &painter, qreal total)
{
    // Room for the padding on both sides of a cell, bold headers included.
    const qreal padding = QFontMetricsF(painter.font()).averageCharWidth() * 3;
    QList<qreal> widths;
    for (int column : columns) {
        QFont bold = painter.font();
        bold.setBold(true);
        qreal widest = QFontMetricsF(bold).horizontalAdvance(table.header.at(column));
        const QFontMetricsF metrics(painter.font());
        for (const QStringList &row : table.rows)
            widest = std::max(widest, metrics.horizontalAdvance(row.value(column)));
        widths.append(std::min(widest + padding, total * 0.35));
    }
    qreal sum = 0;
    for (qreal width : std::as_const(widths))
        sum += width;
    if (sum > total) {
        for (qreal &width : widths)
            width *= total / sum;
    }
    return widths;
}

void paintRow(ReportPages &writer, const QStringList &cells, const QList<int> &columns,
    const QList<qreal> &widths, bool header)
{
    QPainter &painter = writer.painter();
    writer.setFont(ReportPages::BodyPoints, header);
    const qreal height = writer.lineHeight();
    const qreal padding = QFontMetricsF(painter.font()).averageCharWidth();
    qreal x = 0;
    if (header)
        painter.fillRect(QRectF(0, writer.y(), writer.width(), height), QColor(0xe4, 0xe4, 0xe4));
    for (int index = 0; index < columns.size(); ++index) {
        const QRectF cell(x + padding, writer.y(), widths.at(index) - 2 * padding, height);
        const QString text = QFontMetricsF(painter.font())
                                 .elidedText(cells.value(columns.at(index)), Qt::ElideRight, cell.width());
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, text);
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
    const qreal height = writer.lineHeight();
    writer.reserve(2 * height);
    paintRow(writer, table.header, columns, widths, true);
    for (const QStringList &row : table.rows) {
        if (writer.reserve(height))
            paintRow(writer, table.header, columns, widths, true);
        paintRow(writer, row, columns, widths, false);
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
