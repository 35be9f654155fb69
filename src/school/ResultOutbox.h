#pragma once

#include "SchoolDelivery.h"

#include <QList>
#include <QString>
#include <QStringList>

// The deliveries that wait for the school server, in the program's local SQLite store, so that
// neither an unreachable server nor a killed program loses one. Several programs may share the
// store at once. One object per thread: it keeps its own connection.
class ResultOutbox
{
public:
    // The program's local store: ozmel.sqlite in its data folder.
    static QString defaultPath();

    explicit ResultOutbox(const QString &path = defaultPath());
    ~ResultOutbox();

    ResultOutbox(const ResultOutbox &) = delete;
    ResultOutbox &operator=(const ResultOutbox &) = delete;

    // Opens the store, creating it and its tables when needed.
    bool open();
    // A delivery of a key that waits already is not added again.
    bool add(const SchoolDelivery &delivery);
    // The deliveries that have waited longest, at most `count` of them.
    QList<SchoolDelivery> oldest(int count);
    bool remove(const QStringList &keys);
    // How many wait; -1 when that cannot be read.
    int size();

    const QString &errorMessage() const { return m_error; }

private:
    bool fail(const QString &what, const QString &reason);

    QString m_path;
    QString m_connectionName;
    QString m_error;
};
