#pragma once

#include <QSettings>
#include <QString>

// One font's five values as stored under a prefix ("fk_" for the editor, "fv_" for the viewer). The
// numbers are kept as they are stored; what they mean is the business of the font preferences.
struct StoredFont
{
    QString name = QStringLiteral("Courier New");
    int charset = 204; // Cyrillic
    int colour = -2147483640; // the system's window text colour
    int size = 9; // points
    int style = 0; // 1 bold, 2 italic, 4 underline, 8 strike-out

    friend bool operator==(const StoredFont &, const StoredFont &) = default;
};

// The program's settings per user, kept by QSettings for the organisation "tez" and the application
// "ozmel". This is the one place that knows their names and their defaults.
class Settings
{
public:
    Settings();

    // The application whose settings every later Settings object keeps: "ozmel" unless a program
    // that shares the windows, such as the student program, names its own.
    static void useApplication(const QString &name);

    // The stored directories, or the defaults while nothing is stored. Reading writes nothing.
    QString testsDir() const;
    QString resultsDir() const;

    // The writes give false when the store could not be written (see location()).
    bool writeDirs(const QString &testsDir, const QString &resultsDir);

    // A value that is missing, not text, or (for a number) not a valid integer gives its default.
    StoredFont font(const QString &prefix) const;
    // Writes the five values as text: name, charset (its low byte), color, size, style.
    bool writeFont(const QString &prefix, const StoredFont &font);

    // How many student computers the remote testing window serves at once: 1 to 250, and 3 while
    // nothing valid is stored.
    int maxServedClients() const;
    bool writeMaxServedClients(int count);
    // The port of the remote testing window's web server for students in a browser: 1 to 65535, and
    // 8080 while nothing valid is stored.
    quint16 webPort() const;
    bool writeWebPort(quint16 port);

    // Where the settings are kept: a file, or a registry key on Windows.
    QString location() const { return m_store.fileName(); }

    // "Ozmel/Tests/" and "Ozmel/Results/" in the user's documents folder, ending in '/'.
    static QString defaultTestsDir();
    static QString defaultResultsDir();

private:
    QSettings m_store;
};
