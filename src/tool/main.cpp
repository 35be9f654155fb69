/*
 * Turns the command line into one call of a command function, whose result becomes the exit
 * status. The arguments are consumed from the front: first the command, then a subcommand or a
 * leading option where one is taken, and the rest is checked as a list of files. A mistake found
 * by these checks ends in usageError() before the command has started. import and export are
 * handed their arguments unexamined.
 */
#include "InterchangeCommands.h"
#include "SchoolCommands.h"
#include "StandardOptions.h"
#include "ToolCommands.h"

#include <QCoreApplication>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr auto usage
    = "Usage:\n"
      "  ozmel-tool dump [--stream] FILE        print a test or result as JSON\n"
      "  ozmel-tool build [--stream] JSON OUT   write the test that JSON describes\n"
      "  ozmel-tool grade FILE...               print the figures of result files as CSV\n"
      "  ozmel-tool grade --test TEST FILE...   the same, graded again against TEST\n"
      "  ozmel-tool import [--format F] [--points N] IN OUT.ozt   a question bank as a test\n"
      "  ozmel-tool export --format F IN.ozt OUT                 a test as a question bank\n"
      "  ozmel-tool school schema               print the SQL of the school server's tables\n"
      "  ozmel-tool school check                try the school server and print what it has\n"
      "  ozmel-tool school push FILE...         send result files to the school server once\n"
      "  ozmel-tool --help | --version\n"
      "--stream reads or writes the stream form instead of the file form.\n"
      "F: gift, aiken, moodle, csv or text (import); gift, moodle or csv (export).\n"
      "A FILE or JSON of \"-\" is standard input, an OUT of \"-\" standard output.\n";

// A lone "-" has size 1 and so passes as a file argument, while "-x" and "--test" are options. A
// file whose name begins with a dash can be given as "./-x".
bool isOption(const QString &argument)
{
    return argument.size() > 1 && argument.startsWith(u'-');
}

// Callers take the options they know off the front first, so one still in the list is misspelled
// or misplaced: in "dump a --stream" the "--stream" is reported as unknown.
std::optional<QString> unknownOption(const QStringList &files)
{
    for (const QString &file : files) {
        if (isOption(file))
            return u"Unknown option: "_s + file;
    }
    return std::nullopt;
}

// What is wrong with the files of a command that takes `expected` of them; nothing when they fit.
std::optional<QString> fileCountProblem(const QStringList &files, qsizetype expected, const char *what)
{
    // Looked for before the count, so that "dump --strem a" names the misspelled option and not
    // "a" as an extra argument.
    if (std::optional<QString> problem = unknownOption(files))
        return problem;
    // `expected` is also the index of the first surplus file: with "dump a b" it is 1, and "b" is
    // named.
    if (files.size() > expected)
        return u"Extra argument: "_s + files.at(expected);
    if (files.size() < expected)
        return QString::fromUtf8(what);
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    const StandardOptions options(u"ozmel-tool"_s, QString::fromUtf8(usage));
    // A status given here ends the program before a QCoreApplication is created.
    if (const std::optional<int> status = options.answer(StandardOptions::argumentsOf(argc, argv)))
        return *status;
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return options.usageError({});
    const QString command = arguments.takeFirst();

    if (command == u"import"_s)
        return importCommand(arguments);
    if (command == u"export"_s)
        return exportCommand(arguments);
    if (command == u"school"_s) {
        // Without a subcommand the string stays empty, matches none of the names and reaches the
        // message that lists all three.
        const QString subcommand = arguments.isEmpty() ? QString() : arguments.takeFirst();
        if (subcommand == u"push"_s) {
            if (const std::optional<QString> problem = unknownOption(arguments))
                return options.usageError(*problem);
            if (arguments.isEmpty())
                return options.usageError(u"school push needs at least one result file"_s);
            return schoolPushCommand(arguments);
        }
        if (subcommand != u"schema"_s && subcommand != u"check"_s)
            return options.usageError(subcommand.isEmpty() ? u"school needs schema, check or push"_s
                                                           : u"Unknown command: school "_s + subcommand);
        // The count cannot fall below 0, so the text for too few files is never shown and can be
        // empty.
        if (const auto problem = fileCountProblem(arguments, 0, ""))
            return options.usageError(*problem);
        return subcommand == u"schema"_s ? schoolSchemaCommand() : schoolCheckCommand();
    }
    if (command == u"grade"_s) {
        std::optional<QString> testPath;
        // value(0) gives an empty string for an empty list, where at(0) would be out of range.
        // "--test" is recognised only in first place; after a file it is refused as unknown.
        if (arguments.value(0) == u"--test"_s) {
            if (arguments.size() < 2)
                return options.usageError(u"--test needs a TEST"_s);
            testPath = arguments.at(1);
            // Takes off both the option and its value: "--test T a b" leaves "a" and "b" as the
            // results to grade.
            arguments.remove(0, 2);
        }
        if (const std::optional<QString> problem = unknownOption(arguments))
            return options.usageError(*problem);
        if (arguments.isEmpty())
            return options.usageError(u"grade needs at least one result file"_s);
        return gradeCommand(arguments, testPath);
    }

    // Only dump, build and unknown commands get this far, so "--stream" is taken off once for
    // both.
    Form form = Form::File;
    if (!arguments.isEmpty() && arguments.first() == u"--stream"_s) {
        form = Form::Stream;
        arguments.removeFirst();
    }
    if (command == u"dump"_s) {
        if (const auto problem = fileCountProblem(arguments, 1, "dump needs a FILE"))
            return options.usageError(*problem);
        // at(0) relies on the check above, which lets exactly one file through; build relies on
        // its own check for two in the same way.
        return dumpCommand(arguments.at(0), form);
    }
    if (command == u"build"_s) {
        if (const auto problem = fileCountProblem(arguments, 2, "build needs a JSON and an OUT"))
            return options.usageError(*problem);
        return buildCommand(arguments.at(0), arguments.at(1), form);
    }
    return options.usageError((isOption(command) ? u"Unknown option: "_s : u"Unknown command: "_s) + command);
}
