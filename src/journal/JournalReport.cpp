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

QFont cellFont(const QPainter &painter, bool header)
{
    QFont font = painter.font();
    font.setBold(header);
    return font;
}

// A word wider than this share of the line is not kept whole: a long name without blanks wraps
// inside its cell instead of squeezing every other column.
constexpr qreal MostWordShare = 0.12;

// The width of the whole text and of its longest word.
std::pair<qreal, qreal> textWidths(const QFontMetricsF &metrics, const QString &text)
{
    qreal longestWord = 0;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
        longestWord = std::max(longestWord, metrics.horizontalAdvance(word));
    return { metrics.horizontalAdvance(text), longestWord };
}

// Column widths from their texts. When the texts do not fit on one line each, the widest columns
// are narrowed to one common width, never below their longest word (as long as it is not too
// long), so a cell wraps between words and short texts keep a line of their own.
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
        least.append(std::min(longestWord, total * MostWordShare) + padding);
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

// A row of the table broken into the lines of each of its cells.
struct LaidRow
{
    bool header = false;
    QList<QStringList> cells; // per shown column, its lines
    int lines = 1;
};

class TableLayout
{
public:
    TableLayout(ReportPages &writer, const TableText &table)
        : m_writer(writer), m_columns(shownColumns(table))
    {
        m_writer.setFont(ReportPages::BodyPoints, false);
        m_widths = columnWidths(table, m_columns, m_writer.painter(), m_writer.width());
        m_header = lay(table.header, true);
    }

    // The table, its header repeated on every page it reaches; a row taller than the room left
    // goes on to the next page, and one taller than a page is split between lines.
    void paint(const QList<QStringList> &rows)
    {
        if (m_writer.room() < height(m_header.lines) + height(1))
            m_writer.newPage();
        paintLines(m_header, 0, m_header.lines);
        for (const QStringList &cells : rows) {
            const LaidRow row = lay(cells, false);
            int from = 0;
            while (from < row.lines) {
                const int fit = linesThatFit();
                const bool wholeOnNextPage = from == 0 && height(row.lines) <= pageRoomBelowHeader();
                if (fit < 1 || (fit < row.lines && wholeOnNextPage)) {
                    m_writer.newPage();
                    paintLines(m_header, 0, m_header.lines);
                    continue;
                }
                const int to = std::min(row.lines, from + fit);
                paintLines(row, from, to);
                from = to;
            }
        }
    }

private:
    void setFont(bool header) { m_writer.setFont(ReportPages::BodyPoints, header); }

    LaidRow lay(const QStringList &cells, bool header)
    {
        setFont(header);
        const qreal padding = QFontMetricsF(m_writer.painter().font()).averageCharWidth();
        LaidRow row;
        row.header = header;
        for (qsizetype index = 0; index < m_columns.size(); ++index) {
            const QString text = cells.value(m_columns.at(index));
            row.cells.append(text.isEmpty() ? QStringList()
                                            : m_writer.wrappedLines(text, m_widths.at(index) - 2 * padding));
            row.lines = std::max(row.lines, int(row.cells.last().size()));
        }
        setFont(false);
        return row;
    }

    qreal spacing() const { return QFontMetricsF(m_writer.painter().font()).lineSpacing(); }
    // The blank around the lines of a row, as a single line has it.
    qreal blank() const { return m_writer.lineHeight() - QFontMetricsF(m_writer.painter().font()).height(); }
    qreal height(int lines) const { return lines * spacing() + blank(); }
    qreal pageRoomBelowHeader() const { return m_writer.pageRoom() - height(m_header.lines); }
    int linesThatFit() const { return int((m_writer.room() - blank()) / spacing()); }

    void paintLines(const LaidRow &row, int from, int to)
    {
        QPainter &painter = m_writer.painter();
        const qreal rowHeight = height(to - from);
        const qreal tableWidth = std::accumulate(m_widths.cbegin(), m_widths.cend(), 0.0);
        if (row.header)
            painter.fillRect(QRectF(0, m_writer.y(), tableWidth, rowHeight), QColor(0xe4, 0xe4, 0xe4));
        setFont(row.header);
        const qreal padding = QFontMetricsF(painter.font()).averageCharWidth();
        const qreal top = m_writer.y() + blank() / 2;
        qreal x = 0;
        for (qsizetype index = 0; index < m_columns.size(); ++index) {
            const QStringList &lines = row.cells.at(index);
            for (int line = from; line < std::min(to, int(lines.size())); ++line) {
                painter.drawText(QRectF(x + padding, top + (line - from) * spacing(),
                                     m_widths.at(index) - 2 * padding, spacing()),
                    Qt::AlignLeft | Qt::AlignTop, lines.at(line));
            }
            x += m_widths.at(index);
        }
        setFont(false);
        painter.setPen(QColor(0xb0, 0xb0, 0xb0));
        painter.drawLine(QPointF(0, m_writer.y() + rowHeight), QPointF(x, m_writer.y() + rowHeight));
        painter.setPen(Qt::black);
        m_writer.advance(rowHeight);
    }

    ReportPages &m_writer;
    QList<int> m_columns;
    QList<qreal> m_widths;
    LaidRow m_header;
};

void paintTable(ReportPages &writer, const TableText &table)
{
    TableLayout(writer, table).paint(table.rows);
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

int paintJournalReport(QPagedPaintDevice &device, const JournalReport &report)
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
        for (const auto &[caption, value] : statisticsSummaryOf(*report.statistics))
            writer.line(caption + u": "_s + value, ReportPages::BodyPoints, false);
        writer.advance(writer.lineHeight());
        paintHistogram(writer, *report.statistics);
        writer.advance(writer.lineHeight());
        paintTable(writer, questionTableOf(*report.statistics));
    }
    return writer.pages();
}
