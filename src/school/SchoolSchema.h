#pragma once

#include <QString>
#include <QStringList>

// The tables of the school server. Each version's statements take the schema from the version
// before it to this one; `ozmel_schema_version` holds the version a server has.
namespace SchoolSchema {

inline constexpr int CurrentVersion = 1;

// The statements that take a schema of `version` (0: none yet) to CurrentVersion, the version row
// included.
QStringList upgradeFrom(int version);

// The whole script for an administrator: a new database's schema in one transaction, and the
// rights a teachers' role needs.
QString adminScript();

} // namespace SchoolSchema
