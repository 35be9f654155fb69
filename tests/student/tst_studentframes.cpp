/*
 * Checks the student's frames byte by byte against the wire format: a 32-bit little-endian length,
 * a 32-bit code, then the payload. Frames that are built include the length, while the decoders
 * are given the body, which begins at the code.
 */
#include "Limits.h"
#include "RemoteProtocol.h"
#include "StudentFrames.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QTest>
#include <QtEndian>

class tst_StudentFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void longestNameFitsItsLengthByte();
    void startLimit_data();
    void startLimit();
    void resultsCarryTheStreamForm();
};

void tst_StudentFrames::longestNameFitsItsLengthByte()
{
    const QByteArray frame = makeStudentNameFrame(QByteArray(MaxNameCharacters, '\xFF'));
    QCOMPARE(frame.size(), 9 + 255);
    // The length is 4 for the code, 1 for the name's length byte and 255 for the name: 260, or 04
    // 01 00 00.
    QCOMPARE(frame.left(9), QByteArray("\x04\x01\x00\x00\x0A\x00\x00\x00\xFF", 9));
}

void tst_StudentFrames::startLimit_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("limit");
    QTest::newRow("90 minutes") << QByteArray("\x1A\x00\x00\x00\x18\x15\x00\x00", 8) << 5400;
    QTest::newRow("no limit") << QByteArray("\x1A\x00\x00\x00\x00\x00\x00\x00", 8) << 0;
    // 65536 does not fit the 16-bit limit and becomes 65535, not the 0 that would mean no limit.
    QTest::newRow("beyond 16 bits") << QByteArray("\x1A\x00\x00\x00\x00\x00\x01\x00", 8) << 65535;
    // Two bytes of a four-byte limit are not read as a number; the result is 0.
    QTest::newRow("payload too short") << QByteArray("\x1A\x00\x00\x00\x18\x15", 6) << 0;
}

void tst_StudentFrames::startLimit()
{
    QFETCH(QByteArray, body);
    QFETCH(int, limit);
    QCOMPARE(int(decodeStartLimit(body)), limit);
}

void tst_StudentFrames::resultsCarryTheStreamForm()
{
    TozmTest test;
    test.setStudName("Student");
    test.GetQuest(test.AddQuest()).AddAnswer("4", 1);
    test.GetQuest(0).SetChosen(0);
    QByteArray stream;
    QBuffer device(&stream);
    device.open(QIODevice::WriteOnly);
    test.SaveToStream(device);
    const QByteArray results = makeResultsFrame(test);
    QCOMPARE(qFromLittleEndian<qint32>(results.constData()), 4 + stream.size());
    QCOMPARE(results.mid(4, 4), QByteArray("\x1B\x00\x00\x00", 4));
    QCOMPARE(results.mid(8), stream);

    TozmTest back;
    // The decoder wants the body, so the length in front is cut off.
    QCOMPARE(decodeTest(results.mid(FrameLengthSize), back), rcOk);
    QCOMPARE(back.StudName(), QByteArray("Student"));
    QCOMPARE(back.GetQuest(0).Chosen(), 0);
}

QTEST_GUILESS_MAIN(tst_StudentFrames)
#include "tst_studentframes.moc"
