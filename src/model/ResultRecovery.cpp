#include "ResultRecovery.h"

#include "UGenOzmel.h"
#include "tezUtils.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QString freePath(const QString &directory, const QString &fileName)
{
    const QFileInfo name(fileName);
    const QString base = directory + name.completeBaseName();
    const QString suffix = name.suffix().isEmpty() ? QString() : u'.' + name.suffix();
    QString path = base + suffix;
    for (int k = 1; QFileInfo(path).exists() || QFileInfo(path).isSymLink(); ++k)
        path = base + u'-' + QString::number(k) + suffix;
    return path;
}

} // namespace

QString ResultRecoveryDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + u"/Ozmel/Резервные результаты/"_s;
}

QString SaveResultRecoveryCopy(TozmTest &result, const QString &intendedPath)
{
    const QString directory = ResultRecoveryDir();
    if (!CreateDirPath(directory))
        return {};
    const QString path = freePath(directory, QFileInfo(intendedPath).fileName());
    try {
        return result.SaveToFile(path) == rcOk ? path : QString();
    } catch (const TestFileError &) {
        return {};
    }
}
