/*
 * Checks a clock widget from three sides: the text it makes from seconds, the pixels it paints,
 * and what it tells a screen reader. The painting tests grab the widget into an image and look for
 * exact colours: the circle by its centre pixel, the time by the columns that hold blue. The alert
 * test feeds a series of times to one clock and compares what a spy heard with the expected texts.
 * A total of 0 seconds stands for no limit throughout.
 */
#include "AlertSpy.h"
#include "ClockFace.h"

#include <QAccessible>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The pixel positions and the expected text centre below are worked out from this size.
constexpr QSize clockSize(78, 32);

// Makes a new clock for each picture, so no earlier time can influence it. The image is in device
// pixels, so the fixed coordinates of the checks hold at a pixel ratio of 1.
QImage painted(ClockFace::WithoutLimit withoutLimit, quint16 totalSeconds, quint16 shownSeconds)
{
    ClockFace clock(withoutLimit);
    clock.resize(clockSize);
    clock.setTime(totalSeconds, shownSeconds);
    return clock.grab().toImage();
}

QColor circleCentre(const QImage &image)
{
    // The circle is 15 pixels wide, starts at x = 4 and is centred in the height: (32 - 15) / 2 =
    // 8 in whole numbers, so the pixel read is (11, 15).
    return image.pixelColor(4 + 7, (clockSize.height() - 15) / 2 + 7);
}

// The columns that hold a pixel of the given colour, as [first, last]; {-1, -1} when none does.
std::pair<int, int> columnsOf(const QImage &image, const QColor &colour)
{
    // Columns are scanned from left to right, so first is set once and last keeps moving. Only
    // exact matches count; blended edge pixels of smoothed text do not.
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour) {
                if (first < 0)
                    first = x;
                last = x;
            }
    return { first, last };
}

} // namespace

class tst_ClockFace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeText_data();
    void timeText();
    void circleColourFollowsTheShareLeft_data();
    void circleColourFollowsTheShareLeft();
    void textStandsCentredRightOfTheCircle();
    void withoutLimitTheFrameOnlyClockShowsItsFieldOnly();
    void withoutLimitTheShownTimeClockDrawsAShadowCircleAndTheTime();
    void screenReaderHearsTheTimeShown();
    void longLimitsFitBesideTheCircle_data();
    void longLimitsFitBesideTheCircle();
    void screenReaderIsAlertedAtFiveMinutesAndOneMinuteLeft_data();
    void screenReaderIsAlertedAtFiveMinutesAndOneMinuteLeft();
};

void tst_ClockFace::timeText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing left") << 0 << u"00:00"_s;
    QTest::newRow("under a minute") << 59 << u"00:59"_s;
    QTest::newRow("whole minutes") << 1500 << u"25:00"_s;
    // 3599 and 3600 are the two sides of the change of format: the hours appear only from one full
    // hour on, without a leading zero.
    QTest::newRow("just under an hour") << 3599 << u"59:59"_s;
    QTest::newRow("one hour") << 3600 << u"1:00:00"_s;
    QTest::newRow("hours, minutes and seconds") << 3725 << u"1:02:05"_s;
    // The largest quint16: 18 * 3600 + 12 * 60 + 15 = 65535.
    QTest::newRow("longest limit") << 65535 << u"18:12:15"_s;
}

void tst_ClockFace::timeText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(ClockFace::timeText(quint16(seconds)), text);
}

void tst_ClockFace::circleColourFollowsTheShareLeft_data()
{
    QTest::addColumn<int>("secondsLeft");
    QTest::addColumn<QColor>("colour");

    const QColor green(0, 128, 0);
    const QColor yellow(255, 255, 0);
    const QColor red(255, 0, 0);
    QTest::newRow("all left") << 100 << green;
    // Both limits belong to the better colour: with 100 in total, 50 is still green and 10 still
    // yellow, while 49 and 9 change.
    QTest::newRow("half left") << 50 << green;
    QTest::newRow("just under half") << 49 << yellow;
    QTest::newRow("a tenth") << 10 << yellow;
    QTest::newRow("just under a tenth") << 9 << red;
    QTest::newRow("none left") << 0 << red;
}

