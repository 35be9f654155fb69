/*
 * Reads the student program's command line into a StudentOptions and holds its usage text. parse()
 * returns a message for the user, or nothing on success. After a message the options may be partly
 * filled: a bad port is found when server and name are already set.
 */
#include "StudentOptions.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace {

// The parser gives an option's name without its dashes.
QString optionAsTyped(const QString &name)
{
    // "x" is shown as "-x" and "prot" as "--prot".
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

} // namespace

std::optional<QString> StudentOptions::parse(const QStringList &arguments, StudentOptions &options)
{
    QCommandLineParser parser;
    const QCommandLineOption server(u"server"_s, u"Компьютер преподавателя (имя или адрес)"_s, u"HOST"_s);
    const QCommandLineOption port(u"port"_s, u"Порт компьютера преподавателя"_s, u"N"_s);
    const QCommandLineOption name(u"name"_s, u"Фамилия и имя учащегося"_s, u"NAME"_s);
    parser.addOptions({ server, port, name });
    // parse(), unlike process(), does not end the program on an error but leaves the report to the
    // caller. It takes the first argument for the program's name and skips it.
    if (!parser.parse(arguments)) {
        // Every option takes a value, so an option known to the parser fails only when it ends the
        // command line without one.
        const QStringList unknown = parser.unknownOptionNames();
        return unknown.isEmpty() ? u"Нет значения у параметра %1"_s.arg(arguments.constLast())
                                 : u"Неизвестный параметр: %1"_s.arg(optionAsTyped(unknown.constFirst()));
    }
    if (!parser.positionalArguments().isEmpty())
        return u"Лишний аргумент: %1"_s.arg(parser.positionalArguments().constFirst());
    // An option that was not given clears its field here, whereas the port below keeps the value
    // the caller put in.
    options.server = parser.value(server).trimmed();
    options.name = parser.value(name).trimmed();
    if (parser.isSet(port)) {
        bool ok = false;
        const uint value = parser.value(port).toUInt(&ok);
        // 70000 is a valid number but would turn into 4464 in 16 bits, so the range is checked
        // before the cast.
        if (!ok || value == 0 || value > 0xFFFF)
            return u"Неверный номер порта: %1"_s.arg(parser.value(port));
        options.port = quint16(value);
    }
    return std::nullopt;
}

const StandardOptions &StudentOptions::standardOptions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const StandardOptions options(u"ozmel-student"_s,
        u"Usage: ozmel-student [--server HOST] [--port N] [--name NAME]\n"
        "Takes a test handed out by Ozmel on the teacher's computer.\n"
        "  --server HOST  the teacher's computer, by name or address\n"
        "  --port N       its port; the one last joined, 60015 at first\n"
        "  --name NAME    the student's surname and name\n"
        "  -h, --help     show this help and exit\n"
        "  --version      show the version and exit\n"
        "Given a server and a name, the program connects at once.\n"_s);
    return options;
}
