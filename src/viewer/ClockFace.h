#pragma once

#include <QWidget>

// The clock of a timed test: a button-face field in a thin black frame, a circle 15 pixels across
// at the left and the time right of it as [h:]mm:ss. The circle is green while at least half of
// the limit is left, yellow while at least a tenth is, red below that.
//
// The owner keeps the count and hands it over with setTime(); the clock only draws it. Its width
// is 78 pixels, or as much more as the widest time it has to show takes in its font; its hint names
// the time left, its text is blue and bold (10 point by default; the owner may change the size
// through setFont()). A screen reader hears the hint with the time shown as its name and the time as
// its value; with a limit it is told the time left once when 5 minutes and once when 1 minute are
// left, and whenever the owner calls announceTime(). An owner that lets it take the focus gets a
// focus mark drawn.
class ClockFace : public QWidget
{
    Q_OBJECT

public:
    // What the clock shows while no limit is set (totalSeconds 0).
    enum class WithoutLimit {
        FrameOnly, // the empty field only
        ShownTime, // a circle in the button-shadow colour and the time given, such as the time elapsed
    };

    explicit ClockFace(WithoutLimit withoutLimit, QWidget *parent = nullptr);

    // Sets the limit and the seconds shown (left, or elapsed without a limit) and repaints.
    void setTime(quint16 totalSeconds, quint16 shownSeconds);
    quint16 totalSeconds() const { return m_totalSeconds; }
    quint16 shownSeconds() const { return m_shownSeconds; }

    // The time shown, as painted; empty when the clock shows none.
    QString shownText() const;
    // Tells a screen reader the time shown now ("Осталось времени: 04:59"), wherever the focus is.
    void announceTime();
    QString spokenTime() const;

    // "25:00", "00:59", "1:02:05": hours only when there is at least one.
    static QString timeText(quint16 seconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QColor circleColour() const;
    void fitWidth();

    const WithoutLimit m_withoutLimit;
    quint16 m_totalSeconds = 0;
    quint16 m_shownSeconds = 0;
};
