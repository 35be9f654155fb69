#include "FrameReceiver.h"

#include "RemoteProtocol.h"
#include "SocketData.h"

#include <QIODevice>
#include <QtEndian>
#include <utility>

namespace {

// A length field is a claim: the buffer grows with the bytes that have come, at most doubling, and
// never beyond the claimed length.
void MakeRoom(QByteArray &buffer, qsizetype needed, qint32 claimed)
{
    if (needed <= buffer.capacity())
        return;
    buffer.reserve(qMin(qsizetype(claimed), qMax(needed, 2 * buffer.capacity())));
}

} // namespace

TReceiveOutcome ReceiveFrames(TSocketData &record, QIODevice &source, const TFrameSink &sink)
{
    for (;;) {
        if (!record.Receiving) {
            if (source.bytesAvailable() < FrameLengthSize)
                return TReceiveOutcome::Waiting;
            char prefix[FrameLengthSize];
            if (source.read(prefix, FrameLengthSize) != FrameLengthSize)
                return TReceiveOutcome::ReadFailed;
            const qint32 length = qFromLittleEndian<qint32>(prefix);
            if (length < MsgCodeSize)
                return TReceiveOutcome::Malformed;
            record.MsgLength = length;
            record.MsgReceived = 0;
            record.Receiving = true;
        }

        const qint64 available = source.bytesAvailable();
        const qint64 chunk = qMin(qint64(record.MsgLength - record.MsgReceived), available);
        if (chunk <= 0)
            return TReceiveOutcome::Waiting;
        const qsizetype held = record.Buffer.size();
        MakeRoom(record.Buffer, held + chunk, record.MsgLength);
        record.Buffer.resize(held + chunk);
        const qint64 read = source.read(record.Buffer.data() + held, chunk);
        if (read < 0) {
            record.Buffer.resize(held);
            return TReceiveOutcome::ReadFailed;
        }
        record.Buffer.resize(held + read);
        record.MsgReceived += qint32(read);
        if (record.MsgReceived < record.MsgLength)
            return TReceiveOutcome::Waiting;

        QByteArray body = std::exchange(record.Buffer, QByteArray());
        record.Receiving = false;
        record.MsgLength = 0;
        record.MsgReceived = 0;
        if (!sink(std::move(body)))
            return TReceiveOutcome::Abandoned;
    }
}
