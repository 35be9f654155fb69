/*
 * Checks that fitToArea() and fitToScreen() give a window its wanted size where there is room and
 * shrink it where there is not. A window's minimum size may itself exceed the area, so the minimum
 * has to give way too. The tests check bounds rather than exact sizes, which leaves the margin
 * around the window free to change.
 */
#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

// Windows sized for a screen smaller than they would like.
class tst_ScreenFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fitsTheAvailableArea_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("available");
        // Only the height is too large here (820 against 773). The lower bounds below come to
        // min(1200, 1180) = 1180 and min(820, 673) = 673.
        QTest::newRow("journal on 1280x800 less a panel")
            << QSize(1200, 820) << QSize(760, 480) << QRect(0, 27, 1280, 773);
        // The minimum height of 498 alone exceeds the 480 available.
        QTest::newRow("remote window on 800x480")
            << QSize(742, 498) << QSize(742, 498) << QRect(0, 0, 800, 480);
        // Here the minimum is too large in both directions.
        QTest::newRow("a netbook") << QSize(1200, 820) << QSize(720, 520) << QRect(0, 0, 640, 400);
    }

    void fitsTheAvailableArea()
    {
        QFETCH(QSize, wanted);
        QFETCH(QSize, minimum);
        QFETCH(QRect, available);
        QWidget window;
        // Set before fitting, because QWidget does not resize below its minimum; shrinking works
        // only if fitToArea() lowers the minimum as well.
        window.setMinimumSize(minimum);
        fitToArea(window, wanted, available);
        // Strictly smaller, so some of the area is left free around the window.
        QVERIFY(window.width() < available.width());
        QVERIFY(window.height() < available.height());
        QVERIFY(window.minimumWidth() <= window.width());
        QVERIFY(window.minimumHeight() <= window.height());
        // As large as it can be within the area, up to what it wants.
        QVERIFY(window.width() >= std::min(wanted.width(), available.width() - 100));
        QVERIFY(window.height() >= std::min(wanted.height(), available.height() - 100));
    }

    void keepsAWindowThatFits()
    {
        QWidget window;
        window.setMinimumSize(300, 200);
        fitToArea(window, QSize(600, 400), QRect(0, 0, 1920, 1080));
        QCOMPARE(window.size(), QSize(600, 400));
        // With room to spare, the minimum must be left as it was.
        QCOMPARE(window.minimumSize(), QSize(300, 200));
    }

    void usesTheWindowsScreen()
    {
        QWidget window;
        // Far larger than a screen, so the available area decides the result. The window has not
        // been shown or moved, so its screen is the primary one.
        fitToScreen(window, QSize(100000, 100000));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(window.width() < available.width());
        QVERIFY(window.height() < available.height());
    }
};

QTEST_MAIN(tst_ScreenFit)
#include "tst_screenfit.moc"
