#include "JournalReport.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal BodyPoints = 8.0;
constexpr qreal TitlePoints = 14.0;
constexpr qreal HeadingPoints = 11.0;

// Lays text out down the pages of the device, opening a new page when the next line does not fit.
class PageWriter
{
public:
    explicit PageWriter(QPagedPaintDevice &device) : m_device(device), m_painter(&device)
    {
        m_page = QRectF(0, 0, device.width(), device.height());
        setFont(BodyPoints, false);
        m_bottom = m_page.bottom() - lineHeight() * 1.5;
        m_y = m_page.top();
        paintPageNumber();
    }

    QPainter &painter() { return m_painter; }
    qreal width() const { return m_page.width(); }
    qreal y() const { return m_y; }
    int pages() const { return m_pages; }

    void setFont(qreal points, bool bold)
    {
        QFont font(u"Liberation Sans"_s);
        font.setPointSizeF(points);
        font.setBold(bold);
        m_painter.setFont(font);
    }
    qreal lineHeight() const { return QFontMetricsF(m_painter.font()).height() * 1.35; }

    // Makes room for `height` below the current line; true when that opened a new page.
    bool reserve(qreal height)
    {
        if (m_y + height <= m_bottom)
            return false;
        newPage();
        return true;
    }
    void newPage()
    {
        m_device.newPage();
        ++m_pages;
        m_y = m_page.top();
        paintPageNumber();
    }
    void advance(qreal height) { m_y += height; }

    void line(const QString &text, qreal points, bool bold)
    {
        setFont(points, bold);
        const qreal height = lineHeight();
        reserve(height);
        m_painter.drawText(QRectF(0, m_y, width(), height), Qt::AlignLeft | Qt::AlignVCenter, text);
        m_y += height;
        setFont(BodyPoints, false);
    }

private:
    void paintPageNumber()
    {
        const QFont font = m_painter.font();
        setFont(BodyPoints, false);
        m_painter.drawText(QRectF(0, m_page.bottom() - lineHeight(), width(), lineHeight()),
            Qt::AlignRight | Qt::AlignVCenter, u"Страница "_s + QString::number(m_pages));
        m_painter.setFont(font);
    }

    QPagedPaintDevice &m_device;
    QPainter m_painter;
    QRectF m_page;
    qreal m_y = 0;
    qreal m_bottom = 0;
    int m_pages = 1;
};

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

void paintRow(PageWriter &writer, const QStringList &cells, const QList<int> &columns,
    const QList<qreal> &widths, bool header)
{
    QPainter &painter = writer.painter();
    writer.setFont(BodyPoints, header);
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
    writer.setFont(BodyPoints, false);
}

// The table, its header repeated on every page it reaches.
void paintTable(PageWriter &writer, const TableText &table)
{
    const QList<int> columns = shownColumns(table);
    writer.setFont(BodyPoints, false);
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

void paintHistogram(PageWriter &writer, const TestStatistics &statistics)
{
    QPainter &painter = writer.painter();
    writer.setFont(BodyPoints, false);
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
    PageWriter writer(device);
    writer.line(report.title, TitlePoints, true);
    writer.line(QLocale(QLocale::Russian).toString(report.date, u"d MMMM yyyy, HH:mm"_s), BodyPoints, false);
    writer.advance(writer.lineHeight());
    paintTable(writer, report.table);

    if (report.statistics) {
        writer.newPage();
        writer.line(report.statisticsTitle, HeadingPoints, true);
        for (const auto &[caption, value] : StatisticsSummaryOf(*report.statistics))
            writer.line(caption + u": "_s + value, BodyPoints, false);
        writer.advance(writer.lineHeight());
        paintHistogram(writer, *report.statistics);
        writer.advance(writer.lineHeight());
        paintTable(writer, QuestionTableOf(*report.statistics));
    }
    return writer.pages();
}
