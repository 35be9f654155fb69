/*
 * Keeps a vertical position in device units and moves it down as text is drawn. Text is measured
 * in the current font, room is reserved for it, which may start a new page, and only then is it
 * drawn at the position. The line and paragraph methods leave the painter in the regular body
 * font, which is what lineHeight measures for a caller afterwards.
 */
#include "ReportPages.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QTextLayout>

using namespace Qt::StringLiterals;

ReportPages::ReportPages(QPagedPaintDevice &device) : m_device(device), m_painter(&device)
{
    m_page = QRectF(0, 0, device.width(), device.height());
    setFont(BodyPoints, false);
    // The foot takes one and a half body lines: one for the page number, half as a gap above it.
    // The body font must be set before this, as lineHeight reads the painter's font.
    m_bottom = m_page.bottom() - lineHeight() * 1.5;
    m_y = m_page.top();
    paintPageNumber();
}

void ReportPages::setFont(qreal points, bool bold)
{
    QFont font(u"Liberation Sans"_s);
    font.setPointSizeF(points);
    font.setBold(bold);
    m_painter.setFont(font);
}

qreal ReportPages::lineHeight() const
{
    return QFontMetricsF(m_painter.font()).height() * 1.35;
}

// A height that ends exactly at the foot still fits. At most one page is opened and the height
// isn't checked again, so content taller than pageRoom has to be split by the caller.
bool ReportPages::reserve(qreal height)
{
    if (m_y + height <= m_bottom)
        return false;
    newPage();
    return true;
}

void ReportPages::newPage()
{
    m_device.newPage();
    ++m_pages;
    m_y = m_page.top();
    paintPageNumber();
}

void ReportPages::line(const QString &text, qreal points, bool bold)
{
    setFont(points, bold);
    const qreal height = lineHeight();
    reserve(height);
    m_painter.drawText(QRectF(0, m_y, width(), height), Qt::AlignLeft | Qt::AlignVCenter, text);
    m_y += height;
    setFont(BodyPoints, false);
}

void ReportPages::paragraph(const QString &text, qreal indent, bool bold)
{
    setFont(BodyPoints, bold);
    const QFontMetricsF metrics(m_painter.font());
    const qreal spacing = metrics.lineSpacing();
    // The blank below the last line, as a single line has it.
    const qreal blank = lineHeight() - metrics.height();
    const QStringList lines = wrappedLines(text, width() - indent);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // The last line also reserves the blank that follows it, so a paragraph doesn't end with
        // its blank running into the foot.
        reserve(index + 1 == lines.size() ? spacing + blank : spacing);
        // The position is read after reserve, which may have moved it to the top of a new page.
        m_painter.drawText(QRectF(indent, m_y + blank / 2, width() - indent, spacing),
            Qt::AlignLeft | Qt::AlignTop, lines.at(index));
        m_y += spacing;
    }
    m_y += lines.isEmpty() ? lineHeight() : blank;
    setFont(BodyPoints, false);
}

QStringList ReportPages::wrappedLines(const QString &text, qreal width)
{
    QTextLayout layout(text, m_painter.font(), m_painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // The width must be set before the line's length is read or the next line created, since it
    // decides where the line ends.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

void ReportPages::paintPageNumber()
{
    // A page can open in the middle of a bold paragraph or a heading, so the font in use is put
    // back after the number is drawn.
    const QFont font = m_painter.font();
    setFont(BodyPoints, false);
    m_painter.drawText(QRectF(0, m_page.bottom() - lineHeight(), width(), lineHeight()),
        Qt::AlignRight | Qt::AlignVCenter, u"Страница "_s + QString::number(m_pages));
    m_painter.setFont(font);
}
