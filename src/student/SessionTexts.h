#pragma once

#include <QString>

class StudentSession;

// What the windows tell the student about the session, in one place so every screen says the same.

// How the connection to the teacher's computer stands and whether the answers are being kept;
// empty while all is well.
QString connectionNote(const StudentSession &session);
// The state shown on the waiting screen.
QString waitingText(const StudentSession &session);
// Why the session came back to the first window.
QString returnReason(const StudentSession &session);
