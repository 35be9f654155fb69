#pragma once

#include "ScreenReaderAlerts.h"

#include <QList>
#include <QObject>
#include <QPointer>

// Records the screen reader alerts raised while it lives, as the objects that raised them. One at
// a time: it is the one listener.
class AlertSpy final
{
public:
    AlertSpy()
    {
        alerts().clear();
        ScreenReaderAlerts::listen(&AlertSpy::record);
    }
    ~AlertSpy() { ScreenReaderAlerts::listen(nullptr); }
    AlertSpy(const AlertSpy &) = delete;
    AlertSpy &operator=(const AlertSpy &) = delete;

    static QList<QPointer<QObject>> &alerts()
    {
        static QList<QPointer<QObject>> raised;
        return raised;
    }

private:
    static void record(QObject *source) { alerts().append(source); }
};
