#include "StudentFrames.h"

#include "Limits.h"
#include "RemoteProtocol.h"
#include "UGenOzmel.h"

#include <QtEndian>

QByteArray makeStudentNameFrame(const QByteArray &name)
{
    Q_ASSERT(!name.isEmpty() && name.size() <= MaxNameCharacters);
    QByteArray payload;
    payload.reserve(1 + name.size());
    payload.append(char(quint8(name.size())));
    payload.append(name);
    return makeFrame(rmStudentName, payload);
}

QByteArray makeResultsFrame(const TozmTest &results)
{
    // rmResults carries the test exactly as rmTest does; only the code differs.
    QByteArray frame = makeTestFrame(results);
    qToLittleEndian(qint32(rmResults), frame.data() + FrameLengthSize);
    return frame;
}

quint16 decodeStartLimit(QByteArrayView body)
{
    const QByteArrayView payload = body.sliced(MsgCodeSize);
    if (payload.size() < 4)
        return 0;
    return quint16(qMin(qFromLittleEndian<quint32>(payload.data()), quint32(MaxTimeLimitSeconds)));
}

TResultCode decodeTest(const QByteArray &body, TozmTest &test)
{
    // An rmTest body has the layout of an rmResults body: the code, then the test's stream form.
    return decodeResults(body, test);
}
