#include "ResultRecovery.h"

#include "FileOutcome.h"
#include "tezUtils.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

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

ResultWrite saveResultWithRecovery(TozmTest &result, const QString &path)
{
    ResultWrite write;
    write.outcome = saveTestFile(result, path);
    write.reason = result.saveFailureReason();
    if (!write.outcome.succeeded())
        write.recoveryCopy = saveResultRecoveryCopy(result, path);
    return write;
}
