/*
 * Pins the arithmetic of three free functions that give the gap between variants, the number of
 * lines a text takes and the rectangle of a picture. Qt Test runs each test slot once for every
 * row of the _data slot named after it. Two slots share their names with the functions they test,
 * so the leading :: is what reaches the function and not the slot.
 */
#include "PictureFit.h"
#include "ViewerLayout.h"

#include <QTest>

class tst_ViewerLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void variantGap_data();
    void variantGap();
    void variantLineCount_data();
    void variantLineCount();
    void pictureIsFittedToThePane_data();
    void pictureIsFittedToThePane();
};

// The rows agree with a step of spaceBelow / count and a gap of the step less 13. A step under 23
// counts as 25 and one over 35 as 32: 100 / 2 = 50 becomes 32, and the gap is 19.
void tst_ViewerLayout::variantGap_data()
{
    QTest::addColumn<int>("spaceBelow");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("gap");

    QTest::newRow("step 10 is taken as 25") << 100 << 10 << 12;
    QTest::newRow("step 50 is taken as 32") << 100 << 2 << 19;
    QTest::newRow("step 30 stays") << 90 << 3 << 17;
    QTest::newRow("step 23 stays") << 69 << 3 << 10;
    // 68 / 3 is 22.67. Cut to 22 it counts as 25 and gives 12; rounded to 23 it would stay and
    // give 10.
    QTest::newRow("step 22 is taken as 25") << 68 << 3 << 12;
    QTest::newRow("step 35 stays") << 70 << 2 << 22;
    QTest::newRow("step 36 is taken as 32") << 72 << 2 << 19;
    QTest::newRow("the share is truncated") << 104 << 4 << 13;
    QTest::newRow("no space at all") << -20 << 3 << 12;
}

void tst_ViewerLayout::variantGap()
{
    QFETCH(int, spaceBelow);
    QFETCH(int, count);
    QFETCH(int, gap);
    QCOMPARE(::variantGap(spaceBelow, count), gap);
}

// The rows agree with textWidth / labelWidth + 0.47, rounded and never below 1: 320 / 300 + 0.47 =
// 1.54 gives 2 lines.
void tst_ViewerLayout::variantLineCount_data()
{
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("lines");

    QTest::newRow("empty text") << 0 << 300 << 1;
    QTest::newRow("short text") << 40 << 300 << 1;
    QTest::newRow("just fits") << 300 << 300 << 1;
    QTest::newRow("over half a line more still one") << 159 << 300 << 1;
    QTest::newRow("a little over one line") << 320 << 300 << 2;
    QTest::newRow("a little over two lines") << 620 << 300 << 3;
    QTest::newRow("ratio 2.03 plus 0.47 is a half, to even") << 203 << 100 << 2;
    QTest::newRow("ratio 1.03 plus 0.47 is a half, to even") << 103 << 100 << 2;
}

void tst_ViewerLayout::variantLineCount()
{
    QFETCH(int, textWidth);
    QFETCH(int, labelWidth);
    QFETCH(int, lines);
    QCOMPARE(::variantLineCount(textWidth, labelWidth), lines);
}

// The rows leave a margin of one pixel on each side and centre the picture: 182 - 2 = 180 wide,
// 180 * 100 / 200 = 90 high, top at (300 - 90) / 2 = 105.
void tst_ViewerLayout::pictureIsFittedToThePane_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("rect");

    QTest::newRow("wide picture fills the width")
        << QSize(200, 100) << QSize(182, 300) << QRect(1, 105, 180, 90);
    QTest::newRow("tall picture fills the height, 74.5 to even")
        << QSize(100, 400) << QSize(182, 300) << QRect(54, 1, 74, 298);
    QTest::newRow("square picture in a low pane") << QSize(50, 50) << QSize(182, 100) << QRect(42, 1, 98, 98);
}

void tst_ViewerLayout::pictureIsFittedToThePane()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, client);
    QFETCH(QRect, rect);
    QCOMPARE(::fitPicture(picture, client), rect);
}

QTEST_APPLESS_MAIN(tst_ViewerLayout)
#include "tst_viewerlayout.moc"
