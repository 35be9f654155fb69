#pragma once

class QObject;

// The one way the program alerts a screen reader: an accessibility alert raised by `source`, whose
// name and value the reader speaks. Qt passes alerts on only while a screen reader listens, so
// tests hear them through a listener instead.
namespace ScreenReaderAlerts {

void raise(QObject *source);

using Listener = void (*)(QObject *source);
// Makes `listener` hear every alert raised from now on; nullptr stops it.
void listen(Listener listener);

} // namespace ScreenReaderAlerts
