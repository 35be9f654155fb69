#pragma once

#include <QApplication>

// The last line of defence behind guarded(): an exception that an event handler lets escape is shown
// like any other unhandled error instead of unwinding through Qt.
class GuardedApplication : public QApplication
{
    Q_OBJECT

public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
