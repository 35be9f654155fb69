#include "WholeFileCommit.h"

#include <QSaveFile>

bool commitWholeFile(QSaveFile &file, QString *reason)
{
    // A flush that got part of the bytes out reports no reason; asked for the rest, the file says why.
    bool flushed = file.flush();
    if (!flushed) {
        file.unsetError();
        flushed = file.flush();
    }
    if (!flushed || file.error() != QFileDevice::NoError) {
        // Cancelling replaces the error text with its own, so the system's reason is taken first.
        if (reason)
            *reason = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (file.commit())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}
