/*
 * Wraps the delivery of events in guarded() and installs the application-wide event filter and
 * accessibility hook during construction.
 */
#include "GuardedApplication.h"

#include "AltLetterFilter.h"
#include "CommandGuard.h"
#include "WindowAccessible.h"

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    installEventFilter(new AltLetterFilter(this));
    WindowAccessible::install();
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    // Remains the answer when an exception ends the delivery before the assignment.
    bool handled = false;
    guarded(activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
