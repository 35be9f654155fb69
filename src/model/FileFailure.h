#pragma once

#include <QString>

// What a person is told when a file cannot be created, opened or written: a Russian sentence with
// the path and the system's reason ("Не могу создать файл «…»: нет места на устройстве"). The
// program's exceptions and logs keep their English texts.

enum class FileAction { Create, Open, WriteTest, Write };

QString fileFailureMessage(FileAction action, const QString &path, const QString &systemReason);

// The reason a file device gives (QFileDevice::errorString), in Russian where it is one of the
// system's usual reasons; any other reason as it was given. An unknown or empty reason gives an
// empty text.
QString russianSystemReason(const QString &systemReason);
