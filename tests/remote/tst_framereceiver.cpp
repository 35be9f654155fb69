/*
 * Checks how receiveFrames cuts a byte stream into frames, each a four-byte little-endian length
 * followed by a body that starts with the frame's code. Bytes are pushed into an ArrivingBytes
 * source in chosen portions, receiveFrames moves them into a TSocketData record, and finished
 * bodies go to a sink whose return value decides whether reading goes on. The tests look at the
 * outcome returned, the bytes still unread in the source and the state left in the record.
 */
#include "ArrivingBytes.h"
#include "FrameReceiver.h"
#include "RemoteProtocol.h"
#include "SocketData.h"

#include <QTest>
#include <QtEndian>
#include <climits>

namespace {

// The receiver strips only the length, so a delivered body still begins with the four-byte code.
QByteArray bodyOf(const QByteArray &frame)
{
    return frame.sliced(FrameLengthSize);
}

// A length with no body behind it, for claims such as -1 that no real frame makes. All four bytes
// are overwritten, so the uninitialized content is never seen.
QByteArray lengthOnly(qint32 length)
{
    QByteArray bytes(FrameLengthSize, Qt::Uninitialized);
    qToLittleEndian(length, bytes.data());
    return bytes;
}

// At a boundary nothing is held; inside a body exactly the bytes received so far are.
void verifyInvariant(const TSocketData &record)
{
    if (record.Receiving) {
        QVERIFY(record.MsgReceived < record.MsgLength);
        QCOMPARE(record.Buffer.size(), qsizetype(record.MsgReceived));
    } else {
        QCOMPARE(record.MsgLength, 0);
        QCOMPARE(record.MsgReceived, 0);
        QVERIFY(record.Buffer.isEmpty());
    }
}

} // namespace

class tst_FrameReceiver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversFramesAsTheyArrive_data();
    void deliversFramesAsTheyArrive();
    void rejectsMalformedLength_data();
    void rejectsMalformedLength();
    void lengthAtTheLimitIsTaken();
    void sinkMayReceiveFurtherFramesOfTheSameRecord();
    void abandonedLeavesTheRestUnread();
    void hugeClaimTakesOnlyTheMemoryThatArrived();
    void readFailure();
};

void tst_FrameReceiver::deliversFramesAsTheyArrive_data()
{
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<int>>("arrivalSizes"); // the last size repeats until the stream has arrived

    const QByteArray name = makeFrame(rmStudentName,
        QByteArray("\x03"
                   "abc"));
    const QByteArray big = makeFrame(rmResults, QByteArray(1000, 'r'));
    const QByteArray ready = makeFrame(rmReady);
    const QByteArray unknown = makeFrame(23, "xyz");

    // 26 bytes: 12 of the name frame, 8 of the ready frame and 6 of the third, which are its
    // length and two bytes of its body. Of the remaining 1002 bytes 500 come next and 502 last, as
    // the test cuts the final 1000 to what is left.
    const int twoAndAPiece = int(name.size() + ready.size() + 6);
    QTest::newRow("two in one read, the third completed later")
        << QList { name, ready, big } << QList { twoAndAPiece, 500, 1000 };
    QTest::newRow("one frame over many reads") << QList { big } << QList { 97 };
    QTest::newRow("byte by byte") << QList { name, ready, unknown } << QList { 1 };
    // Two bytes leave the first length half read, three more complete it with one byte of the
    // body, and the next three end the frame; the second frame then comes one byte at a time.
    QTest::newRow("length prefix split") << QList { ready, name } << QList { 2, 3, 3, 1 };
    QTest::newRow("code only") << QList { ready } << QList { 8 };
    QTest::newRow("everything at once") << QList { name, big, unknown, ready } << QList { 100000 };
}

