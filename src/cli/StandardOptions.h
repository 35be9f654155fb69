#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// "program: message" and a line break on standard error, as command-line programs report.
void reportError(const QString &program, const QString &message);

// The exit status of a command line that cannot be understood, in all three programs.
inline constexpr int exitUsage = 2;

// The exit status of a window program that finds no graphical display to open its window on.
inline constexpr int exitNoDisplay = 3;

// The options every program answers alike, before it opens a window or touches a file: --help
// prints the usage and --version the program's name and version, both on standard output with exit
// status 0. Arguments after "--" are not options.
class StandardOptions
{
public:
    // `program` is the installed command's name; `usage` the whole usage text.
    StandardOptions(QString program, QString usage);

    // The exit status when the arguments (the program's own name first) ask for help or the version;
    // nothing otherwise. Reads the raw arguments, so it can run before any QCoreApplication exists.
    std::optional<int> answer(const QStringList &arguments) const;

    void reportError(const QString &message) const { ::reportError(m_program, message); }

    // Reports what cannot be understood in one line (unless `problem` is empty), then the usage, on
    // standard error; gives exitUsage.
    int usageError(const QString &problem) const;

    // Reports, before any window opens, that the window program has no display to show it on, when
    // neither an X11 nor a Wayland display is named and no Qt platform is chosen; gives exitNoDisplay
    // then, nothing when the program can start.
    std::optional<int> refuseWithoutDisplay(const QStringList &arguments) const;

    const QString &usage() const { return m_usage; }

    // The arguments of main() as text.
    static QStringList argumentsOf(int argc, char **argv);

private:
    QString m_program;
    QString m_usage;
};