void tst_ClockFace::circleColourFollowsTheShareLeft()
{
    QFETCH(int, secondsLeft);
    QFETCH(QColor, colour);
    // The two kinds of clock differ only without a limit, so with one both must give the same
    // colour.
    for (const auto withoutLimit : { ClockFace::WithoutLimit::FrameOnly, ClockFace::WithoutLimit::ShownTime })
        QCOMPARE(circleCentre(painted(withoutLimit, 100, quint16(secondsLeft))), colour);
}

void tst_ClockFace::textStandsCentredRightOfTheCircle()
{
    const QImage image = painted(ClockFace::WithoutLimit::FrameOnly, 1500, 1500);
    const auto [first, last] = columnsOf(image, QColor(Qt::blue));
    // The circle covers columns 4 to 18, so the text has to leave column 19 free as well.
    QVERIFY(first > 4 + 15);
    // The last column, 77, belongs to the black frame.
    QVERIFY(last < clockSize.width() - 1);
    // The text is centred on the middle of the width less the circle, shifted past the circle.
    const double inkCentre = (first + last + 1) / 2.0;
    // (78 - 15) / 2 + 19 = 50.5. Ink from column 30 to 70 gives (30 + 70 + 1) / 2 = 50.5 too, the
    // 1 being there because last is inclusive. The tolerance allows for glyphs whose ink does not
    // fill their advance evenly.
    const double expected = (clockSize.width() - 15) / 2.0 + 19;
    QVERIFY2(qAbs(inkCentre - expected) <= 1.5, qPrintable(u"%1 against %2"_s.arg(inkCentre).arg(expected)));
}

void tst_ClockFace::withoutLimitTheFrameOnlyClockShowsItsFieldOnly()
{
    ClockFace clock(ClockFace::WithoutLimit::FrameOnly);
    const QColor face = clock.palette().color(QPalette::Button);
    // The shown second must leave no trace, as there is no limit. The loop below leaves out the
    // one-pixel frame and requires the plain button colour everywhere inside it.
    const QImage image = painted(ClockFace::WithoutLimit::FrameOnly, 0, 1);
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(image.pixelColor(clockSize.width() - 1, clockSize.height() - 1), QColor(Qt::black));
    for (int x = 1; x < image.width() - 1; ++x)
        for (int y = 1; y < image.height() - 1; ++y)
            QCOMPARE(image.pixelColor(x, y).rgb(), face.rgb());
}

void tst_ClockFace::withoutLimitTheShownTimeClockDrawsAShadowCircleAndTheTime()
{
    ClockFace clock(ClockFace::WithoutLimit::ShownTime);
    const QImage image = painted(ClockFace::WithoutLimit::ShownTime, 0, 75);
    QCOMPARE(circleCentre(image).rgb(), clock.palette().color(QPalette::Dark).rgb());
    // This also proves that a time is drawn: without blue pixels first would be -1.
    QVERIFY(columnsOf(image, QColor(Qt::blue)).first > 4 + 15);
}

void tst_ClockFace::screenReaderHearsTheTimeShown()
{
    ClockFace clock(ClockFace::WithoutLimit::FrameOnly);
    QCOMPARE(clock.accessibleName(), u"Время, оставшееся до завершения тестирования"_s);
    clock.setTime(1500, 59);
    // The interface belongs to Qt and is not deleted here. It is asked again after the second
    // setTime, so its answers must follow the clock's present state.
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(&clock);
    QVERIFY(heard);
    // The name carries the time, as the reader reads a field that takes the focus.
    QCOMPARE(heard->text(QAccessible::Name), u"Время, оставшееся до завершения тестирования: 00:59"_s);
    QCOMPARE(heard->text(QAccessible::Value), u"00:59"_s);
    QCOMPARE(clock.spokenTime(), u"Осталось времени: 00:59"_s);
    clock.setTime(0, 1);
    QCOMPARE(heard->text(QAccessible::Name), u"Время, оставшееся до завершения тестирования"_s);
    QCOMPARE(heard->text(QAccessible::Value), QString());
}

