#include "ArrivingBytes.h"
#include "FrameReceiver.h"
#include "RemoteProtocol.h"
#include "SocketData.h"

#include <QTest>
#include <QtEndian>
#include <climits>

namespace {

QByteArray Body(const QByteArray &frame)
{
    return frame.sliced(FrameLengthSize);
}

QByteArray LengthOnly(qint32 length)
{
    QByteArray bytes(FrameLengthSize, Qt::Uninitialized);
    qToLittleEndian(length, bytes.data());
    return bytes;
}

// At a boundary nothing is held; inside a body exactly the bytes received so far are.
void VerifyInvariant(const TSocketData &record)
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
    void rejectsLengthBelowCode_data();
    void rejectsLengthBelowCode();
    void sinkMayReceiveFurtherFramesOfTheSameRecord();
    void abandonedLeavesTheRestUnread();
    void hugeClaimTakesOnlyTheMemoryThatArrived();
    void readFailure();
};

void tst_FrameReceiver::deliversFramesAsTheyArrive_data()
{
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QList<int>>("arrivalSizes"); // the last size repeats until the stream has arrived

    const QByteArray name = MakeFrame(rmStudentName,
        QByteArray("\x03"
                   "abc"));
    const QByteArray big = MakeFrame(rmResults, QByteArray(1000, 'r'));
    const QByteArray ready = MakeFrame(rmReady);
    const QByteArray unknown = MakeFrame(23, "xyz");

    const int twoAndAPiece = int(name.size() + ready.size() + 6);
    QTest::newRow("two in one read, the third completed later")
        << QList { name, ready, big } << QList { twoAndAPiece, 500, 1000 };
    QTest::newRow("one frame over many reads") << QList { big } << QList { 97 };
    QTest::newRow("byte by byte") << QList { name, ready, unknown } << QList { 1 };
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
    const TFrameSink sink = [&](QByteArray body) {
        VerifyInvariant(record);
        delivered.append(body);
        return true;
    };

    qsizetype arrived = 0;
    for (int step = 0; arrived < stream.size(); ++step) {
        const qsizetype size = qMin<qsizetype>(
            arrivalSizes.at(qMin(step, int(arrivalSizes.size()) - 1)), stream.size() - arrived);
        source.Arrive(QByteArrayView(stream).sliced(arrived, size));
        arrived += size;
        QCOMPARE(ReceiveFrames(record, source, sink), TReceiveOutcome::Waiting);

        // A frame is handed over when its last byte has come; a length is taken once whole.
        const qsizetype complete = std::count_if(
            frameEnds.cbegin(), frameEnds.cend(), [&](qsizetype end) { return end <= arrived; });
        QCOMPARE(delivered.size(), complete);
        const qsizetype boundary = complete == 0 ? 0 : frameEnds.at(complete - 1);
        QCOMPARE(record.Receiving, arrived - boundary >= FrameLengthSize);
        QCOMPARE(source.bytesAvailable(), record.Receiving ? 0 : arrived - boundary);
        VerifyInvariant(record);
    }
    QCOMPARE(delivered.size(), frames.size());
    for (qsizetype i = 0; i < frames.size(); ++i)
        QCOMPARE(delivered.at(i), Body(frames.at(i)));
}

void tst_FrameReceiver::rejectsLengthBelowCode_data()
{
    QTest::addColumn<qint32>("length");
    QTest::newRow("0") << 0;
    QTest::newRow("3") << 3;
    QTest::newRow("-1") << -1;
    QTest::newRow("most negative") << INT_MIN;
}

void tst_FrameReceiver::rejectsLengthBelowCode()
{
    QFETCH(qint32, length);
    TSocketData record;
    ArrivingBytes source;
    source.Arrive(MakeFrame(rmAlive) + LengthOnly(length) + MakeFrame(rmReady));
    QList<QByteArray> delivered;
    const auto outcome = ReceiveFrames(record, source, [&](QByteArray body) {
        delivered.append(body);
        return true;
    });
    QCOMPARE(outcome, TReceiveOutcome::Malformed);
    QCOMPARE(delivered, QList { Body(MakeFrame(rmAlive)) });
}

void tst_FrameReceiver::sinkMayReceiveFurtherFramesOfTheSameRecord()
{
    // A handler that shows a box runs a nested event loop, in which the same connection is read again.
    TSocketData record;
    ArrivingBytes source;
    const QByteArray first = MakeFrame(rmResults, "first");
    const QByteArray second = MakeFrame(rmAlive);
    const QByteArray third = MakeFrame(rmLeaving, "third");
    source.Arrive(first + second.first(5));

    QList<QByteArray> delivered;
    TReceiveOutcome nestedOutcome {};
    bool receivingAfterNested = false;
    TFrameSink sink;
    sink = [&](QByteArray body) -> bool {
        delivered.append(body);
        if (delivered.size() == 1) {
            source.Arrive(second.sliced(5) + third.first(10));
            nestedOutcome = ReceiveFrames(record, source, sink);
            receivingAfterNested = record.Receiving;
            source.Arrive(third.sliced(10));
        }
        return true;
    };
    QCOMPARE(ReceiveFrames(record, source, sink), TReceiveOutcome::Waiting);
    QCOMPARE(nestedOutcome, TReceiveOutcome::Waiting);
    QVERIFY(receivingAfterNested);
    QCOMPARE(delivered, (QList { Body(first), Body(second), Body(third) }));
    VerifyInvariant(record);
}

void tst_FrameReceiver::abandonedLeavesTheRestUnread()
{
    TSocketData record;
    ArrivingBytes source;
    const QByteArray rest = MakeFrame(rmReady);
    source.Arrive(MakeFrame(rmLeaving) + rest);
    int handled = 0;
    const auto outcome = ReceiveFrames(record, source, [&](QByteArray) {
        ++handled;
        return false;
    });
    QCOMPARE(outcome, TReceiveOutcome::Abandoned);
    QCOMPARE(handled, 1);
    QCOMPARE(source.bytesAvailable(), rest.size());
}

void tst_FrameReceiver::hugeClaimTakesOnlyTheMemoryThatArrived()
{
    TSocketData record;
    ArrivingBytes source;
    const qsizetype arrived = 1 << 20;
    source.Arrive(LengthOnly(INT_MAX));
    for (qsizetype sent = 0; sent < arrived; sent += 4096) {
        source.Arrive(QByteArray(4096, 'h'));
        QCOMPARE(ReceiveFrames(record, source, [](QByteArray) { return true; }), TReceiveOutcome::Waiting);
    }
    QVERIFY(record.Receiving);
    QCOMPARE(record.MsgReceived, arrived);
    QVERIFY2(record.Buffer.capacity() <= 2 * arrived, qPrintable(QString::number(record.Buffer.capacity())));
}

void tst_FrameReceiver::readFailure()
{
    TSocketData record;
    ArrivingBytes source;
    source.Arrive(MakeFrame(rmAlive));
    source.FailReads();
    QCOMPARE(ReceiveFrames(record, source, [](QByteArray) { return true; }), TReceiveOutcome::ReadFailed);
}

QTEST_APPLESS_MAIN(tst_FrameReceiver)
#include "tst_framereceiver.moc"
