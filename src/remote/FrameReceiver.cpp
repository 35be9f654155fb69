/*
 * Cuts a byte stream into length-prefixed bodies, keeping the half-read state in the record so
 * that one call can stop in the middle of a frame and the next carries on there. Each pass of the
 * loop judges a new prefix if no body is in progress, moves body bytes into the record's buffer,
 * and passes a full body to the sink.
 */
#include "FrameReceiver.h"

#include "RemoteProtocol.h"
#include "SocketData.h"

#include <QIODevice>
#include <QtEndian>
#include <utility>

namespace {

// A length field is a claim: the buffer grows with the bytes that have come, at most doubling, and
// never beyond the claimed length.
void makeRoom(QByteArray &buffer, qsizetype needed, qint32 claimed)
{
    if (needed <= buffer.capacity())
        return;
    // With a capacity of 1000, 1200 needed and 1500 claimed, doubling would give 2000, so the
    // claim caps it at 1500.
    buffer.reserve(qMin(qsizetype(claimed), qMax(needed, 2 * buffer.capacity())));
}

} // namespace

ReceiveOutcome receiveFrames(TSocketData &record, QIODevice &source, const FrameSink &sink, qint32 maxLength,
    const FrameAdmission &admit)
{
    for (;;) {
        if (!record.Receiving) {
            if (source.bytesAvailable() < FrameLengthSize)
                return ReceiveOutcome::Waiting;
            char prefix[FrameLengthSize];
            // Peeking leaves the prefix in place, so a deferred frame is judged again from the
            // same bytes on the next call.
            if (source.peek(prefix, FrameLengthSize) != FrameLengthSize)
                return ReceiveOutcome::ReadFailed;
            const qint32 length = qFromLittleEndian<qint32>(prefix);
            // The range is checked first, so `admit` is not asked about a length outside
            // MsgCodeSize to maxLength.
            const Admission admission = length < MsgCodeSize || length > maxLength ? Admission::Refuse
                : admit                                                            ? admit(length)
                                                                                   : Admission::Take;
            if (admission == Admission::Defer)
                return ReceiveOutcome::Deferred;
            if (source.skip(FrameLengthSize) != FrameLengthSize)
                return ReceiveOutcome::ReadFailed;
            if (admission == Admission::Refuse)
                return ReceiveOutcome::Malformed;
            record.MsgLength = length;
            record.MsgReceived = 0;
            record.Receiving = true;
        }

        const qint64 available = source.bytesAvailable();
        const qint64 chunk = qMin(qint64(record.MsgLength - record.MsgReceived), available);
        if (chunk <= 0)
            return ReceiveOutcome::Waiting;
        const qsizetype held = record.Buffer.size();
        makeRoom(record.Buffer, held + chunk, record.MsgLength);
        // The buffer is enlarged so that read() can write straight behind the held bytes; a short
        // read is trimmed off again below.
        record.Buffer.resize(held + chunk);
        const qint64 read = source.read(record.Buffer.data() + held, chunk);
        if (read < 0) {
            record.Buffer.resize(held);
            return ReceiveOutcome::ReadFailed;
        }
        record.Buffer.resize(held + read);
        record.MsgReceived += qint32(read);
        if (record.MsgReceived < record.MsgLength)
            return ReceiveOutcome::Waiting;

        QByteArray body = std::exchange(record.Buffer, QByteArray());
        record.Receiving = false;
        record.MsgLength = 0;
        record.MsgReceived = 0;
        if (!sink(std::move(body)))
            return ReceiveOutcome::Abandoned;
    }
}