void tst_FrameReceiver::deliversFramesAsTheyArrive()
{
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QList<int>, arrivalSizes);

    const QByteArray stream = frames.join();
    QList<qsizetype> frameEnds;
    for (qsizetype end = 0; const QByteArray &frame : frames)
        frameEnds.append(end += frame.size());

    TSocketData record;
    ArrivingBytes source;
    QList<QByteArray> delivered;
    const FrameSink sink = [&](QByteArray body) {
        verifyInvariant(record);
        delivered.append(body);
        return true;
    };

    qsizetype arrived = 0;
    for (int step = 0; arrived < stream.size(); ++step) {
        const qsizetype size = qMin<qsizetype>(
            arrivalSizes.at(qMin(step, int(arrivalSizes.size()) - 1)), stream.size() - arrived);
        source.arrive(QByteArrayView(stream).sliced(arrived, size));
        arrived += size;
        QCOMPARE(receiveFrames(record, source, sink), ReceiveOutcome::Waiting);

        // A frame is handed over when its last byte has come; a length is taken once whole.
        const qsizetype complete = std::count_if(
            frameEnds.cbegin(), frameEnds.cend(), [&](qsizetype end) { return end <= arrived; });
        QCOMPARE(delivered.size(), complete);
        // When bytes come one by one, three bytes past the boundary are a partial length that
        // stays in the source, with Receiving false; the fourth makes it true and leaves the
        // source empty.
        const qsizetype boundary = complete == 0 ? 0 : frameEnds.at(complete - 1);
        QCOMPARE(record.Receiving, arrived - boundary >= FrameLengthSize);
        QCOMPARE(source.bytesAvailable(), record.Receiving ? 0 : arrived - boundary);
        verifyInvariant(record);
    }
    QCOMPARE(delivered.size(), frames.size());
    for (qsizetype i = 0; i < frames.size(); ++i)
        QCOMPARE(delivered.at(i), bodyOf(frames.at(i)));
}

void tst_FrameReceiver::rejectsMalformedLength_data()
{
    QTest::addColumn<qint32>("length");
    QTest::addColumn<qint32>("limit");
    // A body holds at least its four-byte code, so 0 and 3 are too short, while 1001 against 1000
    // is just past the limit.
    QTest::newRow("0") << 0 << INT_MAX;
    QTest::newRow("3") << 3 << INT_MAX;
    QTest::newRow("-1") << -1 << INT_MAX;
    QTest::newRow("most negative") << INT_MIN << INT_MAX;
    QTest::newRow("one above the limit") << 1001 << 1000;
    QTest::newRow("largest claim") << INT_MAX << (16 << 20);
}

void tst_FrameReceiver::rejectsMalformedLength()
{
    QFETCH(qint32, length);
    QFETCH(qint32, limit);
    TSocketData record;
    ArrivingBytes source;
    source.arrive(makeFrame(rmAlive) + lengthOnly(length) + QByteArray(4096, 'x'));
    QList<QByteArray> delivered;
    const auto outcome = receiveFrames(
        record, source,
        [&](QByteArray body) {
            delivered.append(body);
            return true;
        },
        limit);
    QCOMPARE(outcome, ReceiveOutcome::Malformed);
    QCOMPARE(delivered, QList { bodyOf(makeFrame(rmAlive)) });
    // Refused before a byte of the claimed body is taken or room is made for it.
    QCOMPARE(source.bytesAvailable(), 4096);
    QCOMPARE(record.Buffer.capacity(), 0);
}

void tst_FrameReceiver::lengthAtTheLimitIsTaken()
{
    TSocketData record;
    ArrivingBytes source;
    // 996 bytes of payload and the 4 of the code make a body of exactly 1000, the limit passed
    // below; the limit itself is allowed.
    const QByteArray frame = makeFrame(rmResults, QByteArray(996, 'r'));
    source.arrive(frame);
    QList<QByteArray> delivered;
    const auto outcome = receiveFrames(
        record, source,
        [&](QByteArray body) {
            delivered.append(body);
            return true;
        },
        1000);
    QCOMPARE(outcome, ReceiveOutcome::Waiting);
    QCOMPARE(delivered, QList { bodyOf(frame) });
}

