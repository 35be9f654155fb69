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

    // Why the command line cannot be understood; nothing when it is, and `options` then holds it.
    static std::optional<QString> parse(const QStringList &arguments, StudentOptions &options);

    // --help, --version and the form of errors, answered before any window or display is needed.
    static const StandardOptions &standardOptions();
};
