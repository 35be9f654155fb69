#pragma once

#include <QSettings>
#include <QString>

// The program's settings per user, kept by QSettings for the organisation "tez" and the application
// "ozmel". This is the one place that knows their names and their defaults.
class Settings
{
public:
    Settings();

    // The stored directories, or the defaults while nothing is stored. Reading writes nothing.
    QString testsDir() const;
    QString resultsDir() const;

    void writeDirs(const QString &testsDir, const QString &resultsDir);

    // "Ozmel/Tests/" and "Ozmel/Results/" in the user's documents folder, ending in '/'.
    static QString defaultTestsDir();
    static QString defaultResultsDir();

private:
    QSettings m_store;
};
