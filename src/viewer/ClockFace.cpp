#include "ClockFace.h"

#include <QFontMetrics>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int clockWidth = 78;
constexpr int circleLeft = 4;
constexpr int circleSize = 15;
constexpr int textAreaLeft = circleLeft + circleSize;

} // namespace

ClockFace::ClockFace(WithoutLimit withoutLimit, QWidget *parent)
    : QWidget(parent), m_withoutLimit(withoutLimit)
{
    setFixedWidth(clockWidth);
    setToolTip(u"Время, оставшееся до завершения тестирования"_s);
    // The time is only painted; a screen reader is told it through the description.
    setAccessibleName(toolTip());
    QFont clockFont(u"MS Sans Serif"_s, 10);
    clockFont.setBold(true);
    setFont(clockFont);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::blue);
    setPalette(colours);
}

void ClockFace::setTime(quint16 totalSeconds, quint16 shownSeconds)
{
    m_totalSeconds = totalSeconds;
    m_shownSeconds = shownSeconds;
    const bool timeShown = totalSeconds != 0 || m_withoutLimit == WithoutLimit::ShownTime;
    setAccessibleDescription(timeShown ? timeText(shownSeconds) : QString());
    update();
}

QString ClockFace::timeText(quint16 seconds)
{
    const int hours = seconds / 3600;
    const int minutes = seconds % 3600 / 60;
    const int rest = seconds % 60;
    const QString minutesAndSeconds
        = u"%1:%2"_s.arg(minutes, 2, 10, QChar(u'0')).arg(rest, 2, 10, QChar(u'0'));
    return hours > 0 ? u"%1:"_s.arg(hours) + minutesAndSeconds : minutesAndSeconds;
}

QColor ClockFace::circleColour() const
{
    if (m_totalSeconds == 0)
        return palette().color(QPalette::Dark);
    const int percentLeft = m_shownSeconds * 100 / m_totalSeconds;
    if (percentLeft >= 50)
        return QColor(0, 128, 0);
    if (percentLeft >= 10)
        return QColor(255, 255, 0);
    return QColor(255, 0, 0);
}

void ClockFace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor face = palette().color(QPalette::Button);
    painter.setPen(Qt::black);
    painter.setBrush(face);
    // A one-pixel outline covers one pixel more than the rectangle's size.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_totalSeconds == 0 && m_withoutLimit == WithoutLimit::FrameOnly)
        return;

    const int circleTop = (height() - circleSize) / 2;
    painter.setBrush(circleColour());
    painter.drawEllipse(QRect(circleLeft, circleTop, circleSize - 1, circleSize - 1));

    const QString text = timeText(m_shownSeconds);
    const QFontMetrics metrics(font());
    const int left = (width() - circleSize - metrics.horizontalAdvance(text)) / 2 + textAreaLeft;
    const int top = (height() - metrics.height()) / 2;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPoint(left, top + metrics.ascent()), text);
}
