#pragma once

#include <QApplication>

// The last line of defence behind guarded(): an exception that an event handler lets escape is shown
// like any other unhandled error instead of unwinding through Qt. It also gives every window the
// program's keyboard and screen reader manners (AltLetterFilter, WindowAccessible).
class GuardedApplication : public QApplication
{
    Q_OBJECT

public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
