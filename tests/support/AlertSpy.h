#pragma once

#include "ScreenReaderAlerts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// Records the screen reader alerts raised while it lives: the objects that raised them and the texts.
// One at a time: it is the one listener.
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

    struct Alert
    {
        QPointer<QObject> source;
        QString text;
        bool operator==(const Alert &other) const = default;
    };

    static QList<Alert> &alerts()
    {
        static QList<Alert> raised;
        return raised;
    }

private:
    static void record(QObject *source, const QString &text) { alerts().append({ source, text }); }
};
