/*
 * Sorts the program's arguments into options and files, then either names the first one that
 * cannot be used or opens the file. Both functions split the list afresh and share no state.
 * openCommandLineFile() ignores options and further files, so only commandLineProblem() reports
 * them.
 */
#include "CommandLineFile.h"

#include "CommandGuard.h"
#include "UozmelAdmin.h"

using namespace Qt::StringLiterals;

namespace {

struct SplitArguments
{
    QStringList options;
    QStringList files;
};

// Skips the program name. A lone "-" counts as a file, and "-x -- -y" gives the option "-x" and
// the file "-y".
SplitArguments split(const QStringList &arguments)
{
    SplitArguments parts;
    bool optionsEnded = false;
    for (const QString &argument : arguments.mid(1)) {
        if (!optionsEnded && argument == u"--"_s)
            optionsEnded = true;
        else if (!optionsEnded && argument.startsWith(u'-') && argument != u"-"_s)
            parts.options.append(argument);
        else
            parts.files.append(argument);
    }
    return parts;
}

} // namespace

std::optional<QString> commandLineProblem(const QStringList &arguments)
{
    // Options are checked before files: "-x a b" reports "-x", while "a b" reports "b".
    const SplitArguments parts = split(arguments);
    if (!parts.options.isEmpty())
        return u"Неизвестный параметр: %1"_s.arg(parts.options.constFirst());
    if (parts.files.size() > 1)
        return u"Лишний аргумент: %1"_s.arg(parts.files.at(1));
    return std::nullopt;
}

void openCommandLineFile(TFTestAdmin &window, const QStringList &arguments)
{
    const QStringList files = split(arguments).files;
    if (files.isEmpty())
        return;
    const QString &path = files.constFirst();
    // Tests and results share one layout: the extension tells them apart, as it does for the
    // file types of the desktop.
    const bool result = path.endsWith(u".ozr"_s, Qt::CaseInsensitive);
    guarded(&window, [&] { result ? window.viewResultFile(path) : window.openTestFile(path); });
}