void tst_ClockFace::longLimitsFitBesideTheCircle_data()
{
    QTest::addColumn<int>("seconds");
    QTest::newRow("25 minutes") << 1500;
    QTest::newRow("10 hours") << 36000;
    // 65520 seconds, the most whole minutes a quint16 can hold; 1093 minutes would be 65580.
    QTest::newRow("1092 minutes") << 1092 * 60;
    QTest::newRow("longest limit") << 65535;
}

void tst_ClockFace::longLimitsFitBesideTheCircle()
{
    QFETCH(int, seconds);
    for (const int points : { 10, 16 }) {
        ClockFace clock(ClockFace::WithoutLimit::FrameOnly);
        QFont large = clock.font();
        large.setPointSize(points);
        clock.setFont(large);
        // One second below the limit can be a shorter text: 36000 is "10:00:00", 35999 is
        // "9:59:59". The room is therefore measured at the end against the text of the limit
        // itself.
        clock.setTime(quint16(seconds), quint16(seconds - 1));
        // Only the height is set; the width stays the one the clock took for its font and limit,
        // which is what is tested.
        clock.resize(clock.width(), 32);
        QVERIFY(clock.width() >= 78);
        const QImage image = clock.grab().toImage();
        const auto [first, last] = columnsOf(image, QColor(Qt::blue));
        QVERIFY2(first > 4 + 15, qPrintable(QString::number(first)));
        QVERIFY2(last < image.width() - 1, qPrintable(u"%1 of %2"_s.arg(last).arg(image.width())));
        const int textWidth
            = QFontMetrics(clock.font()).horizontalAdvance(ClockFace::timeText(quint16(seconds)));
        QVERIFY(image.width() - (4 + 15) >= textWidth);
    }
}

void tst_ClockFace::screenReaderIsAlertedAtFiveMinutesAndOneMinuteLeft_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QStringList>("told");

    // Each mark is told once, as it is reached: 300 and 60 speak, while 299, 298 and 59 stay
    // quiet.
    QTest::newRow("counting down") << 600 << QList<int> { 302, 301, 300, 299, 298, 61, 60, 59, 0 }
                                   << QStringList { u"Осталось времени: 05:00"_s,
                                          u"Осталось времени: 01:00"_s };
    // Going from 400 to 30 passes 300 and 60 in one step and gives a single alert, with the time
    // really shown.
    QTest::newRow("a jump over both marks")
        << 600 << QList<int> { 400, 30, 20 } << QStringList { u"Осталось времени: 00:30"_s };
    // Starting on the five-minute mark is not reaching it, so only 60 is told.
    QTest::newRow("limit of five minutes")
        << 300 << QList<int> { 300, 299, 61, 60 } << QStringList { u"Осталось времени: 01:00"_s };
    QTest::newRow("no limit") << 0 << QList<int> { 400, 300, 60 } << QStringList();
}

void tst_ClockFace::screenReaderIsAlertedAtFiveMinutesAndOneMinuteLeft()
{
    QFETCH(int, limit);
    QFETCH(QList<int>, shown);
    QFETCH(QStringList, told);
    ClockFace clock(ClockFace::WithoutLimit::ShownTime);
    // The starting time is set before the spy exists, so the recorded alerts come from the
    // countdown alone.
    clock.setTime(quint16(limit), quint16(limit));
    const AlertSpy spy;
    for (const int seconds : shown)
        clock.setTime(quint16(limit), quint16(seconds));
    QStringList heard;
    for (const AlertSpy::Alert &alert : spy.alerts()) {
        QCOMPARE(alert.source.data(), &clock);
        heard << alert.text;
    }
    QCOMPARE(heard, told);
}

QTEST_MAIN(tst_ClockFace)
#include "tst_clockface.moc"
