#pragma once

#include <QByteArray>
#include <functional>
#include <limits>

class QIODevice;
struct TSocketData;

enum class ReceiveOutcome {
    Waiting, // everything readable has been taken; the rest of the stream comes later
    Malformed, // a length below the size of a code or above the limit: the framing cannot go on
    ReadFailed, // the source reported an error
    Abandoned, // the sink asked to stop: the connection went away while a body was handled
    Deferred, // the admission put off the next frame; its length prefix is still in the source
};

// Decides on a frame once its length is known, before any of its body is read.
enum class Admission { Take, Defer, Refuse };
using FrameAdmission = std::function<Admission(qint32 length)>;

// Takes one complete body (code and payload); returns false when receiving must stop at once because
// the record no longer exists.
using FrameSink = std::function<bool(QByteArray body)>;

// Reads what `source` holds now into the record and hands each complete body to `sink`, in arrival
// order. The record is back at a frame boundary before a body is handed over, so the sink may run a
// nested event loop in which the same record receives further frames. A length prefix is read only
// once all of its bytes are readable; until then its bytes stay in the source. A length above
// `maxLength` is refused before any of its body is held; so is one that `admit` refuses, while one
// that it defers stays unread in the source until the next call.
ReceiveOutcome receiveFrames(TSocketData &record, QIODevice &source, const FrameSink &sink,
    qint32 maxLength = std::numeric_limits<qint32>::max(), const FrameAdmission &admit = {});
