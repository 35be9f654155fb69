#pragma once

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
    rmReady = 25, // student: holds the test, waits for the start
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

// The error code a client's error event carries for a frame whose length cannot even hold a code.
// Socket failures carry QAbstractSocket::SocketError values, which all stay below it.
constexpr int MalformedFrameError = 100;

// A whole frame in one block, ready for a single write.
QByteArray MakeFrame(qint32 code, QByteArrayView payload = {});
QByteArray MakeStartFrame(quint16 totalSeconds);
// rmTest with the test's stream form, written straight into the frame's block.
QByteArray MakeTestFrame(const TozmTest &test);

// A body is what follows the length prefix: the code, then the payload. The receiver hands out
// only bodies of at least MsgCodeSize bytes.
qint32 FrameCode(QByteArrayView body);

// The name of an rmStudentName body, or nothing when the payload is shorter than its own count
// says (such a frame is dropped whole). Bytes after the name are ignored.
std::optional<QByteArray> DecodeStudentName(QByteArrayView body);

// Reads an rmResults body into `results`, from the first payload byte on.
TResultCode DecodeResults(const QByteArray &body, TozmTest &results);
