#pragma once

#include <QStringList>

// The commands of `ozmel-tool school`, on the server that the program's settings name
// ([SchoolStore]).

// The server cannot be reached, or refused what was asked.
inline constexpr int exitSchoolServer = 8;

// Prints the SQL that creates the server's tables, for an administrator to run.
int schoolSchemaCommand();
// Tries the connection and prints what it found: the server, the schema, the role's rights, the
// results there and those waiting on this computer.
int schoolCheckCommand();
// Sends result files to the server; a file sent before is not stored twice.
int schoolPushCommand(const QStringList &paths);
