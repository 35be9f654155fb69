#include "ClockFace.h"

#include "ScreenReaderAlerts.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int clockWidth = 78;
constexpr int circleLeft = 4;
constexpr int circleSize = 15;
constexpr int textAreaLeft = circleLeft + circleSize;
constexpr int textMargin = 4;
// The times left at which a screen reader is alerted, in seconds.
constexpr quint16 alertSeconds[] = { 5 * 60, 60 };

// What a screen reader reads of the clock: its hint and the time shown now as the name, the time as
// the value. The name is made when it is asked for, so a reader coming to the clock hears the time
// of that moment, and the count sends no change a second.
class AccessibleClock final : public QAccessibleWidget
{
public:
    explicit AccessibleClock(ClockFace *clock) : QAccessibleWidget(clock, QAccessible::StaticText) { }

    QString text(QAccessible::Text kind) const override
    {
        const QString time = static_cast<const ClockFace *>(object())->shownText();
        if (kind == QAccessible::Value)
            return time;
        const QString text = QAccessibleWidget::text(kind);
        return kind == QAccessible::Name && !time.isEmpty() ? text + u": "_s + time : text;
    }
};

QAccessibleInterface *accessibleClock(const QString &className, QObject *object)
{
    if (className == QLatin1String(ClockFace::staticMetaObject.className()) && object->isWidgetType())
        return new AccessibleClock(static_cast<ClockFace *>(object));
    return nullptr;
}

} // namespace

ClockFace::ClockFace(WithoutLimit withoutLimit, QWidget *parent)
    : QWidget(parent), m_withoutLimit(withoutLimit)
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessibleClock), true);
    Q_UNUSED(factoryInstalled);
    setFixedWidth(clockWidth);
    setToolTip(u"Время, оставшееся до завершения тестирования"_s);
    // The time is only painted; a screen reader is told it through the name and the value.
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
    const quint16 before = m_shownSeconds;
    m_totalSeconds = totalSeconds;
    m_shownSeconds = shownSeconds;
    fitWidth();
    update();
    // Only the last mark passed is told, when the count jumps over both.
    const auto passed = std::find_if(std::rbegin(alertSeconds), std::rend(alertSeconds),
        [&](quint16 mark) { return before > mark && shownSeconds <= mark && totalSeconds > mark; });
    if (passed != std::rend(alertSeconds))
        announceTime();
}

QString ClockFace::shownText() const
{
    const bool timeShown = m_totalSeconds != 0 || m_withoutLimit == WithoutLimit::ShownTime;
    return timeShown ? timeText(m_shownSeconds) : QString();
}

void ClockFace::announceTime()
{
    ScreenReaderAlerts::raise(this, spokenTime());
}

QString ClockFace::spokenTime() const
{
    const QString time = shownText();
    return time.isEmpty() ? QString() : u"Осталось времени: %1"_s.arg(time);
}

void ClockFace::fitWidth()
{
    // The limit is the widest time a countdown shows; a clock of elapsed time grows as it counts.
    const QString widest = timeText(std::max(m_totalSeconds, m_shownSeconds));
    const int needed = textAreaLeft + 2 * textMargin + QFontMetrics(font()).horizontalAdvance(widest);
    setFixedWidth(std::max(clockWidth, needed));
}

void ClockFace::focusInEvent(QFocusEvent *event)
{
    // A reader keeps the name it read last; told of a change, it asks again, so the time it reads
    // with the focus is the time of now. Told before the focus itself, which Qt tells after this.
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QWidget::focusInEvent(event);
}

void ClockFace::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitWidth();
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

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        focus.backgroundColor = face;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
