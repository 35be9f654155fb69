#pragma once

#include <QString>

// Creates the directory with every missing directory above it; true when it exists afterwards.
// A path ending with '/' names the directory before the slash. An empty path gives false.
bool CreateDirPath(const QString &path);

// The text without any backslash, slash or full stop, for use as a piece of a file name.
QString CleanNamePart(const QString &text);

qint32 MinInt(qint32 a, qint32 b);

// `base` + `suffix`, or with "-1", "-2", ... between them for the smallest number that names no
// file. A directory or a dangling link of that name counts as taken: nothing could be written there.
QString freeFileName(const QString &base, const QString &suffix);
