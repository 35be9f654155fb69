/*
 * Small helpers without state for creating directories and making file names.
 */
#include "tezUtils.h"

#include <QDir>
#include <QFileInfo>

bool CreateDirPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir().mkpath(path);
    // The result comes from the file system and not from mkpath, so a plain file at that path
    // gives false.
    return QFileInfo(path).isDir();
}

QString CleanNamePart(const QString &text)
{
    QString cleaned = text;
    cleaned.remove(u'\\');
    cleaned.remove(u'/');
    cleaned.remove(u'.');
    return cleaned;
}

qint32 MinInt(qint32 a, qint32 b)
{
    return b < a ? b : a;
}

QString freeFileName(const QString &base, const QString &suffix)
{
    const auto taken = [](const QString &path) {
        const QFileInfo info(path);
        // exists() follows links and gives false for a dangling one, hence the second test.
        return info.exists() || info.isSymLink();
    };
    QString path = base + suffix;
    for (int counter = 1; taken(path); ++counter)
        path = base + u'-' + QString::number(counter) + suffix;
    return path;
}
