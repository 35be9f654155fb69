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
    for (const QString &argument : arguments.mid(1)) {
        if (argument == u"--"_s)
            break;
        if (argument == u"--help"_s || argument == u"-h"_s) {
            print(m_usage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (argument == u"--version"_s) {
            print(m_program + u' ' + QStringLiteral(OZMEL_VERSION) + u'\n', stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    return std::nullopt;
}

QStringList StandardOptions::argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
