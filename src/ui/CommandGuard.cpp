/*
 * Brings errors to the user: exceptions caught by guarded() and the error text of a file outcome
 * end in the same box, shown by the overload that takes a text.
 */
#include "CommandGuard.h"

#include "Dialogs.h"
#include "FileOutcome.h"
#include "UGenOzmel.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

void showUnhandledError(QWidget *parent, const QString &text)
{
    // guarded() passes an empty text for a thrown object that is no std::exception.
    const QString shown = text.isEmpty() ? u"Непредвиденная ошибка"_s : text;
    // The box itself must not let an error escape either: a failure to show it is dropped.
    try {
        Dialogs::ask(parent,
            { QGuiApplication::applicationDisplayName(), shown, Dialogs::Icon::Error, Dialogs::Ok,
                Dialogs::Ok });
    } catch (...) {
    }
}

void showUnhandledError(QWidget *parent, const std::exception &error)
{
    const auto *fileError = dynamic_cast<const TestFileError *>(&error);
    showUnhandledError(parent, fileError ? fileError->message() : QString::fromUtf8(error.what()));
}

bool showFileError(QWidget *parent, const FileOutcome &outcome)
{
    if (outcome.error.isEmpty())
        return false;
    showUnhandledError(parent, outcome.error);
    return true;
}
