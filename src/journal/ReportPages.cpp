#include "ReportPages.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>

using namespace Qt::StringLiterals;

ReportPages::ReportPages(QPagedPaintDevice &device) : m_device(device), m_painter(&device)
{
    m_page = QRectF(0, 0, device.width(), device.height());
    setFont(BodyPoints, false);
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
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QRectF room(indent, 0, width() - indent, m_bottom);
    const qreal height = std::max(lineHeight(),
        m_painter.boundingRect(room, flags, text).height() + lineHeight()
            - QFontMetricsF(m_painter.font()).height());
    reserve(height);
    m_painter.drawText(QRectF(indent, m_y, width() - indent, height), flags, text);
    m_y += height;
    setFont(BodyPoints, false);
}

void ReportPages::paintPageNumber()
{
    const QFont font = m_painter.font();
    setFont(BodyPoints, false);
    m_painter.drawText(QRectF(0, m_page.bottom() - lineHeight(), width(), lineHeight()),
        Qt::AlignRight | Qt::AlignVCenter, u"Страница "_s + QString::number(m_pages));
    m_painter.setFont(font);
}
