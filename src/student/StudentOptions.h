#pragma once

#include "StandardOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command line of ozmel-student: --server HOST, --port N, --name NAME.
struct StudentOptions
{
    QString server;
    std::optional<quint16> port;
    QString name;

    // Nothing, with the reason in `error`, when the command line cannot be understood.
    static std::optional<StudentOptions> parse(const QStringList &arguments, QString *error);

    // --help, --version and the form of errors, answered before any window or display is needed.
    static const StandardOptions &standardOptions();
};
