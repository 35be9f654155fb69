/*
 * Pins the bytes that the protocol's frame builders produce and checks what its decoders accept. A
 * frame is a little-endian length that counts the code and the payload but not itself, then a
 * four-byte code, then the payload; decoders are given the frame without its length. A test
 * travels in the form that SaveToStream writes, so the helpers fill a test and take that form both
 * as the expected payload and as the material for damaged results.
 */
#include "RemoteProtocol.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_RemoteProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void codeFrame_data();
    void codeFrame();
    void startFrame_data();
    void startFrame();
    void frameWithPayload();
    void studentName_data();
    void studentName();
    void emptyTestFrame();
    void testFrameCarriesTheStreamForm();
    void results_data();
    void results();
};

namespace {

// One question with answers, a choice and a picture, so that results() can check the student's
// name, the choice and the picture after decoding.
void fillTest(TozmTest &test)
{
    test.setTestName("Test 1.2");
    test.setStudName("Student");
    TQuest &quest = test.GetQuest(test.AddQuest());
    quest.SetText("2 + 2");
    quest.AddAnswer("3", 0);
    quest.AddAnswer("4", 5);
    quest.SetChosen(1);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    quest.Picture().setImage(image);
}

QByteArray streamForm(const TozmTest &test)
{
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    test.SaveToStream(stream);
    return stream.data();
}

} // namespace

void tst_RemoteProtocol::codeFrame_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    // 04000000 is the length, which covers the code alone, and 14000000 is the code, 20.
    QTest::newRow("rmPing") << int(rmPing) << QByteArray::fromHex("0400000014000000");
    QTest::newRow("rmResultsTaken") << int(rmResultsTaken) << QByteArray::fromHex("040000001c000000");
    QTest::newRow("rmStop") << int(rmStop) << QByteArray::fromHex("040000001d000000");
    QTest::newRow("rmRefused") << int(rmRefused) << QByteArray::fromHex("040000001e000000");
}

void tst_RemoteProtocol::codeFrame()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    QCOMPARE(makeFrame(code).toHex(), bytes.toHex());
}

void tst_RemoteProtocol::startFrame_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QByteArray>("bytes");
    // Length 8 is the code and a four-byte number of seconds: 5400 is 0x1518, stored as 18 15 00
    // 00. The argument is a quint16, so 65535 seconds, a little over 18 hours, is the longest
    // limit it can carry.
    QTest::newRow("90 minutes") << 5400 << QByteArray::fromHex("080000001a00000018150000");
    QTest::newRow("no limit") << 0 << QByteArray::fromHex("080000001a00000000000000");
    QTest::newRow("longest limit") << 65535 << QByteArray::fromHex("080000001a000000ffff0000");
}

void tst_RemoteProtocol::startFrame()
{
    QFETCH(int, seconds);
    QFETCH(QByteArray, bytes);
    QCOMPARE(makeStartFrame(quint16(seconds)).toHex(), bytes.toHex());
}

void tst_RemoteProtocol::frameWithPayload()
{
    const QByteArray frame = makeFrame(rmTest, "abc");
    QCOMPARE(frame.toHex(), QByteArray("0700000018000000616263"));
    QCOMPARE(frameCode(QByteArrayView(frame).sliced(FrameLengthSize)), qint32(rmTest));
}

void tst_RemoteProtocol::studentName_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("name");
    // "Иванов" in code page 1251
    const QByteArray ivanov = QByteArray::fromHex("c8e2e0ede2ee");
    QTest::newRow("name") << QByteArray("\x06" + ivanov) << true << ivanov;
    // A count of 0 is a valid empty name, unlike the payload without a count in the last row,
    // which decodes to nothing.
    QTest::newRow("N = 0") << QByteArray(1, '\0') << true << QByteArray();
    // The literal is split because a hex escape swallows every hex digit after it: a, b, c and d
    // would become part of the number.
    QTest::newRow("bytes after the name ignored") << QByteArray("\x02"
                                                                "abcd")
                                                  << true << QByteArray("ab");
    // The count is an unsigned byte: 0xff means 255, not -1.
    QTest::newRow("255 bytes") << QByteArray(1, '\xff') + QByteArray(255, 'x') << true
                               << QByteArray(255, 'x');
    QTest::newRow("shorter than its count") << QByteArray("\x0a"
                                                          "abc")
                                            << false << QByteArray();
    QTest::newRow("no count") << QByteArray() << false << QByteArray();
}

void tst_RemoteProtocol::studentName()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, valid);
    QFETCH(QByteArray, name);
    const QByteArray frame = makeFrame(rmStudentName, payload);
    const std::optional<QByteArray> decoded
        = decodeStudentName(QByteArrayView(frame).sliced(FrameLengthSize));
    QCOMPARE(decoded.has_value(), valid);
    if (valid)
        QCOMPARE(*decoded, name);
}

void tst_RemoteProtocol::emptyTestFrame()
{
    const TozmTest empty;
    // The length 0x22 is 34: 4 bytes of code, 4 of the number 16, the 16 characters of the
    // signature with its spaces, and 10 zero bytes.
    const QByteArray expected = QByteArray::fromHex("2200000018000000"
                                                    "10000000")
        + "ozm 1.0         " + QByteArray(10, '\0');
    QCOMPARE(makeTestFrame(empty).toHex(), expected.toHex());
}

void tst_RemoteProtocol::testFrameCarriesTheStreamForm()
{
    TozmTest test;
    fillTest(test);
    const QByteArray stream = streamForm(test);
    QCOMPARE(makeTestFrame(test), makeFrame(rmTest, stream));
}

void tst_RemoteProtocol::results_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("code");

    TozmTest answered;
    fillTest(answered);
    const QByteArray stream = streamForm(answered);
    QTest::newRow("answered test") << stream << int(rcOk);
    QTest::newRow("with bytes after it") << stream + "trailing" << int(rcOk);
    // A stream with a good signature that ends too early is a load error, whereas a wrong or
    // absent signature is a bad format.
    QTest::newRow("cut inside the picture") << stream.first(stream.size() - 10) << int(rcLoadError);
    QTest::newRow("another signature")
        << QByteArray(stream).replace("ozm 1.0", "ozm 2.0") << int(rcBadFormat);
    QTest::newRow("no payload") << QByteArray() << int(rcBadFormat);
}

void tst_RemoteProtocol::results()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, code);
    const QByteArray body = makeFrame(rmResults, payload).sliced(FrameLengthSize);
    TozmTest results;
    // A name left from an earlier file must be gone after decoding, or the received results would
    // still seem to belong to that file.
    results.setFileName(u"/somewhere/old.ozr"_s);
    QCOMPARE(int(decodeResults(body, results)), code);
    // After a failure only the code is checked; what the test object then holds is not laid down
    // here.
    if (code != rcOk)
        return;
    QCOMPARE(results.StudName(), QByteArray("Student"));
    QCOMPARE(results.QuestCount(), 1);
    QCOMPARE(results.GetQuest(0).Chosen(), 1);
    QVERIFY(!results.GetQuest(0).Picture().isEmpty());
    QVERIFY(results.FileName().isEmpty());
}

QTEST_APPLESS_MAIN(tst_RemoteProtocol)
#include "tst_remoteprotocol.moc"
