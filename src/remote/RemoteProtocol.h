#pragma once

#include "Limits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

class TozmTest;
enum TResultCode : int;

// The bytes exchanged with the student program. Every message is one frame: a signed 32-bit
// little-endian length counting the code and the payload, a signed 32-bit little-endian code, then
// the payload. Frames follow each other back to back on the stream.

enum TRemoteMsg : qint32 {
    rmStudentName = 10, // student: 1 byte N, then the N bytes of the student's name
    rmPing = 20, // administrator: probe, once a second to every served client
    rmAlive = 21, // student: a sign of life
    rmLeaving = 22, // student: about to leave
    rmTest = 24, // administrator: the test in its stream form
    rmReady = 25, // student: holds the test, waits for the start; see decodeAnsweringLeft
    rmStart = 26, // administrator: unsigned 32-bit time limit in seconds, 0 = no limit
    rmResults = 27, // student: the answered test in its stream form
    rmResultsTaken = 28, // administrator: the results have been read
    rmStop = 29, // administrator: end the testing
    rmRefused = 30, // administrator: the name is not accepted
};

constexpr quint16 RemotePort = 60015;
// Only the first connections in connection order are sent the test, probed and started.
constexpr int MaxServedClients = 3;

constexpr int FrameLengthSize = 4;
constexpr int MsgCodeSize = 4;
constexpr int FrameHeaderSize = FrameLengthSize + MsgCodeSize;

// The error codes a client's error event carries besides the QAbstractSocket::SocketError values,
// which all stay below them: a frame whose length cannot hold a code or claims more than any result
// can need, and a peer that leaves too much of what is sent to it unread.
constexpr int MalformedFrameError = 100;
constexpr int OutputOverflowError = 101;
// A connection that has not named itself in time, and a client whose results could not be read a
// few times in a row, are closed with these.
constexpr int NamelessError = 102;
constexpr int UnreadableResultsError = 103;

// The limits of one connection grow with the test that is handed out; these are their least values.
constexpr qint32 MinFrameLengthLimit = 16 << 20;
constexpr qint64 MinPendingOutputLimit = 1 << 20;
// Before its name is accepted a connection may send only what naming needs: rmStudentName (a code,
// a count byte and at most MaxNameCharacters bytes of name), rmAlive and rmLeaving. A longer frame is
// malformed.
constexpr qint32 MaxNamelessFrameLength = 512;
static_assert(MaxNamelessFrameLength >= qint32(sizeof(qint32)) + 1 + MaxNameCharacters);
// The frames coming in on all connections together may claim at least this much memory (more only
// when one result may be longer); beyond it a frame waits until another one is complete.
constexpr qint64 LeastFrameBudget = qint64(256) << 20;
// At most this many connections are open at once, far above any classroom; the rest are closed as
// soon as they come, so that a flood of them leaves descriptors for writing results.
constexpr int MaxOpenConnections = 256;

// A whole frame in one block, ready for a single write.
QByteArray makeFrame(qint32 code, QByteArrayView payload = {});
QByteArray makeStartFrame(quint16 totalSeconds);
// rmTest with the test's stream form, written straight into the frame's block.
QByteArray makeTestFrame(const TozmTest &test);

// A body is what follows the length prefix: the code, then the payload. The receiver hands out
// only bodies of at least MsgCodeSize bytes.
qint32 frameCode(QByteArrayView body);

// The name of an rmStudentName body, or nothing when the payload is shorter than its own count
// says (such a frame is dropped whole). Bytes after the name are ignored.
std::optional<QByteArray> decodeStudentName(QByteArrayView body);

// A student program that is already answering when it gets the test again (after a reconnection or
// a restart) says so in the payload of its rmReady: an unsigned 32-bit little-endian count of the
// seconds it has left, AnsweringWithoutLimit when its test has no limit. An rmReady without this
// payload waits for the start; a window that reads no payload sees the plain rmReady.
constexpr quint32 AnsweringWithoutLimit = 0xFFFFFFFF;
QByteArray makeReadyFrame(std::optional<quint32> answeringLeft = std::nullopt);
std::optional<quint32> decodeAnsweringLeft(QByteArrayView body);

// The student program names each delivery of its results, so that the teacher's side stores it once
// however often it comes (a taking lost with the connection, a restart of either side): right after
// the test's stream form its rmResults carries DeliveryIdMarker and DeliveryIdSize random bytes,
// the same for every resend of one answered test. A window that reads only the stream form ignores
// them, and results without them are told apart by the sender's name and their bytes.
inline constexpr char DeliveryIdMarker[] = "OZDI";
constexpr int DeliveryIdMarkerSize = 4;
constexpr int DeliveryIdSize = 16;
QByteArray withDeliveryId(QByteArray resultsFrame, const QByteArray &deliveryId);

// Reads an rmResults body into `results`, from the first payload byte on. When `deliveryId` is
// given it receives the delivery id that follows the stream form, or is cleared when none does.
TResultCode decodeResults(const QByteArray &body, TozmTest &results, QByteArray *deliveryId = nullptr);
