#pragma once

class QObject;
class QString;
class QWidget;

// The one way the program tells a screen reader something that happens away from the focus (the
// time left, a status that changed). Qt's accessibility bridge on Linux passes on no alert, and a
// changed name or description reaches a reader without its text; what it does pass is an object of
// the notification role that comes into view, which Orca reads at once wherever the focus is. So
// each window has one such notice, invisible on the screen, shown afresh with every text.
namespace ScreenReaderAlerts {

// Speaks `text` through the notice of `source`'s window. Nothing is said while no screen reader
// listens, except to a listener.
void raise(QWidget *source, const QString &text);

using Listener = void (*)(QObject *source, const QString &text);
// Makes `listener` hear every alert raised from now on; nullptr stops it.
void listen(Listener listener);

} // namespace ScreenReaderAlerts
