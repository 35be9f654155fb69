#include "ResultRecovery.h"

#include "FileOutcome.h"
#include "tezUtils.h"

#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QMutex hookLock;
ResultStoredHook &storedHook()
{
    static ResultStoredHook hook;
    return hook;
}

// Called under the lock, so that a hook being removed is not running any more once it is gone; a
// hook only hands the news on, so the lock is held for a moment.
void tellStored(const QString &path, bool late)
{
    const QMutexLocker locker(&hookLock);
    if (storedHook())
        storedHook()(path, late);
}

} // namespace

void setResultStoredHook(ResultStoredHook hook)
{
    const QMutexLocker locker(&hookLock);
    storedHook() = std::move(hook);
}

QString resultRecoveryDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + u"/Ozmel/Резервные результаты/"_s;
}

QString saveResultRecoveryCopy(TozmTest &result, const QString &intendedPath)
{
    const QString directory = resultRecoveryDir();
    if (!CreateDirPath(directory))
        return {};
    const QFileInfo name(intendedPath);
    const QString suffix = name.suffix().isEmpty() ? QString() : u'.' + name.suffix();
    const QString path = freeFileName(directory + name.completeBaseName(), suffix);
    return saveTestFile(result, path).succeeded() ? path : QString();
}

ResultWrite saveResultWithRecovery(TozmTest &result, const QString &path, bool late)
{
    ResultWrite write;
    write.outcome = saveTestFile(result, path);
    write.reason = result.saveFailureReason();
    if (write.outcome.succeeded())
        tellStored(path, late);
    else if (write.recoveryCopy = saveResultRecoveryCopy(result, path); !write.recoveryCopy.isEmpty())
        tellStored(write.recoveryCopy, late);
    return write;
}
