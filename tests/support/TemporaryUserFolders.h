#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// For its lifetime, points the program's settings and the user's home folder (and with it the
// documents and data folders) at a fresh temporary folder, so a test starts as on a first run and leaves
// nothing behind.
class TemporaryUserFolders
{
public:
    TemporaryUserFolders();
    ~TemporaryUserFolders();

    TemporaryUserFolders(const TemporaryUserFolders &) = delete;
    TemporaryUserFolders &operator=(const TemporaryUserFolders &) = delete;

    bool isValid() const { return m_root.isValid(); }
    QString home() const { return m_root.path(); }
    QString documents() const;
    // The file that QSettings("tez", "ozmel") reads and writes.
    QString settingsFile() const;

private:
    QTemporaryDir m_root;
    QString m_previousSettingsPath;
    QByteArray m_previousHome;
    QByteArray m_previousConfigHome;
    QByteArray m_previousDataHome;
};
