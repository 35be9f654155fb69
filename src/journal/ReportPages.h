#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;

// Lays a printed report out down the pages of a PDF writer or a printer: lines and wrapped
// paragraphs from the top, a new page when the next line does not fit, the page number at the foot.
class ReportPages
{
public:
    static constexpr qreal BodyPoints = 8.0;
    static constexpr qreal HeadingPoints = 11.0;
    static constexpr qreal TitlePoints = 14.0;

    explicit ReportPages(QPagedPaintDevice &device);

    QPainter &painter() { return m_painter; }
    qreal width() const { return m_page.width(); }
    qreal y() const { return m_y; }
    int pages() const { return m_pages; }

    void setFont(qreal points, bool bold);
    qreal lineHeight() const;

    // Makes room for `height` below the current line; true when that opened a new page.
    bool reserve(qreal height);
    // The height left above the foot of this page, and that of a whole page.
    qreal room() const { return m_bottom - m_y; }
    qreal pageRoom() const { return m_bottom - m_page.top(); }
    void newPage();
    void advance(qreal height) { m_y += height; }

    void line(const QString &text, qreal points, bool bold);
    // The text wrapped at word boundaries, `indent` in from the left edge, running on over pages.
    void paragraph(const QString &text, qreal indent = 0, bool bold = false);
    // The lines of the text in the painter's font within `width`: broken between words, and inside a
    // word only where the word alone is wider.
    QStringList wrappedLines(const QString &text, qreal width);

private:
    void paintPageNumber();

    QPagedPaintDevice &m_device;
    QPainter m_painter;
    QRectF m_page;
    qreal m_y = 0;
    qreal m_bottom = 0;
    int m_pages = 1;
};
