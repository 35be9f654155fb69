#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

// A part of a window, found as a test finds it: by its type and object name among the owner's
// descendants. A part that is not there stops the test program with its name, rather than leave a
// null pointer to the next line.
template<typename T> T *childNamed(const QObject &owner, const QString &name)
{
    T *child = owner.findChild<T *>(name);
    if (!child)
        qFatal("%s has no %s named %s", qPrintable(owner.objectName()), T::staticMetaObject.className(),
            qPrintable(name));
    return child;
}
