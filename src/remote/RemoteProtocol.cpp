/*
 * Builds whole frames and takes received bodies apart. A built frame starts with the length
 * prefix, so its payload lies at FrameHeaderSize, while a body handed to the decoders starts at
 * the code, with its payload at MsgCodeSize. The decoders slice off the code without a check and
 * rely on the body being at least that long.
 */
#include "RemoteProtocol.h"

#include "TestLayout.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QtEndian>

namespace {

void putInt32(char *at, qint32 value)
{
    qToLittleEndian(value, at);
}

} // namespace

QByteArray makeFrame(qint32 code, QByteArrayView payload)
{
    QByteArray frame(FrameHeaderSize + payload.size(), Qt::Uninitialized);
    // The length leaves itself out: a payload of 4 bytes gives a length of 8 in a frame of 12.
    putInt32(frame.data(), qint32(MsgCodeSize + payload.size()));
    putInt32(frame.data() + FrameLengthSize, code);
    // An empty view may have a null data(), which memcpy must not be given even for zero bytes.
    if (!payload.isEmpty())
        memcpy(frame.data() + FrameHeaderSize, payload.data(), size_t(payload.size()));
    return frame;
}

QByteArray makeStartFrame(quint16 totalSeconds)
{
    char limit[4];
    // The field on the wire has four bytes, so the 16-bit value is widened first; 90 goes out as
    // 5A 00 00 00.
    qToLittleEndian(quint32(totalSeconds), limit);
    return makeFrame(rmStart, QByteArrayView(limit, sizeof limit));
}

QByteArray makeReadyFrame(std::optional<quint32> answeringLeft)
{
    if (!answeringLeft)
        return makeFrame(rmReady);
    char left[4];
    qToLittleEndian(*answeringLeft, left);
    return makeFrame(rmReady, QByteArrayView(left, sizeof left));
}

std::optional<quint32> decodeAnsweringLeft(QByteArrayView body)
{
    const QByteArrayView payload = body.sliced(MsgCodeSize);
    if (payload.size() < 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(payload.data());
}

QByteArray makeTestFrame(const TozmTest &test)
{
    QByteArray frame;
    QBuffer stream(&frame);
    stream.open(QIODevice::WriteOnly);
    // Holds the place of the header, which is filled in below once the size of the stream form is
    // known.
    stream.write(QByteArray(FrameHeaderSize, '\0'));
    writeTestToBuffer(test, stream);
    stream.close();
    putInt32(frame.data(), qint32(frame.size() - FrameLengthSize));
    putInt32(frame.data() + FrameLengthSize, rmTest);
    return frame;
}

qint32 frameCode(QByteArrayView body)
{
    Q_ASSERT(body.size() >= MsgCodeSize);
    return qFromLittleEndian<qint32>(body.data());
}

std::optional<QByteArray> decodeStudentName(QByteArrayView body)
{
    const QByteArrayView payload = body.sliced(MsgCodeSize);
    if (payload.isEmpty())
        return std::nullopt;
    // Through quint8 a count above 127 does not turn negative where char is signed.
    const qsizetype length = quint8(payload.front());
    if (payload.size() < 1 + length)
        return std::nullopt;
    return payload.sliced(1, length).toByteArray();
}

QByteArray withDeliveryId(QByteArray resultsFrame, const QByteArray &deliveryId)
{
    Q_ASSERT(deliveryId.size() == DeliveryIdSize);
    resultsFrame.append(DeliveryIdMarker, DeliveryIdMarkerSize);
    resultsFrame.append(deliveryId);
    // The old prefix is now 20 bytes short (marker 4, id 16), so it is written anew.
    putInt32(resultsFrame.data(), qint32(resultsFrame.size() - FrameLengthSize));
    return resultsFrame;
}

TResultCode decodeResults(const QByteArray &body, TozmTest &results, QByteArray *deliveryId)
{
    QBuffer stream;
    stream.setData(body);
    stream.open(QIODevice::ReadOnly);
    stream.seek(MsgCodeSize);
    const TResultCode code = results.LoadFromStream(stream);
    if (!deliveryId)
        return code;
    // Cleared before the checks, so a failed load does not leave the caller an earlier id.
    deliveryId->clear();
    // Only exactly the marker and the id after the stream form: anything else is not ours.
    const QByteArrayView rest = QByteArrayView(body).sliced(stream.pos());
    // The size is compared first, which keeps first() within the remaining bytes.
    if (code == rcOk && rest.size() == DeliveryIdMarkerSize + DeliveryIdSize
        && rest.first(DeliveryIdMarkerSize) == QByteArrayView(DeliveryIdMarker, DeliveryIdMarkerSize))
        *deliveryId = rest.sliced(DeliveryIdMarkerSize).toByteArray();
    return code;
}
