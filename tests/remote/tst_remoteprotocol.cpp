#include "RemoteProtocol.h"

#include <QTest>

class tst_RemoteProtocol : public QObject
{
    Q_OBJECT

private slots:
    void codeFrame_data();
    void codeFrame();
    void startFrame_data();
    void startFrame();
    void frameWithPayload();
    void studentName_data();
    void studentName();
};

void tst_RemoteProtocol::codeFrame_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("rmPing") << int(rmPing) << QByteArray::fromHex("0400000014000000");
    QTest::newRow("rmResultsTaken") << int(rmResultsTaken) << QByteArray::fromHex("040000001c000000");
    QTest::newRow("rmStop") << int(rmStop) << QByteArray::fromHex("040000001d000000");
    QTest::newRow("rmRefused") << int(rmRefused) << QByteArray::fromHex("040000001e000000");
}

void tst_RemoteProtocol::codeFrame()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    QCOMPARE(MakeFrame(code).toHex(), bytes.toHex());
}

void tst_RemoteProtocol::startFrame_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("90 minutes") << 5400 << QByteArray::fromHex("080000001a00000018150000");
    QTest::newRow("no limit") << 0 << QByteArray::fromHex("080000001a00000000000000");
    QTest::newRow("longest limit") << 65535 << QByteArray::fromHex("080000001a000000ffff0000");
}

void tst_RemoteProtocol::startFrame()
{
    QFETCH(int, seconds);
    QFETCH(QByteArray, bytes);
    QCOMPARE(MakeStartFrame(quint16(seconds)).toHex(), bytes.toHex());
}

void tst_RemoteProtocol::frameWithPayload()
{
    const QByteArray frame = MakeFrame(rmTest, "abc");
    QCOMPARE(frame.toHex(), QByteArray("0700000018000000616263"));
    QCOMPARE(FrameCode(QByteArrayView(frame).sliced(FrameLengthSize)), qint32(rmTest));
}

void tst_RemoteProtocol::studentName_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("name");
    // "Иванов" in code page 1251
    const QByteArray ivanov = QByteArray::fromHex("c8e2e0ede2ee");
    QTest::newRow("name") << QByteArray("\x06" + ivanov) << true << ivanov;
    QTest::newRow("N = 0") << QByteArray(1, '\0') << true << QByteArray();
    QTest::newRow("bytes after the name ignored") << QByteArray("\x02" "abcd") << true << QByteArray("ab");
    QTest::newRow("255 bytes") << QByteArray(1, '\xff') + QByteArray(255, 'x') << true << QByteArray(255, 'x');
    QTest::newRow("shorter than its count") << QByteArray("\x0a" "abc") << false << QByteArray();
    QTest::newRow("no count") << QByteArray() << false << QByteArray();
}

void tst_RemoteProtocol::studentName()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, valid);
    QFETCH(QByteArray, name);
    const QByteArray frame = MakeFrame(rmStudentName, payload);
    const std::optional<QByteArray> decoded = DecodeStudentName(QByteArrayView(frame).sliced(FrameLengthSize));
    QCOMPARE(decoded.has_value(), valid);
    if (valid)
        QCOMPARE(*decoded, name);
}

QTEST_APPLESS_MAIN(tst_RemoteProtocol)
#include "tst_remoteprotocol.moc"