void tst_FrameReceiver::sinkMayReceiveFurtherFramesOfTheSameRecord()
{
    // A handler that shows a box runs a nested event loop, in which the same connection is read again.
    TSocketData record;
    ArrivingBytes source;
    const QByteArray first = makeFrame(rmResults, "first");
    const QByteArray second = makeFrame(rmAlive);
    const QByteArray third = makeFrame(rmLeaving, "third");
    source.arrive(first + second.first(5));

    QList<QByteArray> delivered;
    ReceiveOutcome nestedOutcome {};
    bool receivingAfterNested = false;
    // Declared before it is assigned because the lambda passes the sink to the nested call.
    FrameSink sink;
    sink = [&](QByteArray body) -> bool {
        delivered.append(body);
        if (delivered.size() == 1) {
            // The nested read completes the second frame and takes 6 of the third's 9 body bytes.
            // The outer call must go on from the record as the nested one left it: working from
            // values kept from before the sink ran, it would take the last 3 bytes for the start
            // of a new length.
            source.arrive(second.sliced(5) + third.first(10));
            nestedOutcome = receiveFrames(record, source, sink);
            receivingAfterNested = record.Receiving;
            source.arrive(third.sliced(10));
        }
        return true;
    };
    QCOMPARE(receiveFrames(record, source, sink), ReceiveOutcome::Waiting);
    QCOMPARE(nestedOutcome, ReceiveOutcome::Waiting);
    QVERIFY(receivingAfterNested);
    QCOMPARE(delivered, (QList { bodyOf(first), bodyOf(second), bodyOf(third) }));
    verifyInvariant(record);
}

void tst_FrameReceiver::abandonedLeavesTheRestUnread()
{
    TSocketData record;
    ArrivingBytes source;
    const QByteArray rest = makeFrame(rmReady);
    source.arrive(makeFrame(rmLeaving) + rest);
    int handled = 0;
    const auto outcome = receiveFrames(record, source, [&](QByteArray) {
        ++handled;
        return false;
    });
    QCOMPARE(outcome, ReceiveOutcome::Abandoned);
    QCOMPARE(handled, 1);
    // The 8 bytes of the second frame stay in the source, since a false from the sink stops the
    // reading before the next length is touched.
    QCOMPARE(source.bytesAvailable(), rest.size());
}

void tst_FrameReceiver::hugeClaimTakesOnlyTheMemoryThatArrived()
{
    TSocketData record;
    ArrivingBytes source;
    // 1 MiB arrives in 256 portions against a claim of 2 GiB less one byte. Twice the arrived size
    // leaves room for a buffer that doubles as it grows, but not for one reserved from the claim.
    const qsizetype arrived = 1 << 20;
    source.arrive(lengthOnly(INT_MAX));
    for (qsizetype sent = 0; sent < arrived; sent += 4096) {
        source.arrive(QByteArray(4096, 'h'));
        QCOMPARE(receiveFrames(record, source, [](QByteArray) { return true; }), ReceiveOutcome::Waiting);
    }
    QVERIFY(record.Receiving);
    QCOMPARE(record.MsgReceived, arrived);
    QVERIFY2(record.Buffer.capacity() <= 2 * arrived, qPrintable(QString::number(record.Buffer.capacity())));
}

void tst_FrameReceiver::readFailure()
{
    TSocketData record;
    ArrivingBytes source;
    // A whole frame is there to be read, so the failed read must be told apart from having too
    // little data, which would be Waiting.
    source.arrive(makeFrame(rmAlive));
    source.failReads();
    QCOMPARE(receiveFrames(record, source, [](QByteArray) { return true; }), ReceiveOutcome::ReadFailed);
}

QTEST_APPLESS_MAIN(tst_FrameReceiver)
#include "tst_framereceiver.moc"
