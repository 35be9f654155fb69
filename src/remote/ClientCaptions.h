#pragma once

#include <QString>

// What the client table of the remote testing window shows: the captions of its status column and
// the names that came from another computer.
namespace ClientCaptions {

extern const QString WaitingForInfo;
extern const QString WaitingForTest;
extern const QString ReadyForTesting;
extern const QString TestingUnderWay;
extern const QString TakingResults;
extern const QString ResultsStored;
extern const QString ResultsStoredLate;
extern const QString ResultsOfOtherTest;
extern const QString ResultsUnwritable;
extern const QString ResultsUnreadable;
extern const QString ConnectionLost;
extern const QString WaitingAgain;
extern const QString Leaving;

// Control characters of a name that came from another computer are shown as escapes, not as boxes
// or as nothing.
QString withVisibleControls(const QString &text);

} // namespace ClientCaptions
