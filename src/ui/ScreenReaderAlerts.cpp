#include "ScreenReaderAlerts.h"

#include <QAccessible>

namespace {

ScreenReaderAlerts::Listener listening = nullptr;

} // namespace

void ScreenReaderAlerts::raise(QObject *source)
{
    if (listening)
        listening(source);
    QAccessibleEvent alert(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void ScreenReaderAlerts::listen(Listener listener)
{
    listening = listener;
}
