#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

class TozmTest;
enum TResultCode : int;

// The frames only the student's side composes or reads, built on the shared frame layout.

// rmStudentName: one byte with the name's length, then the name. `name` holds 1 to
// MaxNameCharacters bytes.
QByteArray makeStudentNameFrame(const QByteArray &name);
// rmResults with the answered test in its stream form.
QByteArray makeResultsFrame(const TozmTest &results);

// The time limit of an rmStart body in seconds, 0 for none. A limit beyond what 16 bits hold is
// taken as the longest one they hold; a payload too short to hold a limit gives no limit.
quint16 decodeStartLimit(QByteArrayView body);
// Reads the test of an rmTest body into the empty `test`.
TResultCode decodeTest(const QByteArray &body, TozmTest &test);
