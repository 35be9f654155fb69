/*
 * Settles from plain argument lists and C streams whether a program should start at all, so no
 * application object is needed. main() turns argv into text, tries answer and then
 * refuseWithoutDisplay, and exits with the first status it gets; an empty optional lets start-up
 * go on. usageError comes later, for arguments left after Qt has taken its own.
 */
#include "StandardOptions.h"

#include <cstdio>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

void print(const QString &text, std::FILE *stream)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace

void reportError(const QString &program, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(program), qUtf8Printable(message));
}

StandardOptions::StandardOptions(QString program, QString usage)
    : m_program(std::move(program)), m_usage(std::move(usage))
{
}

std::optional<int> StandardOptions::answer(const QStringList &arguments) const
{
    // mid(1) skips the program's name, and the first match wins: "--version --help" prints only
    // the version, while "-- --help" gives nothing.
    for (const QString &argument : arguments.mid(1)) {
        if (argument == u"--"_s)
            break;
        if (argument == u"--help"_s || argument == u"-h"_s) {
            print(m_usage, stdout);
            // Buffered output may fail only when flushed, on a full disk for instance, so the
            // flush decides the status.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (argument == u"--version"_s) {
            print(m_program + u' ' + QStringLiteral(OZMEL_VERSION) + u'\n', stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return std::nullopt;
}

int StandardOptions::usageError(const QString &problem) const
{
    if (!problem.isEmpty())
        reportError(problem);
    print(m_usage, stderr);
    return exitUsage;
}

std::optional<int> StandardOptions::refuseWithoutDisplay(const QStringList &arguments) const
{
    // A platform chosen by the environment or the command line (offscreen, vnc, …) needs no display
    // of the desktop's; Qt reports its own failures then.
    const bool platformChosen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
        || arguments.contains(u"-platform"_s) || arguments.contains(u"--platform"_s);
    // An empty DISPLAY counts as none, whereas QT_QPA_PLATFORM counts as chosen even when set to
    // nothing.
    if (platformChosen || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return std::nullopt;
    reportError(u"не найден графический дисплей: запустите программу в графическом сеансе рабочего стола "
                "(или через ssh -X) / no graphical display found: run it in a desktop session "
                "(or over ssh -X)"_s);
    return exitNoDisplay;
}

QStringList StandardOptions::argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    // Index 0 stays in the list because answer skips it.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
