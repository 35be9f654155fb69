#include "InterchangeCommands.h"
#include "SchoolCommands.h"
#include "StandardOptions.h"
#include "ToolCommands.h"

#include <QCoreApplication>

#include <cstdio>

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

int usageError()
{
    std::fputs(usage, stderr);
    return exitUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    const StandardOptions options(u"ozmel-tool"_s, QString::fromUtf8(usage));
    if (const std::optional<int> status = options.answer(StandardOptions::argumentsOf(argc, argv)))
        return *status;
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usageError();
    const QString command = arguments.takeFirst();

    if (command == u"import"_s)
        return importCommand(arguments);
    if (command == u"export"_s)
        return exportCommand(arguments);
    if (command == u"school"_s) {
        const QString subcommand = arguments.value(0);
        if (subcommand == u"schema"_s && arguments.size() == 1)
            return schoolSchemaCommand();
        if (subcommand == u"check"_s && arguments.size() == 1)
            return schoolCheckCommand();
        if (subcommand == u"push"_s && arguments.size() > 1)
            return schoolPushCommand(arguments.mid(1));
        return usageError();
    }
    if (command == u"grade"_s && arguments.value(0) == u"--test"_s) {
        if (arguments.size() < 3)
            return usageError();
        const QString testPath = arguments.at(1);
        return gradeCommand(arguments.mid(2), testPath);
    }
    if (command == u"grade"_s)
        return arguments.isEmpty() ? usageError() : gradeCommand(arguments);

    Form form = Form::File;
    if (!arguments.isEmpty() && arguments.first() == u"--stream"_s) {
        form = Form::Stream;
        arguments.removeFirst();
    }
    if (command == u"dump"_s && arguments.size() == 1)
        return dumpCommand(arguments.at(0), form);
    if (command == u"build"_s && arguments.size() == 2)
        return buildCommand(arguments.at(0), arguments.at(1), form);
    return usageError();
}
