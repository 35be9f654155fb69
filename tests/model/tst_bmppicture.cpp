/*
 * Checks that a picture given in any of several image formats ends up as a plain bitmap, and that
 * a bitmap's size and end are taken from its headers. Most inputs are encoded in memory from one
 * small image; two bitmap variants come from fixture files, and the header cases are built byte by
 * byte. Conversions go through setImageData or setImage, then through a shared helper that reads
 * the stored bytes back with more data behind them.
 */
#include "BmpPicture.h"
#include "LayoutBuilder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QtEndian>

namespace {

// Gives an empty array when the file cannot be opened, so a test has to check for that before
// using the data.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(OZMEL_TEST_DATA "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The result of save() is not passed on: a format without a writer shows up as an empty array.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage sampleImage()
{
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Two different colours in opposite corners make a flipped image or swapped colour channels
    // visible.
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(4, 2, qRgb(0, 0, 255));
    return image;
}

// The stored form must be an uncompressed bitmap with the 40-byte info header, delimited exactly.
void verifyStoredAsPlainBmp(const BmpPicture &picture)
{
    const QByteArray &bmp = picture.bmpData();
    QVERIFY(bmp.startsWith("BM"));
    // Offset 14 is where the info header starts, with its own size as first field; its compression
    // field lies 16 bytes further on, at 30.
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 14), 40u);
    QCOMPARE(qFromLittleEndian<quint32>(bmp.constData() + 30), 0u);
    QBuffer buffer;
    // The extra bytes stand for whatever follows a picture in a layout. Reading must stop right
    // before them, neither taking one of them nor leaving a picture byte behind.
    buffer.setData(bmp + "next");
    buffer.open(QIODevice::ReadOnly);
    const auto reread = BmpPicture::read(buffer);
    QVERIFY(reread.has_value());
    QCOMPARE(reread->bmpData(), bmp);
    QCOMPARE(buffer.readAll(), QByteArray("next"));
}

} // namespace

// Lets the struct travel through a test data column and be fetched back.
Q_DECLARE_METATYPE(BmpHeaderFields)

class tst_BmpPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void otherImageKindsAreStoredAsBmp_data();
    void otherImageKindsAreStoredAsBmp();
    void transparencyIsShownOnWhite();
    void plainBmpIsKeptAsGiven();
    void unreadableDataLeavesThePicture();
    void sizeComesFromTheHeaders_data();
    void sizeComesFromTheHeaders();
};

void tst_BmpPicture::otherImageKindsAreStoredAsBmp_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("size");
    QTest::newRow("png") << encoded(sampleImage(), "PNG") << QSize(5, 3);
    QTest::newRow("jpeg") << encoded(sampleImage(), "JPEG") << QSize(5, 3);
    QTest::newRow("run-length bmp") << fixture("rle8.bmp") << QSize(4, 3);
    QTest::newRow("bmp with a version 5 header") << fixture("v5header.bmp") << QSize(3, 2);
}

void tst_BmpPicture::otherImageKindsAreStoredAsBmp()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, size);
    // A missing fixture or image plugin stops the test here instead of looking like a conversion
    // error.
    QVERIFY(!data.isEmpty());
    BmpPicture picture;
    QVERIFY(picture.setImageData(data));
    verifyStoredAsPlainBmp(picture);
    QCOMPARE(picture.size(), size);
    // The reference is decoded from the same data, not taken from the sample image, because JPEG
    // is lossy and its pixels differ from the source.
    const QImage original = QImage::fromData(data).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.toImage().convertToFormat(QImage::Format_RGB32), original);
}

void tst_BmpPicture::transparencyIsShownOnWhite()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    // Fully transparent black: dropping the alpha channel alone would leave a black pixel, while
    // blending onto white gives 255, 255, 255.
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(255, 0, 0, 255));
    BmpPicture picture;
    QVERIFY(picture.setImageData(encoded(image, "PNG")));
    verifyStoredAsPlainBmp(picture);
    QCOMPARE(picture.toImage().pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(picture.toImage().pixel(1, 0), qRgb(255, 0, 0));
}

void tst_BmpPicture::plainBmpIsKeptAsGiven()
{
    QByteArray bmp = encoded(sampleImage(), "BMP");
    bmp[38] = 0x13; // an unusual resolution that a rewrite would not keep
    BmpPicture picture;
    QVERIFY(picture.setImageData(bmp));
    QCOMPARE(picture.bmpData(), bmp);
    QCOMPARE(picture.toImage().convertToFormat(QImage::Format_RGB32), sampleImage());
}

void tst_BmpPicture::unreadableDataLeavesThePicture()
{
    BmpPicture picture;
    QVERIFY(picture.setImage(sampleImage()));
    const QByteArray before = picture.bmpData();
    QVERIFY(!picture.setImageData("not an image"));
    // The first 40 bytes begin like a real bitmap but end inside the headers, which take 14 + 40 =
    // 54 bytes.
    QVERIFY(!picture.setImageData(before.left(40)));
    QVERIFY(!picture.setImage(QImage()));
    QCOMPARE(picture.bmpData(), before);
}

void tst_BmpPicture::sizeComesFromTheHeaders_data()
{
    QTest::addColumn<BmpHeaderFields>("fields");
    QTest::addColumn<QSize>("size");
    BmpHeaderFields topDown;
    topDown.width = 3;
    topDown.height = -4;
    BmpHeaderFields core;
    // This header is 12 bytes and its colours take 3 bytes each: 14 + 12 + 16 * 3 = 74 bytes, then
    // one row of 4.
    core.coreHeader = true;
    core.bitCount = 4;
    core.width = 6;
    core.height = 1;
    QTest::newRow("top-down") << topDown << QSize(3, 4);
    QTest::newRow("core header") << core << QSize(6, 1);
}

void tst_BmpPicture::sizeComesFromTheHeaders()
{
    QFETCH(BmpHeaderFields, fields);
    QFETCH(QSize, size);
    QBuffer buffer;
    buffer.setData(makeBmp(fields));
    buffer.open(QIODevice::ReadOnly);
    const auto picture = BmpPicture::read(buffer);
    QVERIFY(picture.has_value());
    QCOMPARE(picture->size(), size);
    // Stopping at the exact end shows that the table and row sizes were worked out correctly as
    // well as the dimensions.
    QVERIFY(buffer.atEnd());
}

QTEST_GUILESS_MAIN(tst_BmpPicture)
#include "tst_bmppicture.moc"
