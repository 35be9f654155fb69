#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// "program: message" and a line break on standard error, as command-line programs report.
void reportError(const QString &program, const QString &message);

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

    const QString &usage() const { return m_usage; }

    // The arguments of main() as text.
    static QStringList argumentsOf(int argc, char **argv);

private:
    QString m_program;
    QString m_usage;
};
