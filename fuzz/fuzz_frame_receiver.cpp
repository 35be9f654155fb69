// Feeds arbitrary byte streams, cut into arbitrary arrivals, to the frame receiver. After every call
// the record must keep its invariant, and the bodies handed out must be exactly those of the frames
// the stream holds, up to the first malformed length.

#include "ArrivingBytes.h"
#include "FrameReceiver.h"
#include "RemoteProtocol.h"
#include "SocketData.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkInvariant(const TSocketData &record, qint32 maxLength)
{
    if (record.Receiving) {
        check(record.MsgLength >= MsgCodeSize && record.MsgLength <= maxLength);
        check(record.MsgReceived >= 0 && record.MsgReceived < record.MsgLength);
        check(record.Buffer.size() == record.MsgReceived);
    } else {
        check(record.MsgLength == 0 && record.MsgReceived == 0 && record.Buffer.isEmpty());
    }
}

// The bodies of the whole frames in `stream`, split without any receiving state.
QList<QByteArray> splitByHand(QByteArrayView stream, qint32 maxLength, bool &malformed)
{
    QList<QByteArray> bodies;
    malformed = false;
    qsizetype at = 0;
    while (stream.size() - at >= FrameLengthSize) {
        const qint32 length = qFromLittleEndian<qint32>(stream.data() + at);
        if (length < MsgCodeSize || length > maxLength) {
            malformed = true;
            break;
        }
        if (stream.size() - at - FrameLengthSize < length)
            break;
        bodies.append(stream.sliced(at + FrameLengthSize, length).toByteArray());
        at += FrameLengthSize + length;
    }
    return bodies;
}

} // namespace

// Input: one byte choosing the length limit, then arrivals, each a byte giving its size (0 to 255)
// followed by that many stream bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint32 maxLength = (input.front() & 1) ? 64 : MinFrameLengthLimit;

    TSocketData record;
    ArrivingBytes source;
    QByteArray stream;
    QList<QByteArray> delivered;
    const FrameSink sink = [&](QByteArray body) {
        checkInvariant(record, maxLength);
        check(!record.Receiving);
        check(body.size() >= MsgCodeSize && body.size() <= maxLength);
        delivered.append(body);
        return true;
    };

    ReceiveOutcome outcome = ReceiveOutcome::Waiting;
    for (qsizetype at = 1; at < input.size() && outcome == ReceiveOutcome::Waiting;) {
        const qsizetype arrival = qMin<qsizetype>(quint8(input.at(at)), input.size() - at - 1);
        const QByteArrayView bytes = input.sliced(at + 1, arrival);
        at += 1 + arrival;
        source.arrive(bytes);
        stream.append(bytes);
        outcome = receiveFrames(record, source, sink, maxLength);
        checkInvariant(record, maxLength);
        check(outcome == ReceiveOutcome::Waiting || outcome == ReceiveOutcome::Malformed);
    }

    bool malformed = false;
    check(delivered == splitByHand(stream, maxLength, malformed));
    check(malformed == (outcome == ReceiveOutcome::Malformed));
    return 0;
}
