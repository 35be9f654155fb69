#include "WholeFileCommit.h"

#include <QSaveFile>

bool commitWholeFile(QSaveFile &file)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
