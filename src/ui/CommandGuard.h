#pragma once

#include <QObject>
#include <QString>

#include <exception>
#include <utility>

class QWidget;
struct FileOutcome;

// Every command and event handler of the program runs inside guarded(): an error that escapes the
// handler is shown with its text in an error box captioned with the application's title, the rest
// of the handler is abandoned and the program goes on. No exception ever reaches Qt's event loop.

void showUnhandledError(QWidget *parent, const QString &text);
// A failed file operation is shown in Russian with its path and reason; any other error by its text.
void showUnhandledError(QWidget *parent, const std::exception &error);
// The error of a load or save that could not create or open its file, shown as the guard shows an
// escaping one; true when there was one, and the handler then goes no further. A result code is
// left to the window, whose own box tells it.
bool showFileError(QWidget *parent, const FileOutcome &outcome);

template<typename Handler> void guarded(QWidget *parent, Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception &error) {
        showUnhandledError(parent, error);
    } catch (...) {
        showUnhandledError(parent, QString());
    }
}

// Connects a signal to a handler that runs guarded, with `context` as the error box's parent.
template<typename Sender, typename Signal, typename Context, typename Handler>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, Context *context, Handler handler)
{
    return QObject::connect(
        sender, signal, context, [context, handler = std::move(handler)](const auto &...arguments) {
            guarded(context, [&] { handler(arguments...); });
        });
}
